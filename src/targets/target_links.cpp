#include "targets/target_links.h"

#include "engine/core/log.h"
#include "engine/core/reset.h"

namespace tb::links {
namespace {

Overrides& O() {
  static Overrides o;
  static const bool registered = RegisterOnce([] { o = Overrides{}; });
  (void)registered;
  return o;
}

}  // namespace

void SetOverrides(Overrides o) { O() = std::move(o); }

void RecordKill(const std::string& enemyId) {
  if (O().recordKill) O().recordKill(enemyId);
}

void ReleasePositionSlot(int slotIdx) {
  if (slotIdx < 0) return;
  if (O().releaseSlot) O().releaseSlot(slotIdx);
}

void PlayHitEffect(const std::string& gunTag, Vec3 at) {
  if (O().hitEffect) O().hitEffect(gunTag, at);
}

void IncreaseScore(bool forPlayer, int amount) {
  if (O().increaseScore) {
    O().increaseScore(forPlayer, amount);
    return;
  }
  Log::Warning("no score board in the scene; score change dropped");
}

void DecreaseScore(bool forPlayer) {
  if (O().decreaseScore) {
    O().decreaseScore(forPlayer);
    return;
  }
  Log::Warning("no score board in the scene; score change dropped");
}

std::optional<Vec2> CoinIconScreenPoint(bool forPlayer) {
  if (O().coinIcon) return O().coinIcon(forPlayer);
  return std::nullopt;
}

}  // namespace tb::links

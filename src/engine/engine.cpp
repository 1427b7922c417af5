/*
 * Runs one frame in a fixed order, and tells a frame loop how long it may wait before the next.
 * The clock advances first, so everything later in Step sees the new time, and a pending scene is
 * built before input, updates and physics run.
 */
#include "engine/engine.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/platform/ads.h"
#include "engine/platform/input.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"

namespace tb {

void Engine::Step(double dt) {
  // After a long stall the game moves on by at most kMaxFrameTime; a negative dt counts as 0.
  dt = std::clamp(dt, 0.0, kMaxFrameTime);
  Time::Advance(dt);
  const float fdt = static_cast<float>(dt);

  const bool built = World::ApplyPendingSceneLoad();
  World::StartNewComponents();
  // A frame that built a scene is a long one already: its warm-ups wait for the next.
  Resources::ProcessAsyncLoads(!built);

  Input::BeginFrame();
  bool focus = true;
  if (Platform::TakeFocusChange(focus)) World::DispatchFocus(focus);
  Ui::ProcessInput();

  World::UpdateComponents();

  World::RunRoutinesAndInvokes();
  Ads::Service().Tick(fdt);

  Physics::Simulate(fdt);

  World::FlushDestroyed();

  if (!built) Audio::Device().DecodeAhead();
  Audio::Device().Sync(fdt);
}

double Engine::SecondsUntilNeeded() {
  // Any one of these needs the next frame at once; otherwise the world's next wake decides.
  if (Platform::clockHint() || Input::touchCount() > 0 || World::sceneLoadPending() || Resources::loadsPending() ||
      Audio::Device().busy() || Ads::Service().IsShowing())
    return 0;
  return World::SecondsUntilNextWake();
}

}  // namespace tb

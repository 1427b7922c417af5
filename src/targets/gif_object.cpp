/*
 * Runs a bonus object from its set-up to its removal, with behaviour chosen by mGifType.
 * InitGifObject picks the sprite, scale and sound from the configuration's effects, Start loads
 * the visuals, and Update then either flies the object to its target or lets it age until
 * HasCompleted ends it. Coins and stars fly from the start, while a lucky gift waits until
 * OnTriggerEnter2D draws its outcome and turns it into a flyer. The score changes only when that
 * flight ends during GAME_PLAY.
 */
#include "targets/gif_object.h"

#include <cmath>

#include "config/game_configurations.h"
#include "engine/audio/sound_manager.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/reset.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_object.h"
#include "flow/game_state_manager.h"
#include "flow/names.h"
#include "flow/scale_util.h"
#include "targets/target_links.h"
#include "targets/target_sprite.h"

namespace tb {

const Effects* GifObject::mEffects = nullptr;

namespace {

constexpr float kArrivalTolerance = 0.00001f;  // world units

const Effects* TakeEffects() {
  // The static initialiser runs once, handing over a callback that clears the cached pointer;
  // after a reset the next call looks the configuration up again.
  static const bool registered = RegisterOnce([] { GifObject::mEffects = nullptr; });
  (void)registered;
  // A missing configuration is not remembered: the pointer stays null and the next call tries
  // again.
  if (!GifObject::mEffects) {
    const GameConfiguration* cfg = GameConfigurations::Instance().game_config.get();
    if (cfg) GifObject::mEffects = &cfg->Effects;
  }
  return GifObject::mEffects;
}

// Entry 0 .. count-2 (the last entry is never picked; with one entry, that one); absent when empty.
template <class T>
const T* PickButLast(const std::vector<T>& list) {
  if (list.empty()) return nullptr;
  // The upper bound of Range is exclusive, so four entries give Range(0, 3) and an index of 0 to
  // 2.
  return &list[static_cast<std::size_t>(Random::Range(0, static_cast<int>(list.size()) - 1))];
}

const CoinEffect* CoinAt(const Effects* fx, COINS_ANIM which) {
  const auto i = static_cast<std::size_t>(which);
  // A missing configuration and a list too short for the index both give null, so callers must
  // check the result.
  return fx && i < fx->CoinsEffects.size() ? &fx->CoinsEffects[i] : nullptr;
}

}  // namespace

Vec3 CoinIconWorldPoint(bool forPlayer) {
  const std::optional<Vec2> screen = links::CoinIconScreenPoint(forPlayer);
  if (!screen) return {};
  return Camera::ScreenToWorldPoint(Vec3{screen->x, screen->y, 0.f});
}

// ------------------------------------------------------------------ set-up

void GifObject::InitGifObject(bool forPlayer, GIF_TYPE gtype, Vec3 startPos, Vec3 endPos, Vec3 scale) {
  const Effects* fx = TakeEffects();
  mGifType = gtype;
  mIsForPlayer = forPlayer;
  mStartPos = startPos;
  mTargetPos = endPos;
  // This scale lasts only for STAR and NONE; the other types overwrite it below with the scale of
  // their configured effect.
  mScale = ScaleUtil::GetNewScale(scale);

  // A configuration without the effect an object needs cannot show it: the object ends at once.
  auto fault = [&](const char* what) {
    Log::Error(std::string("GifObject: the configuration's Effects has no ") + what + "; object dropped");
    // With type NONE, HasCompleted stays false, so Update cannot destroy the object a second time.
    // Returning through this lambda also skips the sound and the placement below.
    mGifType = GIF_TYPE::NONE;
    if (SceneObject* o = object()) SceneObject::Destroy(o);
  };

  switch (gtype) {
    case GIF_TYPE::COINS: {
      coinEffect = CoinAt(fx, forPlayer ? COINS_ANIM::PLAYER_BONUS : COINS_ANIM::BOT_BONUS);
      if (!coinEffect) return fault("coin effect");
      mSpritePath = EffectAnimationPath(coinEffect->EffectName);
      mScale = {coinEffect->Scale, coinEffect->Scale, coinEffect->Scale};
      break;
    }
    case GIF_TYPE::STAR:
      mSpeed = 5.0f;
      mSpritePath = kStarSpritePath;
      break;
    case GIF_TYPE::LUCKY_GIF: {
      // While this is set, HasCompleted goes by age instead of distance, so an unshot gift leaves
      // after five seconds.
      mAllowCollider = true;
      mLimitedLifeTime = 5.0f;
      const GifEffect* e = fx ? PickButLast(fx->GifEffects) : nullptr;
      if (!e) return fault("gift effect");
      mSpritePath = EffectAnimationPath(e->EffectName);
      mScale = {e->Scale, e->Scale, e->Scale};
      if (mSpritePath.find("happy_bd") != std::string::npos) PlaySound(kBirthdaySoundPath);
      break;
    }
    case GIF_TYPE::FUN_EFFECT: {
      const FunEffect* e = fx ? PickButLast(fx->FunEffects) : nullptr;
      if (!e) return fault("fun effect");
      mSpritePath = EffectAnimationPath(e->EffectName);
      mScale = {e->Scale, e->Scale, e->Scale};
      mTimeStartJour = 0;
      break;
    }
    case GIF_TYPE::NONE:
      break;
  }
  // Coins credited to the bot drop without a sound.
  if (gtype == GIF_TYPE::STAR || (gtype == GIF_TYPE::COINS && forPlayer)) PlaySound(kFunSoundPath);

  // Place the object now, so its body never appears at the template's origin for a step.
  if (SceneObject* o = object()) {
    o->set_position(mStartPos);
    o->set_localScale(mScale);
  }
}

void GifObject::SetSpritePath(std::string path) { mSpritePath = std::move(path); }

void GifObject::SetupJourney() {
  mJourneyLength = Vec3::Distance(mStartPos, mTargetPos);
  mTimeStartJour = 0;
}

void GifObject::Start() {
  auto* renderer = GetComponent<SpriteRenderer>();
  auto* animator = GetComponent<SpriteAnimator>();
  if (mGifType == GIF_TYPE::STAR) {
    if (renderer) renderer->sprite = Resources::LoadSprite(mSpritePath);
    // A star is one still picture, so its path is loaded as a sprite and an animation already on
    // the animator is dropped.
    if (animator) animator->animation.reset();
  } else if (animator) {
    animator->Play(Resources::LoadAnimation(mSpritePath));
  }
  object()->set_position(mStartPos);
  object()->set_localScale(mScale);
  if (mGifType == GIF_TYPE::COINS || mGifType == GIF_TYPE::STAR) SetupJourney();
  // A gift is shot at what is drawn: size its trigger from the still of its animation.
  if (mGifType == GIF_TYPE::LUCKY_GIF) SetColliderSizeBySpriteRect();
}

// ------------------------------------------------------------------ per frame

bool GifObject::HasCompleted() const {
  // Flyers end by distance and waiting objects by age: a fun effect after 2 seconds, an unshot
  // gift after 5. Type NONE never completes.
  const bool flying =
      mGifType == GIF_TYPE::COINS || mGifType == GIF_TYPE::STAR || (mGifType == GIF_TYPE::LUCKY_GIF && !mAllowCollider);
  if (flying) return Vec3::Distance(object()->position(), mTargetPos) < kArrivalTolerance;
  if (mGifType == GIF_TYPE::LUCKY_GIF || mGifType == GIF_TYPE::FUN_EFFECT) return mTimeStartJour >= mLimitedLifeTime;
  return false;
}

void GifObject::MoveToTarget(float distanceDelta) {
  object()->set_position(Vec3::MoveTowards(object()->position(), mTargetPos, distanceDelta));
}

void GifObject::Update() {
  // Checked before moving, so an object that reaches its target stays there until the next Update
  // removes it.
  if (HasCompleted()) {
    // A gift that timed out unshot also gets here, but its outcome is still NONE and no score
    // changes. Outside GAME_PLAY a shot gift disappears without scoring.
    if (mGifType == GIF_TYPE::LUCKY_GIF && GameStateManager::Instance()->m_gameState() == GAME_PLAY) {
      if (Trace::enabled() && mLuckyGif != LUCKY_GIF::NONE) {
        Trace::Emit("gift", {{"for", mIsForPlayer ? "player" : "bot"},
                             {"points", mLuckyGif == LUCKY_GIF::BONUS_SCORE ? kLuckyBonusPoints : -1}});
      }
      if (mLuckyGif == LUCKY_GIF::REDUCE_SCORE) {
        links::DecreaseScore(mIsForPlayer);
      } else if (mLuckyGif == LUCKY_GIF::BONUS_SCORE) {
        links::IncreaseScore(mIsForPlayer, kLuckyBonusPoints);
      }
    }
    SceneObject::Destroy(object());
    return;
  }
  const float dt = Time::deltaTime();
  mTimeStartJour += dt;
  if (mGifType == GIF_TYPE::COINS || mGifType == GIF_TYPE::STAR ||
      (mGifType == GIF_TYPE::LUCKY_GIF && !mAllowCollider)) {
    MoveToTarget(mSpeed * dt);
  } else if (mGifType == GIF_TYPE::LUCKY_GIF) {
    // The factor swings between 0.88 and 1.12, one cycle every 0.625 seconds. It multiplies the
    // fixed mScale, not the current local scale, so the size cannot drift.
    const float pulse = 1.f + kLuckyPulseShare * std::sin(2.f * math::kPi * kLuckyPulseRate * mTimeStartJour);
    object()->set_localScale(mScale * pulse);
  }
}

// ------------------------------------------------------------------ shot

void GifObject::OnTriggerEnter2D(Collider2D* other) {
  SceneObject* bullet = other ? other->object() : nullptr;
  const std::string tag = bullet ? bullet->tag() : std::string();
  Log::Info("GifObject touched by " + (bullet ? tag : std::string("nothing")));
  if (mGifType != GIF_TYPE::LUCKY_GIF || !mAllowCollider) return;
  if (tag != kPlayerBulletTag && tag != kPlayer2BulletTag && tag != kBotBulletTag) return;

  // Clearing the flag also switches HasCompleted and Update from ageing and pulsing to flying.
  mAllowCollider = false;            // shot once; later bullets fly through
  object()->set_localScale(mScale);  // the pulse ends: it flies at the size it is shown at
  // The shooter takes over the gift, which decides the target icon, the animation, the sound and
  // whose score changes.
  mIsForPlayer = tag != kBotBulletTag;
  mTimeStartJour = 0;

  const Effects* fx = TakeEffects();
  const int r = Random::Range(1, 6);  // 1..5
  // Three draws in five give the bonus: on average 0.6 * 2 - 0.4 * 1 = 0.8 points a gift.
  if (r <= 3) {
    mLuckyGif = LUCKY_GIF::BONUS_SCORE;
    coinEffect = CoinAt(fx, mIsForPlayer ? COINS_ANIM::PLAYER_BONUS : COINS_ANIM::BOT_BONUS);
  } else {
    mLuckyGif = LUCKY_GIF::REDUCE_SCORE;
    coinEffect = CoinAt(fx, mIsForPlayer ? COINS_ANIM::PLAYER_REDUCE : COINS_ANIM::BOT_REDUCE);
  }
  // Without an entry the gift keeps its old animation, but still flies and scores.
  if (coinEffect) {
    mSpritePath = EffectAnimationPath(coinEffect->EffectName);
    if (auto* animator = GetComponent<SpriteAnimator>()) animator->Play(Resources::LoadAnimation(mSpritePath));
  } else {
    Log::Error("GifObject: the configuration's CoinsEffects has fewer than four entries");
  }

  mStartPos = object()->position();
  mTargetPos = CoinIconWorldPoint(mIsForPlayer);
  // Must follow both assignments above, because it measures the distance between them.
  SetupJourney();

  if (mIsForPlayer) PlaySound(mLuckyGif == LUCKY_GIF::BONUS_SCORE ? kFunSoundPath : kSadSoundPath);
  if (bullet && !bullet->destroyed()) SceneObject::Destroy(bullet);
}

// ------------------------------------------------------------------ sprite, collider, sound

std::string GifObject::GetSpritePath(const std::string& animPath) const {
  return StillSpritePath(animPath, kEffectAnimationFolder, kEffectSpriteFolder);
}

// Start calls this once for a gift, so the box keeps the size of the waiting picture even after a
// hit changes the animation.
void GifObject::SetColliderSizeBySpriteRect() { SizeBoxToSprite(*this, GetSpritePath(mSpritePath)); }

void GifObject::PlaySound(const char* clipPath) {
  // Looked up on each call because InitGifObject can play a sound before Start has run.
  mGifSound = GetComponent<AudioSource>();
  SoundManager::PlaySoundOnce(mGifSound.get(), Resources::LoadAudioClip(clipPath), 1.0f);
}

}  // namespace tb

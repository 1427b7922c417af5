// A short-lived bonus object: a coin flying to a coin icon, a star flying to the star counter, a
// lucky gift waiting to be shot once (then +1 or -1 point for the shooter on arrival), or a fun
// effect shown for a moment. Call InitGifObject right after cloning, before the first frame; the
// object then runs itself in every flow state and destroys itself when done.
#pragma once

#include <cstdint>
#include <string>

#include "config/game_configuration.h"
#include "engine/audio/audio_source.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"

namespace tb {

enum class GIF_TYPE : std::int32_t {
  NONE = 0,
  COINS = 1,
  STAR = 2,
  LUCKY_GIF = 3,
  FUN_EFFECT = 4,
};

// Outcome of a lucky gift. Only NONE, BONUS_SCORE and REDUCE_SCORE are ever assigned.
enum class LUCKY_GIF : std::int32_t {
  NONE = 0,
  BONUS_SCORE = 1,
  BONUS_TIME = 2,
  REDUCE_SCORE = 3,
  RECUDE_TIME = 4,
};

// Positions in the configuration's CoinsEffects list (which must hold at least these four).
enum class COINS_ANIM : std::int32_t {
  PLAYER_BONUS = 0,
  BOT_BONUS = 1,
  PLAYER_REDUCE = 2,
  BOT_REDUCE = 3,
};

class GifObject : public Component {
 public:
  static constexpr const char* kStarSpritePath = "Sprites/Quillmark/UI/starEarned";
  static constexpr const char* kFunSoundPath = "AudioClips/Quillmark/Gifs/gif-fun";
  static constexpr const char* kSadSoundPath = "AudioClips/Quillmark/Gifs/gif-sad";
  static constexpr const char* kBirthdaySoundPath = "AudioClips/Quillmark/Gifs/happy-birthday";
  // A lucky gift that turns out a bonus adds this many points (a reduction takes one), so with
  // three bonuses in five a deliberate shot at a gift is worth about what a shot at an enemy is.
  static constexpr int kLuckyBonusPoints = 2;
  // A waiting gift swells and shrinks by this share of its size, this many times a second, so it
  // reads as a prize to shoot rather than scenery.
  static constexpr float kLuckyPulseShare = 0.12f;
  static constexpr float kLuckyPulseRate = 1.6f;

  // The configuration's effect lists, taken by the first InitGifObject for the rest of the run;
  // owned by the configuration (never replaced once loaded). Absent before.
  static const Effects* mEffects;

  bool mIsForPlayer = true;       // whose object: true the player, false the bot
  float mSpeed = 8.0f;            // world units per second; 5 for STAR
  Vec3 mScale{1, 1, 1};           // local scale shown at
  bool mAllowCollider = false;    // a lucky gift that can still be shot
  float mJourneyLength = 0;       // world units from start to target of the current flight
  float mTimeStartJour = 0;       // age in seconds, by frame time; 0 again when a flight starts
  float mLimitedLifeTime = 2.0f;  // seconds a waiting object lives; 5 for LUCKY_GIF
  Vec3 mStartPos{};
  Vec3 mTargetPos{};
  GIF_TYPE mGifType = GIF_TYPE::NONE;
  LUCKY_GIF mLuckyGif = LUCKY_GIF::NONE;
  std::string mSpritePath;                 // animation controller path (STAR: sprite path) shown
  const CoinEffect* coinEffect = nullptr;  // into mEffects; absent until a coin effect is chosen
  Ref<AudioSource> mGifSound;              // the object's audio source, taken when a sound plays

  void InitGifObject(bool forPlayer, GIF_TYPE gtype, Vec3 startPos, Vec3 endPos, Vec3 scale);
  // Effective when called before the object's first frame.
  void SetSpritePath(std::string path);
  void SetupJourney();
  void MoveToTarget(float distanceDelta);
  bool HasCompleted() const;
  std::string GetSpritePath(const std::string& animPath) const;
  void SetColliderSizeBySpriteRect();

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(Collider2D* other) override;

 private:
  void PlaySound(const char* clipPath);
};

// World point of a score-board coin icon for the player (true) or the bot (false), through the
// main camera; the world origin when the level has no score board or icon.
Vec3 CoinIconWorldPoint(bool forPlayer);

}  // namespace tb

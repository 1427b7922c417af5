// A target on the playfield: moves by its configured shape, leaves after its display time or at
// the level's end, and dies on the first bullet that touches it (a point, a coin, maybe a gift).
// The spawner calls InitEnemy, ConfigMoveType and sets m_claimedSlot right after cloning, before
// the enemy's first frame.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/audio/audio_source.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/routine.h"
#include "engine/scene/scene_object.h"

namespace tb {

class SpriteRenderer;

class GameEnemy : public Component {
 public:
  // Four groups of four (plain, rolling, sine, zig-zag), each ordered up, down, left, right.
  enum ENEMY_MOVE_TYPE : std::int32_t {
    IDLE = 0,
    UP = 1,
    DOWN = 2,
    LEFT = 3,
    RIGHT = 4,
    ROLL_UP = 5,
    ROLL_DOWN = 6,
    ROLL_LEFT = 7,
    ROLL_RIGHT = 8,
    SIN_UP = 9,
    SIN_DOWN = 10,
    SIN_LEFT = 11,
    SIN_RIGHT = 12,
    ZIG_ZAG_UP = 13,
    ZIG_ZAG_DOWN = 14,
    ZIG_ZAG_LEFT = 15,
    ZIG_ZAG_RIGHT = 16,
    FADE = 17,
    SCALE = 18,
    MAX = 19,
  };

  // World units one journey covers along its direction.
  static constexpr float kJourneyLength = 5.0f;
  static constexpr int kMaxLoopingVoices = 3;  // enemy display sounds playing at once, at most
  // A fading enemy turns back at this alpha: faint, never invisible, so a player always sees
  // what can be hit.
  static constexpr float kFadeFloor = 0.3f;

  float speed = 8.0f;                      // world units per second ("line", "sin"); ping-pong rate ("zz")
  float lifeTime = 0.0f;                   // seconds of GAME_PLAY this enemy has been shown
  Vec3 start{};                            // start of the current journey; "sin": the moving centre line
  Vec3 target{};                           // end of the current journey
  float journeyLength = 0;                 // |target - start|: journeyDistance for directional types, else 0
  float journeyDistance = kJourneyLength;  // world units a "line" or "sin" journey covers before turning back
  float timeStartJour = 0;                 // clock time (s) when the current journey began
  float frequency = 0;                     // "sin": radians per second of clock time
  float magnitude = 0;                     // "sin": amplitude (world units); "fade": alpha step and step time (s);
                                           // "scale": scale step per 60 Hz frame (scaled to the frame time)
  float lastPingPongX = 0;                 // "zz": previous horizontal value
  float lastPingPongY = 0;                 // "zz": previous vertical value
  bool isTurning = false;                  // "zz", "fade", "scale": which half of the back-and-forth
  Rgba startColor{};                       // "fade": material colour at the journey's start; alpha = fade-in limit
  float fadeClock = 0;                     // "fade": seconds of play since the last alpha step
  float startScaleX = 1;                   // "scale": x scale at the journey's start; the grow limit
  std::string enemyId;
  std::string moveShapeType;  // "line", "sin", "zz", "fade", "scale" (exact) or anything else
  ENEMY_MOVE_TYPE moveType = IDLE;
  Vec3 startPosition{};  // spawn position; names the position slot
  Vec3 scale{1, 1, 1};   // current local scale; x or y sign flips mirror the sprite
  int displayTime = 3;   // seconds of play before the enemy leaves by itself
  std::string animPath;
  std::string dispaySoundPath;
  std::string dieSoundPath;
  int categoryId = 0;
  Ref<AudioSource> EnemySound;  // the object's own audio source, taken at first activation
  Template mGifObj;             // bonus-object template cloned on a kill; set by the template builder

  // Index of the position slot this enemy occupies, or -1 when it was placed without claiming one
  // (no free slot of its category). Only an enemy with a slot gives one back when it leaves, and
  // at most once. Set by the spawner.
  int m_claimedSlot = -1;

  void InitEnemy(std::string _id, Vec3 _start, Vec3 _scale, int _time, const std::string& _enemyName,
                 std::string _moveShapeType, std::string _displaySoundPath, std::string _dieSoundPath, int _categoryId);
  void ConfigMoveType(float _rate, float _speed, float _frequency, float _magnitude);
  // Optional travel of a "line" or "sin" mover, after InitEnemy: `_distance` world units a journey
  // (0 keeps 5); `_axis` "x" or "y" keeps it to that axis, heading first towards the middle of the
  // screen and facing that way, so a mover set near an edge crosses the field ("" keeps the
  // direction InitEnemy drew). Other shapes ignore it.
  void ConfigJourney(float _distance, std::string_view _axis);
  void SetupJourney();

  void MoveEnemyInStraightLine(float _timeFrame);
  void FaceTheWayItGoes();  // a sideways line or wave mover looks where it is going
  void MoveEnemyInSinWave(float _frequency, float _magnitude);
  void MoveEnemyZigZag();
  void MoveEnemyByScale();
  void MoveEnmyFadeInOut();

  void SetColliderSizeBySpriteRect();
  std::string GetSpritePath(const std::string& _animPath) const;
  void UnloadEnemy();

  // Kills the enemy; true credits the player, false the bot. Called by the contact handler.
  void DestroyEnemy(bool KillByPlayer);

  bool IsMoveUp() const;
  bool IsMoveDown() const;
  bool IsMoveLeft() const;
  bool IsMoveRight() const;
  bool IsMoveStraightInAxisX() const;
  bool IsMoveStraightInAxisY() const;
  // Odd values give value + 1, even values value - 1; meant for 1..16.
  static int OppositeMoveType(int move_type);

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(Collider2D* other) override;

 private:
  static int LoopingVoices();  // enemies whose display sound is playing now
  SpriteRenderer* Renderer() const;
  // Colour of this enemy's own material (created on first use, never the shared cached one).
  Rgba MaterialColor() const;
  void SetMaterialColor(Rgba c);
  // Gives the claimed slot back, once.
  void ReleaseSlot();
};

}  // namespace tb

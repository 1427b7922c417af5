// The level controller through the real play scene: set-up, the ready countdown, the level timer,
// the back key, focus, and the lost-network pause.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "config/game_configurations.h"
#include "engine/audio/sound_manager.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "flow/scale_util.h"
#include "guns/drag.h"
#include "guns/gun_manager.h"
#include "persistence/save_manager.h"
#include "play/game_obstacle.h"
#include "play/gun_placement.h"
#include "play/play_fixture.h"
#include "screens/in_game_menu.h"
#include "screens/message_box.h"

namespace tb::test {
namespace {

using LevelControllerTest = PlayTest;

// Both lists hold one entry per frame, index 0 being frame 1, which StartLevel has already run;
// that is why the loop starts at 2. Comparing whole lists pins the exact frame of every change, so
// a countdown that is one frame early or late fails.
TEST_F(LevelControllerTest, CountdownShowsThreeTwoOneGoAndItsLastFrameIsAlreadyPlay) {
  GameManager* gm = StartLevel(kFive, 0);
  ASSERT_EQ(State(), READY_TO_PLAY);
  std::vector<std::string> shown{gm->m_readyTiming->text};
  std::vector<GAME_STATE> states{State()};
  std::vector<int> captionUnderGo;  // frames that show "Ready" over "Go!"
  for (int f = 2; f <= kCountdownFrames; ++f) {
    Frames(1);
    shown.push_back(gm->m_readyTiming->text);
    states.push_back(State());
    // Offending frames are collected rather than checked one by one, so a failure is reported
    // once, with the first bad frame. The caption counts as seen only while it is active in the
    // hierarchy, whatever its text.
    if (shown.back() == "Go!" && gm->m_readyText->object()->activeInHierarchy()) captionUnderGo.push_back(f);
  }
  EXPECT_TRUE(captionUnderGo.empty()) << "the \"Ready\" caption leaves when \"Go!\" comes, first at frame "
                                      << (captionUnderGo.empty() ? 0 : captionUnderGo.front());
  // A whole second each of "3", "2" and "1", then "Go!" in the last half second, including the
  // frame that starts play.
  std::vector<std::string> expected;
  // Frame f ends at f/64 s, so the digit changes on the frame that completes a second: frame 63
  // (0.98 s) still shows "3", frame 64 (1 s) shows "2", and frame 192 (3 s) shows "Go!".
  for (int f = 1; f <= kCountdownFrames; ++f) expected.push_back(f < 64 ? "3" : f < 128 ? "2" : f < 192 ? "1" : "Go!");
  EXPECT_EQ(shown, expected);
  // The bound leaves out the last entry, the frame that switches to play, which is checked on its
  // own below. Index f is frame f + 1, hence the number in the message.
  for (int f = 0; f + 1 < kCountdownFrames; ++f) ASSERT_EQ(states[f], READY_TO_PLAY) << "frame " << f + 1;
  EXPECT_EQ(states.back(), GAME_PLAY);
  // That frame already counted play time, spawned and hid the caption; "Go!" stays half a second.
  EXPECT_FLOAT_EQ(gm->m_playingTime, 1.f / 64.f);
  EXPECT_EQ(Enemies().size(), 3u);
  EXPECT_FALSE(gm->m_readyText->object()->activeSelf());
  EXPECT_TRUE(gm->m_readyTiming->object()->activeSelf());
  // 32 frames of 1/64 s are the half second for which "Go!" outlives the countdown.
  Frames(32);
  EXPECT_FALSE(gm->m_readyTiming->object()->activeSelf());
  // The caption is only hidden, not rewritten: its text is still "Ready" after its object was
  // switched off.
  EXPECT_EQ(gm->m_readyText->text, "Ready");
}

TEST_F(LevelControllerTest, LevelEndsInTheFrameThePlayTimeReachesTheLimit) {
  // StartPlaying returns with the first play frame already counted, so at the top of the loop
  // below f is the number of play frames so far. The 1/64 s step is exact in binary, so the sum
  // reaches 5 without rounding error.
  GameManager* gm = StartPlaying(kFive, 0);  // 5 s limit
  ASSERT_EQ(State(), GAME_PLAY);
  ScoreBoard* board = gm->m_scorePanel.get();
  ASSERT_NE(board, nullptr);
  ASSERT_NE(board->timeBar(), nullptr);
  // 320 frames of 1/64 s make exactly 5 s; the time bar follows 5 - elapsed until then.
  for (int f = 1; f < 320; ++f) {
    ASSERT_EQ(State(), GAME_PLAY) << "play frame " << f;
    const float remain = 5.f - static_cast<float>(f) / 64.f;
    ASSERT_NEAR(board->timeBar()->fillAmount(), remain / 5.f, 1e-6f) << "play frame " << f;
    // The text is cut to whole seconds, not rounded: after one frame 4.98 s are left and "4"
    // shows, and it stays "4" up to and including frame 64, when exactly 4 s are left.
    ASSERT_EQ(board->m_remainTimeText->text, std::to_string(static_cast<int>(remain)));
    // The pass with f = 319 runs play frame 320, the one that reaches the limit. The loop stops
    // there because its checks hold only while the level is still in play.
    Frames(1);
  }
  EXPECT_EQ(State(), LEVEL_FINISH);
  EXPECT_FLOAT_EQ(gm->m_playingTime, 5.f);
  EXPECT_FLOAT_EQ(gm->GetRemainPlayTime(), 0.f);
  Frames(3);  // the enemies leave on their next frame; the time never goes below zero
  EXPECT_TRUE(Enemies().empty());
  EXPECT_FLOAT_EQ(gm->GetRemainPlayTime(), 0.f);
}

// The default is set before the level loads, and the new controller then comes up with USE_CHEAT
// on. The cheat moves only the moment the level ends; bar and text still count down from the
// configured 60 s.
TEST_F(LevelControllerTest, CheatEndsEveryLevelAfterTenSecondsWhileTheBarShowsTheConfiguredTime) {
  GameManager::SetCheatDefault(true);
  GameManager* gm = StartPlaying(kFive, 4);  // 60 s limit
  ASSERT_TRUE(gm->USE_CHEAT);
  Frames(638);  // 639 play frames: 9.984 s
  ASSERT_EQ(State(), GAME_PLAY);
  // 60 - 639/64 is 50.016 s, cut to "50". A display that followed the ten-second end would be at
  // "0" here.
  EXPECT_EQ(gm->m_scorePanel->m_remainTimeText->text, "50");
  EXPECT_NEAR(gm->m_scorePanel->timeBar()->fillAmount(), (60.f - 639.f / 64.f) / 60.f, 1e-6f);
  // Play frame 640 makes exactly 10 s, the first frame at which the cheat's end is reached.
  Frames(1);
  EXPECT_EQ(State(), LEVEL_FINISH);
  EXPECT_FLOAT_EQ(gm->m_playingTime, 10.f);
}

TEST_F(LevelControllerTest, WithoutCheatTheConfiguredLimitHolds) {
  GameManager* gm = StartPlaying(kFive, 4);
  EXPECT_FALSE(gm->USE_CHEAT);
  // With the frame from StartPlaying this is 701 play frames, about 10.95 s: past the point where
  // the cheat would have ended the level, and far below the 60 s limit.
  Frames(700);
  EXPECT_EQ(State(), GAME_PLAY);
}

// PlaceGun depends only on the number of guns and the tag, so no scene is needed. Just the two-gun
// cases leave the centre: the player goes right with bullet 1, the other gun left. One or three
// guns are all centred with bullet 0.
TEST(GunPlacementTest, BulletIndexAlignmentAndBotByNumberOfGuns) {
  struct Case {
    std::size_t guns;
    const char* tag;
    std::size_t bullet;
    int align;  // 0 left, 1 right, 2 centre
    // True only for a bot in a two-gun level. A bot that is alone or one of three does not count
    // as playing with a bot.
    bool bot;
  };
  const Case cases[] = {
      {1, "Player_gun", 0, 2, false}, {1, "Bot_gun", 0, 2, false},     {2, "Player_gun", 1, 1, false},
      {2, "Bot_gun", 1, 0, true},     {2, "Player2_gun", 1, 0, false}, {3, "Player_gun", 0, 2, false},
      {3, "Bot_gun", 0, 2, false},    {3, "Player2_gun", 0, 2, false},
  };
  for (const Case& c : cases) {
    const GunPlacement p = PlaceGun(c.guns, c.tag);
    EXPECT_EQ(p.bulletIndex, c.bullet) << c.guns << " " << c.tag;
    EXPECT_EQ(p.align, c.align) << c.guns << " " << c.tag;
    EXPECT_EQ(p.playWithBot, c.bot) << c.guns << " " << c.tag;
  }
}

// The same placement rule seen in real levels: index 0 has one gun, 1 and 2 have two, 3 has three.
// A failure here with GunPlacementTest passing points to how the set-up applies the placement, not
// to the rule.
TEST_F(LevelControllerTest, GunsAreAlignedAndGetTheirBulletByTheNumberOfGuns) {
  struct GunWant {
    const char* tag;
    const char* bulletPath;
    float offset;
    bool bot;
  };
  struct Case {
    int level;
    std::vector<GunWant> guns;  // in the order of the level's entries
  };
  // Positive offsets are to the right, negative to the left. The slings of the two-gun levels use
  // 6 and the cannons 4 before scaling, so the expected side and distance depend on the kind of
  // gun as well as on its tag.
  const float holderRight = ScaleUtil::ScaleOffsetWidth(6), holderLeft = ScaleUtil::ScaleOffsetWidth(-6);
  const float stickRight = ScaleUtil::ScaleOffsetWidth(4), stickLeft = ScaleUtil::ScaleOffsetWidth(-4);
  const Case cases[] = {
      {0, {{"Player_gun", "Sprites/Quillmark/Guns/Sling/Bullet/pebble_gold", 0.f, false}}},
      {1,
       {{"Player_gun", "Sprites/Quillmark/Guns/Sling/Bullet/pebble_pink", holderRight, false},
        {"Bot_gun", "Sprites/Quillmark/Guns/Cannon/Bullet/cannonball_purple", stickLeft, true}}},
      {2,
       {{"Player2_gun", "Sprites/Quillmark/Guns/Sling/Bullet/pebble_pink", holderLeft, false},
        {"Player_gun", "Sprites/Quillmark/Guns/Cannon/Bullet/cannonball_purple", stickRight, false}}},
      {3,
       {{"Player_gun", "Sprites/Quillmark/Guns/Sling/Bullet/pebble_gold", 0.f, false},
        {"Player2_gun", "Sprites/Quillmark/Guns/Sling/Bullet/pebble_gold", 0.f, false},
        {"Bot_gun", "Sprites/Quillmark/Guns/Cannon/Bullet/cannonball_orange", 0.f, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level index " + std::to_string(c.level));
    Relaunch();
    StartLevel(kFive, c.level);
    const std::vector<GunManager*> guns = World::FindObjectsOfType<GunManager>();
    // This must be an ASSERT: the loop indexes c.guns by the position of the found gun, and an
    // extra gun would read past its end. Matching by index also needs FindObjectsOfType to give
    // the guns in the order of the level's entries.
    ASSERT_EQ(guns.size(), c.guns.size());
    for (std::size_t i = 0; i < guns.size(); ++i) {
      EXPECT_EQ(guns[i]->gunTag, c.guns[i].tag);
      EXPECT_EQ(guns[i]->object()->tag(), c.guns[i].tag);
      EXPECT_EQ(guns[i]->bulletPath, c.guns[i].bulletPath);
      EXPECT_FLOAT_EQ(guns[i]->gunOffset, c.guns[i].offset);
      // isBot describes the gun itself. In the three-gun level it is true for Bot_gun, although
      // PlaceGun gives playWithBot false for that same gun.
      EXPECT_EQ(guns[i]->isBot, c.guns[i].bot);
      EXPECT_FLOAT_EQ(guns[i]->bulletSpeed, 10.f);
    }
  }
}

// A gun record may bring its own shot and hit clips and a joystick gun its own turn rate; a record
// without them keeps the clips every gun shares and the usual turn.
TEST_F(LevelControllerTest, AGunRecordChoosesItsOwnClipsAndTurnRate) {
  nlohmann::json cfg = nlohmann::json::parse(PlayConfig());
  // A reference into cfg, so the writes below change the document that is dumped later. The check
  // of the Id makes sure that index 1 is still the cannon if the records are ever reordered.
  nlohmann::json& cannonRecord = cfg["Guns"][1];
  ASSERT_EQ(cannonRecord["Id"], "cannon");
  cannonRecord["ShootSoundPath"] = "AudioClips/Quillmark/Guns/cannon_shoot";
  cannonRecord["HitSoundPath"] = "AudioClips/Quillmark/Guns/cannon_hit";
  cannonRecord["TurnRate"] = 2.5;
  // The loaded configuration is dropped before the edited one is installed, and both happen before
  // the level starts, since the guns take their clips and turn rate from it during set-up.
  GameConfigurations::Instance().game_config.reset();
  InstallConfig(cfg.dump());
  StartPlaying(kFive, 2);  // the sling as the second player's gun, the cannon as the player's
  GunManager* cannon = nullptr;
  GunManager* sling = nullptr;
  // The conditional picks which pointer is assigned: the gun tagged Player_gun goes to cannon, any
  // other to sling. This works because level index 2 has just these two guns.
  for (GunManager* g : World::FindObjectsOfType<GunManager>()) (g->gunTag == "Player_gun" ? cannon : sling) = g;
  ASSERT_NE(cannon, nullptr);
  ASSERT_NE(sling, nullptr);
  EXPECT_EQ(cannon->shootSoundPath, "AudioClips/Quillmark/Guns/cannon_shoot");
  EXPECT_EQ(cannon->hitSoundPath, "AudioClips/Quillmark/Guns/cannon_hit");
  EXPECT_EQ(sling->shootSoundPath, "AudioClips/Quillmark/Guns/gun_shoot");
  EXPECT_EQ(sling->hitSoundPath, "AudioClips/Quillmark/Guns/gun_hit");

  // Held full right for half a second, the barrel is left with what thirty 60 Hz frames of
  // 2.5/60 each leave (the usual rate of 5 would leave far less).
  Drag* drag = cannon->drag();
  ASSERT_NE(drag, nullptr);
  const Vec3 centre = drag->object()->position();
  drag->MouseDownAction(centre);
  drag->MouseDragAction(centre + Vec3{2, 0, 0});
  Frames(1);
  // The angle still missing to the full-right target of -90 degrees, measured after one frame so
  // that the starting angle need not be known.
  const float left = -90.f - cannon->gun->rotation();
  Frames(32);
  // 32 frames of 1/64 s are half a second, or thirty 60 Hz steps, each leaving 1 - 2.5/60 = 0.958
  // of the angle. About 28 % should remain; at the usual rate of 5 it would be about 7 %, well
  // apart unless the angle is tiny.
  EXPECT_NEAR(-90.f - cannon->gun->rotation(), left * std::pow(1.f - 2.5f / 60.f, 30.f), 0.05f);
}

TEST_F(LevelControllerTest, ScoreBoardLayoutFollowsTheBot) {
  struct Case {
    int level;
    bool bot;
  };
  // Level index 3 contains a bot but has three guns, so it keeps the first board, in line with the
  // playWithBot rule in GunPlacementTest. Index 1 is the one case that gets the second board.
  for (Case c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{3, false}}) {
    SCOPED_TRACE(c.level);
    Relaunch();
    GameManager* gm = StartLevel(kFive, c.level);
    EXPECT_EQ(gm->m_isPlayWithBot, c.bot);
    EXPECT_EQ(gm->m_scorePanel->m_scoreBoardType, c.bot ? 2 : 1);
    EXPECT_TRUE(gm->m_scorePanel->object()->activeSelf());
    EXPECT_EQ(gm->m_scorePanel->m_scoreBoard_1->activeSelf(), !c.bot);
    EXPECT_EQ(gm->m_scorePanel->m_scoreBoard_2->activeSelf(), c.bot);
  }
}

TEST_F(LevelControllerTest, SetUpReadsTheLevelAndBuildsBackgroundMusicAndObstacles) {
  GameManager* gm = StartLevel(kFive, 0);
  EXPECT_EQ(GameManager::curScene, kFive);
  EXPECT_EQ(gm->GetCurScene(), kFive);
  EXPECT_EQ(gm->m_currentGameId, "tarrowby-test");
  ASSERT_NE(gm->m_currentLevel, nullptr);
  EXPECT_EQ(gm->m_currentLevel->Id, 1);
  EXPECT_FLOAT_EQ(gm->m_enemySpeedRate, 1.5f);
  EXPECT_EQ(gm->m_levelLimitTime, 5);
  EXPECT_TRUE(gm->m_allowExtraTime);
  // The array belongs to the class and outlives a controller, so the set-up has to refill it with
  // false; otherwise values from an earlier level would carry over.
  EXPECT_EQ(GameManager::isPositionDisplayArr, std::vector<bool>(5, false));

  // The background covers the visible world at one scale; the music loops as the one music.
  auto* sr = gm->GetComponent<SpriteRenderer>();
  ASSERT_TRUE(sr->sprite);
  const Vec2 size = sr->sprite->size();
  const Vec3 expected = ScaleUtil::GetCoverSpriteScale(size.x, size.y);
  EXPECT_EQ(gm->object()->localScale(), expected);
  const auto music = SoundManager::loopingMusic();
  // Exactly one looping source may exist. The ASSERT also guards the access to music[0].
  ASSERT_EQ(music.size(), 1u);
  EXPECT_EQ(music[0], gm->backgroundAudioSource.get());

  // One obstacle, solid, at its converted position once active.
  Frames(1);
  std::vector<GameObstacle*> obstacles = World::FindObjectsOfType<GameObstacle>();
  ASSERT_EQ(obstacles.size(), 1u);
  EXPECT_EQ(obstacles[0]->obstacleId, "rock");
  EXPECT_EQ(obstacles[0]->object()->position(), ScaleUtil::GetNewPosition({3, -2, 0}));
  EXPECT_EQ(obstacles[0]->object()->localScale(), ScaleUtil::GetNewScale({0.5f, 0.5f, 1}));
  auto* box = obstacles[0]->GetComponent<BoxCollider2D>();
  ASSERT_NE(box, nullptr);
  // A trigger would only report overlaps; a solid collider is what makes the obstacle block.
  EXPECT_FALSE(box->isTrigger);
}

TEST_F(LevelControllerTest, StarAmountShowsTheSavedTotal) {
  GameManager* gm = StartLevel(kFive, 0);
  EXPECT_EQ(gm->mGameStarAmount->text, "0");
  auto game = std::make_shared<SavedGame>();
  game->id = "tarrowby-test";
  game->starEarned = 7;
  // The saved game must carry the configuration's game id, as the label shows the stars of the
  // current game. The test then asks for the refresh explicitly and does not expect the label to
  // follow the save by itself.
  SaveManager::Instance().AddGame(game);
  gm->UpdateStarAmount();
  EXPECT_EQ(gm->mGameStarAmount->text, "7");
}

// Index 17 has no level. StartLevel still returns a controller, but the state never becomes
// READY_TO_PLAY, so no countdown can lead into play.
TEST_F(LevelControllerTest, ALevelOutsideTheConfigurationStopsSetUpWithoutCrashing) {
  GameManager* gm = StartLevel(kFive, 17);
  EXPECT_GE(Log::CountAtLeast(LogLevel::Error), 1);
  EXPECT_NE(State(), READY_TO_PLAY);
  Frames(10);  // nothing counts or spawns
  EXPECT_FLOAT_EQ(gm->m_playingTime, 0.f);
  EXPECT_TRUE(Enemies().empty());
}

// Here the level itself exists and the failure comes from a gun it names. The result is the same
// as for a missing level, and the player is also shown a message.
TEST_F(LevelControllerTest, AnUnknownGunStopsTheSetUpLikeAnyOtherBrokenLevel) {
  GameManager* gm = StartLevel(kFive, 5);
  EXPECT_NE(State(), READY_TO_PLAY);
  EXPECT_GE(Log::CountAtLeast(LogLevel::Error), 1);
  EXPECT_TRUE(gm->m_messageBox->isShown());
  Frames(10);  // nothing counts or spawns
  EXPECT_FLOAT_EQ(gm->m_playingTime, 0.f);
  EXPECT_TRUE(Enemies().empty());
}

TEST_F(LevelControllerTest, BackKeyDuringTheCountdownReturnsToTheSelection) {
  std::vector<GAME_STATE> seen;
  // The observer captures nothing and reaches the vector through this static pointer, which a
  // lambda may use without a capture.
  static std::vector<GAME_STATE>* sink = nullptr;
  sink = &seen;
  GameStateManager::SetStateObserver([](GAME_STATE s) { sink->push_back(s); });
  StartLevel(kFive, 0);
  Frames(10);
  Input::FeedKeyDown(Key::Back);
  Frames(1);
  // The observer has to go before the test returns: sink points to the local vector, and a later
  // state change would write to a destroyed object.
  GameStateManager::SetStateObserver(nullptr);
  ASSERT_FALSE(seen.empty());
  // Only the final state matters here; states passed through on the way are not restricted.
  EXPECT_EQ(seen.back(), SELECT_GAME_SCENE_AND_LEVEL);
}

TEST_F(LevelControllerTest, BackKeyInPlayOpensThePauseMenuAndAgainClosesIt) {
  GameManager* gm = StartPlaying(kFive, 4);
  ASSERT_NE(gm->m_ingameMenu.get(), nullptr);
  Input::FeedKeyDown(Key::Back);
  Frames(1);
  EXPECT_TRUE(gm->m_ingameMenu->object()->activeInHierarchy());
  EXPECT_EQ(State(), GAME_PAUSED);
  // Taken after the frame that handled the key, so it already includes any time that frame
  // counted. The 20 frames that follow must add nothing.
  const float frozen = gm->m_playingTime;
  Frames(20);
  EXPECT_FLOAT_EQ(gm->m_playingTime, frozen);
  Input::FeedKeyDown(Key::Back);
  Frames(1);
  EXPECT_EQ(State(), GAME_PLAY);
}

// During the numbers a release only aims; once "Go!" shows, a release fires, as "Go!" says.
TEST_F(LevelControllerTest, AReleaseDuringGoFiresWhileOneDuringTheNumbersOnlyAims) {
  GameManager* gm = StartLevel(kFive, 0);
  SceneObject* holder = World::FindWithTag("Player_gun_controller");
  ASSERT_NE(holder, nullptr);
  // Presses on the gun's holder, drags away from it and lets go, with one frame after each step so
  // that the game sees press, move and release separately. One pull therefore takes three frames.
  auto pull = [&] {
    const Vec3 at = Camera::WorldToScreenPoint(holder->position());
    Input::FeedTouchDown(4, {at.x, at.y});
    Frames(1);
    Input::FeedTouchMove(4, {at.x + 30.f, at.y - 60.f});
    Frames(1);
    Input::FeedTouchUp(4);
    Frames(1);
  };
  auto bullets = [] { return World::FindObjectsWithTag("Player_gun_bullet").size(); };
  Frames(10);
  ASSERT_EQ(gm->m_readyTiming->text, "3");
  pull();
  EXPECT_EQ(bullets(), 0u) << "a release during the numbers fires nothing";
  // Steps to the first frame of "Go!". The cap at the countdown's length keeps a "Go!" that never
  // comes from looping for ever; the checks after it then fail instead.
  for (int f = 0; f < kCountdownFrames && !gm->IsGoShown(); ++f) Frames(1);
  ASSERT_EQ(gm->m_readyTiming->text, "Go!");
  ASSERT_EQ(State(), READY_TO_PLAY);
  pull();
  // Checked again after the pull because its three frames move the countdown on. Had play begun
  // meanwhile, the bullet would prove nothing about a release during "Go!".
  ASSERT_EQ(State(), READY_TO_PLAY) << "still the countdown's last half second";
  EXPECT_EQ(bullets(), 1u) << "the release during \"Go!\" fired";
}

TEST_F(LevelControllerTest, MenuButtonReactsOnlyInPlay) {
  GameManager* gm = StartLevel(kFive, 4);
  EXPECT_FALSE(gm->m_menuButton->interactable);
  // A tap runs frames of its own, so the wait of kCountdownFrames below goes a little past the
  // start of play rather than ending on it.
  Tap(gm->m_menuButton->object());  // ignored during the countdown
  EXPECT_FALSE(gm->m_ingameMenu->object()->activeInHierarchy());
  Frames(kCountdownFrames);
  ASSERT_EQ(State(), GAME_PLAY);
  EXPECT_TRUE(gm->m_menuButton->interactable);
  Tap(gm->m_menuButton->object());
  EXPECT_TRUE(gm->m_ingameMenu->object()->activeInHierarchy());
  EXPECT_EQ(State(), GAME_PAUSED);
  EXPECT_FALSE(gm->m_menuButton->interactable);
}

TEST_F(LevelControllerTest, FocusLossPausesAndFocusGainResumes) {
  GameManager* gm = StartPlaying(kFive, 4);
  // The focus change is only fed in here; the frame that follows acts on it. No menu or button is
  // involved: regaining focus alone resumes play.
  Platform::FeedFocus(false);
  Frames(1);
  EXPECT_EQ(State(), GAME_PAUSED);
  const float frozen = gm->m_playingTime;
  Frames(30);
  EXPECT_FLOAT_EQ(gm->m_playingTime, frozen);
  Platform::FeedFocus(true);
  Frames(1);
  EXPECT_EQ(State(), GAME_PLAY);
}

TEST_F(LevelControllerTest, LostNetworkPausesBehindTheMessageUntilARetryFindsIt) {
  GameManager* gm = StartPlaying(kFive, 4);
  Frames(10);
  const float played = gm->m_playingTime;
  // Counted before the kill, so enemies - 1 is the number that must hold while offline, and the
  // full number shows later that spawning has resumed.
  const std::size_t enemies = Enemies().size();
  Kill(Enemies()[0]);  // room for a spawn, which must not happen while offline

  Network::SetOverride(false);
  Frames(1);
  MessageBox* box = gm->m_messageBox.get();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->object()->activeInHierarchy());
  EXPECT_EQ(box->m_txtMessage->text, "Please check your Internet connection and try again!");
  EXPECT_EQ(box->m_txtYes->text, "Exit Game");
  EXPECT_EQ(box->m_txtNo->text, "Retry");
  EXPECT_EQ(box->m_txtTitle->text, "No connection");
  // Leaving is the warning colour, retrying the safe one.
  EXPECT_EQ(box->m_yesButton->GetComponent<Image>()->sprite->path, "Sprites/Quillmark/UI/MessageBox/button_no");
  EXPECT_EQ(box->m_noButton->GetComponent<Image>()->sprite->path, "Sprites/Quillmark/UI/MessageBox/button_yes");
  EXPECT_EQ(State(), GAME_PAUSED);

  // Nothing counts, nothing spawns, the back key is ignored.
  Input::FeedKeyDown(Key::Back);
  // The back key fed just before would normally close a pause. Here it must neither open the menu
  // nor end the pause, as the message box owns the screen until the network is back.
  Frames(30);
  EXPECT_FLOAT_EQ(gm->m_playingTime, played);
  EXPECT_EQ(Enemies().size(), enemies - 1);
  EXPECT_FALSE(gm->m_ingameMenu->object()->activeInHierarchy());
  EXPECT_EQ(State(), GAME_PAUSED);

  // Retry while still offline: the box hides itself and comes back with the next frame.
  box->m_noButton->Press();
  // Press acts at once without running a frame, unlike Tap. With Tap the box would already be back
  // by the time this line looked, and the hiding could not be seen.
  EXPECT_FALSE(box->object()->activeSelf());
  Frames(1);
  EXPECT_TRUE(box->object()->activeSelf());
  EXPECT_EQ(State(), GAME_PAUSED);

  // Back online: a retry (tapped) hides the box and play goes on where it stopped.
  Network::SetOverride(true);
  Tap(box->m_noButton->object());
  EXPECT_FALSE(box->object()->activeSelf());
  EXPECT_EQ(State(), GAME_PLAY);
  // Greater, not equal: the frames run by the tap after the box closed already count as play. In
  // those same frames the killed enemy's place is filled again.
  EXPECT_GT(gm->m_playingTime, played);
  EXPECT_EQ(Enemies().size(), enemies);
  EXPECT_FALSE(Platform::quitRequested());
}

TEST_F(LevelControllerTest, ExitOfTheNetworkMessageQuits) {
  GameManager* gm = StartPlaying(kFive, 4);
  Network::SetOverride(false);
  Frames(1);
  // The yes button carries "Exit Game" in this message, so here "yes" leaves the game and "no"
  // retries.
  Tap(gm->m_messageBox->m_yesButton->object());
  EXPECT_TRUE(Platform::quitRequested());
}

TEST_F(LevelControllerTest, InstanceIsTheSceneControllerAndCurrentSaysWhetherThereIsOne) {
  // Current may be asked with no level loaded and answers null, whereas Instance treats that as an
  // error, as the tests below show.
  EXPECT_EQ(GameManager::Current(), nullptr);
  GameManager* gm = StartLevel(kFive, 0);
  EXPECT_EQ(GameManager::Current(), gm);
  EXPECT_NE(gm->object(), nullptr);
}

#ifndef NDEBUG

TEST_F(LevelControllerTest, InstanceWithNoLevelStopsADebugRun) {
  // The threadsafe style runs the death test in a freshly started process instead of continuing in
  // a plain fork, which matters when the program may have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The second argument is a regular expression matched against the error output, so the
  // parentheses are escaped to be taken literally.
  EXPECT_DEATH((void)GameManager::Instance(), "GameManager::Instance\\(\\) with no level loaded");
}

#else

TEST_F(LevelControllerTest, InstanceWithNoLevelIsLoggedAndABareStandInGoesOn) {
  GameManager* bare = GameManager::Instance();
  ASSERT_NE(bare, nullptr);
  EXPECT_GE(Log::CountAtLeast(LogLevel::Error), 1);
  EXPECT_EQ(bare->object(), nullptr);
  EXPECT_EQ(bare->LastEnemySpawnIndex, -1);
  EXPECT_FLOAT_EQ(bare->m_enemySpeedRate, 1.f);
  EXPECT_EQ(GameManager::Instance(), bare);
  GameManager* gm = StartLevel(kFive, 0);
  EXPECT_NE(gm, bare);
  EXPECT_NE(gm->object(), nullptr);
}

#endif

}  // namespace
}  // namespace tb::test

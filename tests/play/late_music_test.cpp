// On the web a level's music arrives in its own download after the level's pictures: the level
// starts without it, says nothing is missing, and starts the music once it is in, unless the game
// is paused by then (it starts with the resume).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "play/play_fixture.h"
#include "screens/in_game_menu.h"

namespace tb::test {
namespace {

namespace fs = std::filesystem;

constexpr int kLevel60s = 4;  // scene "five", level Id 5: 60 s
constexpr const char* kMusic = "AudioClips/Quillmark/BackgroundMusics/meadow_theme";

class LateMusicTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    // The shipped assets without the music file, as the page has them before its package is in.
    root_ = dataDir() / "web-assets";
    fs::copy(SourceDir() / "assets", root_, fs::copy_options::recursive);
    music_ = root_ / (std::string(kMusic) + ".ogg");
    fs::rename(music_, dataDir() / "music.ogg");
    Resources::SetRoot(root_);
    Resources::SetArrivingCheck([this](const std::string& path) { return arriving_ && path == kMusic; });
  }
  void TearDown() override {
    Resources::SetArrivingCheck(nullptr);
    PlayTest::TearDown();
  }
  void Arrive() {
    fs::rename(dataDir() / "music.ogg", music_);
    arriving_ = false;
  }
  static AudioSource* Music(GameManager* gm) { return gm->backgroundAudioSource.get(); }

  fs::path root_, music_;
  bool arriving_ = true;
};

TEST_F(LateMusicTest, TheLevelStartsWithoutItsMusicAndPlaysItOnceItArrives) {
  GameManager* gm = StartPlaying(kFive, kLevel60s);
  Frames(30);
  ASSERT_EQ(State(), GAME_PLAY);
  EXPECT_EQ(Music(gm)->clip, nullptr);
  for (const LogLine& line : Log::Captured())
    EXPECT_EQ(line.text.find("meadow_theme"), std::string::npos) << "music on its way is not missing: " << line.text;
  Arrive();
  Frames(1);
  ASSERT_NE(Music(gm)->clip, nullptr);
  EXPECT_TRUE(Music(gm)->isPlaying());
  EXPECT_TRUE(Music(gm)->loop);
}

TEST_F(LateMusicTest, MusicArrivingDuringAPauseStartsWithTheResume) {
  GameManager* gm = StartPlaying(kFive, kLevel60s);
  Frames(10);
  Tap(gm->m_menuButton->object());
  ASSERT_EQ(State(), GAME_PAUSED);
  Arrive();
  Frames(10);
  EXPECT_FALSE(Music(gm)->isPlaying()) << "a chosen pause stays quiet";
  Tap(gm->m_ingameMenu->m_btnContinue->object());
  Frames(2);
  EXPECT_TRUE(Music(gm)->isPlaying());
}

}  // namespace
}  // namespace tb::test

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
    music_ = root_ / (std::string(kMusic) + ".score");
    fs::rename(music_, dataDir() / "music.score");
    Resources::SetRoot(root_);
    Resources::SetArrivingCheck([this](const std::string& path) { return arriving_ && path == kMusic; });
  }
  void TearDown() override {
    Resources::SetArrivingCheck(nullptr);
    PlayTest::TearDown();
  }
  void Arrive() {
    fs::rename(dataDir() / "music.score", music_);
    arriving_ = false;
  }
  static AudioSource* Music(GameManager* gm) { return gm->backgroundAudioSource.get(); }
  // A warning or an error naming `what`.
  static bool Missing(const std::string& what) {
    for (const LogLine& line : Log::Captured())
      if (line.level >= LogLevel::Warning && line.text.find(what) != std::string::npos) return true;
    return false;
  }

  fs::path root_, music_;
  bool arriving_ = true;
};

TEST_F(LateMusicTest, TheLevelStartsWithoutItsMusicAndPlaysItOnceItArrives) {
  GameManager* gm = StartPlaying(kFive, kLevel60s);
  Frames(30);
  ASSERT_EQ(State(), GAME_PLAY);
  EXPECT_EQ(Music(gm)->clip, nullptr);
  EXPECT_FALSE(Missing("meadow_theme")) << "music on its way is not missing";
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

// Where sound is played, the music's notes are rendered a slice per frame: the level starts, the
// music follows within a second or so and then plays the whole rendered loop; the next level has it
// at once.
TEST_F(LateMusicTest, RenderedMusicFollowsTheLevelStartAndIsKeptForTheNextLevel) {
  Arrive();
  Resources::SetRenderScores(true);
  GameManager* gm = StartLevel(kFive, kLevel60s);  // the countdown is on
  EXPECT_EQ(Music(gm)->clip, nullptr);
  EXPECT_TRUE(Resources::IsArriving(kMusic));
  int frames = 0;
  while (!Music(gm)->clip && frames < 240) {
    Frames(1);
    ++frames;
  }
  ASSERT_NE(Music(gm)->clip, nullptr) << "not rendered after 240 frames";
  EXPECT_GT(frames, 10) << "rendered in slices, not in one frame";
  EXPECT_EQ(State(), READY_TO_PLAY) << "the music comes during the countdown";
  const AudioClip& clip = *Music(gm)->clip;
  ASSERT_NE(clip.pcm, nullptr);
  EXPECT_EQ(clip.sampleRate, 22050);
  EXPECT_EQ(clip.pcm->size(), 1512000u);  // 40 bars at 140 beats a minute
  EXPECT_NEAR(clip.length, 68.57f, 0.01f);
  EXPECT_TRUE(Music(gm)->isPlaying());
  EXPECT_TRUE(Music(gm)->loop);
  EXPECT_FALSE(Missing("meadow_theme"));

  GameManager* again = StartLevel(kFive, kLevel60s);
  ASSERT_NE(again, nullptr);
  ASSERT_NE(Music(again)->clip, nullptr) << "the rendered loop is kept";
  EXPECT_EQ(Music(again)->clip->pcm, clip.pcm);
}

}  // namespace
}  // namespace tb::test

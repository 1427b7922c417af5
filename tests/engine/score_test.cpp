// Music kept as notes: the game renders a score to exactly the samples the content tools measured
// when they levelled it, in slices, and refuses a file it cannot play safely with a reason.
#include "engine/audio/score.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "support/fresh_run.h"

namespace tb {
namespace {

namespace fs = std::filesystem;

// Every patch type and wave, a note that runs past the loop's end, a limiter and gains.
constexpr const char* kSmallScore = R"({"format":"tarrowby-score","version":1,"rate":22050,"samples":33075,
 "patches":[
  {"type":"tone","wave":"sine","dur":0.3,"vol":0.5,"a":0.01,"d":0.1,"s":0.6,"r":0.2},
  {"type":"tone","wave":"square","dur":0.2,"vol":0.3,"a":0.005,"d":0.05,"s":0.7,"r":0.05},
  {"type":"tone","wave":"pulse","dur":0.25,"vol":0.3,"a":0.0,"d":0.0,"s":1.0,"r":0.0},
  {"type":"tone","wave":"tri","dur":0.6,"vol":0.4,"a":0.06,"d":0.2,"s":0.6,"r":0.2},
  {"type":"tone","wave":"saw","dur":0.1,"vol":0.2,"a":0.003,"d":0.25,"s":0.0,"r":0.25},
  {"type":"noise","dur":0.16,"vol":0.45,"decay":22,"lowpass":0.6},
  {"type":"kick","vol":0.8}],
 "events":[[0,6,0],[0,3,60],[0,3,64],[2000,0,72],[5000,1,48],[9000,2,67],[12000,4,79],[15000,5,7],
           [20000,5,-3],[22050,6,0],[30000,0,84],[32000,3,55]],
 "post":[["gain",1.7],["limit",0.8912509381337456],["gain",1.05]]})";

Score Parse(const std::string& text) {
  std::string error;
  auto s = ParseScore(text, error);
  EXPECT_TRUE(s) << error;
  return s ? *s : Score{};
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ScoreTest : public test::FreshRun {};

// The mix is summed in float by both: a sum below the smallest normal float is stored as zero by
// both (the second kick's sums), which the gains would lift to full scale if either kept it.
constexpr const char* kTinySums = R"({"format":"tarrowby-score","version":1,"rate":22050,"samples":20000,
 "patches":[{"type":"kick","vol":1e-30},{"type":"kick","vol":1e-39}],
 "events":[[0,0,0],[10000,1,0]],
 "post":[["gain",1e6],["gain",1e6],["gain",1e6],["gain",1e6],["gain",1e6],["gain",1e6],["gain",1e6]]})";

TEST_F(ScoreTest, RendersTheSamplesTheContentToolsRender) {
  if (std::system("python3 -c '' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  struct Case {
    std::string name;
    std::string score;
    int tolerance;  // in quantisation steps
  };
  std::vector<Case> cases = {
      // One step where two maths libraries round a sine or an exponential apart.
      {"the fixture", kSmallScore, 1},
      {"sums below the smallest normal float", kTinySums, 0},
  };
  // The shipped loops, with the maths library the tools ran with: the same samples, bit for bit.
  for (const char* loop : {"daft_cat", "meadow_theme", "reef_theme", "sky_theme", "woods_theme"})
    cases.push_back(
        {loop,
         ReadAll(test::SourceDir() / "assets/AudioClips/Quillmark/BackgroundMusics" / (std::string(loop) + ".score")),
         0});
  // The tools render every case at once (a few seconds each), each into its own file.
  std::string cmd = "pids=''; ";
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const fs::path in = dataDir() / ("tools" + std::to_string(k) + ".score");
    std::ofstream(in, std::ios::binary) << cases[k].score;
    cmd += "python3 '" + (test::SourceDir() / "tools/sound/score.py").string() + "' --render '" + in.string() + "' '" +
           (dataDir() / ("tools" + std::to_string(k) + ".s16")).string() + "' & pids=\"$pids $!\"; ";
  }
  cmd += "for p in $pids; do wait $p || exit 1; done";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name);
    const std::string bytes = ReadAll(dataDir() / ("tools" + std::to_string(k) + ".s16"));
    std::vector<std::int16_t> expected(bytes.size() / 2);
    for (std::size_t i = 0; i < expected.size(); ++i)
      expected[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                              (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));

    const Score score = Parse(c.score);
    const std::vector<std::int16_t> got = RenderScore(score);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(score.samples));
    ASSERT_EQ(expected.size(), got.size());
    int differ = 0, worst = 0, loud = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
      const int d = std::abs(got[i] - expected[i]);
      differ += d != 0;
      worst = std::max(worst, d);
      loud += std::abs(got[i]) > 8000;
    }
    EXPECT_LE(worst, c.tolerance) << differ << " samples differ";
    EXPECT_GT(loud, 1000) << "the score is not silence";
  }
}

TEST_F(ScoreTest, RenderingInSlicesGivesTheSameSamplesAsAtOnce) {
  const Score score = Parse(kSmallScore);
  const std::vector<std::int16_t> whole = RenderScore(score);
  ScoreRenderer r(std::make_shared<const Score>(score));
  int steps = 0;
  for (bool done = false; !done && steps < 10000; ++steps) {
    std::int64_t budget = 3000;
    done = r.Step(budget);
    if (!done) {
      EXPECT_TRUE(r.TakeSamples().empty()) << "no samples before the end";
    }
  }
  EXPECT_GT(steps, 10);
  EXPECT_TRUE(r.done());
  EXPECT_EQ(r.TakeSamples(), whole);
}

// A frame's slice must stay a slice whatever the score holds: a note of 30 s at 48 kHz is split
// across slices, the mix of a ten-minute loop is cleared a slice at a time, and levelling steps are
// work like the rest. No Step goes past its budget by more than one sample's work.
TEST_F(ScoreTest, ASliceStopsWithinItsBudgetWhateverTheScoreHolds) {
  const std::string head = R"({"format":"tarrowby-score","version":1,"rate":48000,)";
  std::string levelling;
  for (int i = 0; i < 32; ++i)
    levelling += std::string(i ? "," : "") + (i % 2 ? R"(["limit",0.9])" : R"(["gain",1.1])");
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"a 30 s note", head +
                          R"("samples":1440000,"patches":[{"type":"noise","dur":30,"vol":0.1,"decay":1,"lowpass":1}],)"
                          R"("events":[[0,0,1]],"post":[]})"},
      {"a ten-minute loop", head + R"("samples":28800000,"patches":[],"events":[],"post":[]})"},
      {"32 levelling steps", head + R"("samples":480000,"patches":[],"events":[],"post":[)" + levelling + "]}"},
  };
  const std::int64_t oneSample = kScoreLevelCost + 16 * kScoreGainCost + 16 * kScoreLimitCost;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScoreRenderer r(std::make_shared<const Score>(Parse(c.text)));
    int steps = 0;
    for (bool done = false; !done && steps < 100000; ++steps) {
      std::int64_t budget = kScoreSliceWork;
      done = r.Step(budget);
      ASSERT_GT(budget, -oneSample) << "step " << steps;
    }
    EXPECT_TRUE(r.done());
  }
}

// Through the resource cache: the same loop with levelling steps takes the frames their work needs.
TEST_F(ScoreTest, LevellingStepsAreCountedInTheFramesARenderTakes) {
  const fs::path root = dataDir() / "assets";
  fs::create_directories(root / "Music");
  const std::string head = R"({"format":"tarrowby-score","version":1,"rate":22050,"samples":441000,)"
                           R"("patches":[{"type":"kick","vol":0.8}],"events":[[0,0,0]],"post":[)";
  std::string steps;
  for (int i = 0; i < 32; ++i) steps += std::string(i ? "," : "") + R"(["limit",0.9])";
  std::ofstream(root / "Music" / "plain.score") << head << "]}";
  std::ofstream(root / "Music" / "levelled.score") << head << steps << "]}";
  Resources::SetRoot(root);
  Resources::SetRenderScores(true);
  auto framesFor = [](const std::string& path) {
    int frames = 0;
    for (Resources::LoadAudioClip(path); !Resources::LoadAudioClip(path) && frames < 10000; ++frames)
      Resources::ProcessAsyncLoads();
    return frames;
  };
  const int plain = framesFor("Music/plain");
  const int levelled = framesFor("Music/levelled");
  EXPECT_GE(levelled, 10 * plain) << plain << " frames without the steps";
}

TEST_F(ScoreTest, AFileThatCannotBePlayedSafelyIsRefusedWithItsReason) {
  const std::string head = R"({"format":"tarrowby-score","version":1,"rate":22050,"samples":1000,)";
  const std::string tone = R"({"type":"tone","wave":"sine","dur":0.1,"vol":0.5,"a":0.01,"d":0.01,"s":0.5,"r":0.01})";
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {"not JSON", "{\"format\":", "not a JSON object"},
      {"another format", R"({"format":"midi","version":1})", "not a version 1 score"},
      {"a later version", R"({"format":"tarrowby-score","version":2})", "not a version 1 score"},
      {"rate too low", R"({"format":"tarrowby-score","version":1,"rate":100,"samples":10})", "'rate'"},
      {"empty loop", R"({"format":"tarrowby-score","version":1,"rate":22050,"samples":0})", "'samples'"},
      {"an hour long", R"({"format":"tarrowby-score","version":1,"rate":22050,"samples":79380000})", "'samples'"},
      {"no events", head + R"("patches":[],"post":[]})", "must be lists"},
      {"unknown wave", head + R"("patches":[{"type":"tone","wave":"organ"}],"events":[],"post":[]})",
       "unknown wave 'organ'"},
      {"wave not text", head + R"("patches":[{"type":"tone","wave":7}],"events":[],"post":[]})", "unknown wave"},
      {"unknown patch", head + R"("patches":[{"type":"choir"}],"events":[],"post":[]})", "unknown patch type"},
      {"a field missing", head + R"("patches":[{"type":"kick"}],"events":[],"post":[]})", "'vol'"},
      {"a minute-long note",
       head + R"("patches":[{"type":"tone","wave":"sine","dur":60,"vol":0.5,"a":0,"d":0,"s":1,"r":0}],)"
              R"("events":[],"post":[]})",
       "at most 30 s"},
      {"negative attack",
       head + R"("patches":[{"type":"tone","wave":"sine","dur":1,"vol":0.5,"a":-1,"d":0,"s":1,"r":0}],)"
              R"("events":[],"post":[]})",
       "at least 0"},
      {"loud patch", head + R"("patches":[{"type":"kick","vol":1e9}],"events":[],"post":[]})", "volume"},
      {"patch number outside", head + "\"patches\":[" + tone + R"(],"events":[[0,1,60]],"post":[]})", "an event"},
      {"start outside the loop", head + "\"patches\":[" + tone + R"(],"events":[[1000,0,60]],"post":[]})", "an event"},
      {"note outside MIDI", head + "\"patches\":[" + tone + R"(],"events":[[0,0,200]],"post":[]})", "0..127"},
      {"unknown step", head + "\"patches\":[" + tone + R"(],"events":[],"post":[["echo",1]]})", "post step"},
      {"limit at zero", head + "\"patches\":[" + tone + R"(],"events":[],"post":[["limit",0]]})", "post step"},
      {"larger than a score may be", std::string(kSmallScore) + std::string(kScoreMaxFileBytes, ' '),
       "larger than 8388608 bytes"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseScore(c.text, error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
  // Too much work in total: 7000 events of 30 s each would take minutes to render.
  std::string many = head + R"("patches":[{"type":"noise","dur":30,"vol":0.1,"decay":1,"lowpass":1}],"events":[)";
  for (int i = 0; i < 7000; ++i) many += std::string(i ? "," : "") + "[0,0,1]";
  many += R"(],"post":[]})";
  std::string error;
  EXPECT_FALSE(ParseScore(many, error));
  EXPECT_NE(error.find("more samples"), std::string::npos) << error;
}

// Through the resource cache: off, a score is a clip with a length and no samples; on, it is on its
// way until rendered; a broken one is reported once and is not "on its way" for ever.
TEST_F(ScoreTest, TheResourceCacheRendersScoresOnlyWhereSoundIsPlayed) {
  const fs::path root = dataDir() / "assets";
  fs::create_directories(root / "Music");
  std::ofstream(root / "Music" / "tune.score") << kSmallScore;
  std::ofstream(root / "Music" / "broken.score") << R"({"format":"tarrowby-score","version":1,"rate":5})";
  Resources::SetRoot(root);

  auto quiet = Resources::LoadAudioClip("Music/tune");
  ASSERT_NE(quiet, nullptr);
  EXPECT_NEAR(quiet->length, 1.5f, 1e-6f);
  EXPECT_EQ(quiet->pcm, nullptr);
  Resources::Unload("Music/tune");

  Resources::SetRenderScores(true);
  EXPECT_EQ(Resources::LoadAudioClip("Music/tune"), nullptr);
  EXPECT_TRUE(Resources::IsArriving("Music/tune"));
  Resources::ProcessAsyncLoads();
  EXPECT_TRUE(Resources::IsArriving("Music/tune")) << "its levelling steps are work too: a second frame";
  Resources::ProcessAsyncLoads();
  auto clip = Resources::LoadAudioClip("Music/tune");
  ASSERT_NE(clip, nullptr) << "a small score renders within two frames";
  EXPECT_FALSE(Resources::IsArriving("Music/tune"));
  ASSERT_NE(clip->pcm, nullptr);
  EXPECT_EQ(*clip->pcm, RenderScore(Parse(kSmallScore)));
  EXPECT_EQ(clip->sampleRate, 22050);
  EXPECT_NEAR(clip->length, 1.5f, 1e-6f);

  EXPECT_EQ(Resources::LoadAudioClip("Music/broken"), nullptr);
  EXPECT_EQ(Resources::LoadAudioClip("Music/broken"), nullptr);
  EXPECT_FALSE(Resources::IsArriving("Music/broken"));
  int reports = 0;
  for (const LogLine& line : Log::Captured())
    if (line.text.find("'Music/broken' is not a score the game can play: 'rate'") != std::string::npos) ++reports;
  EXPECT_EQ(reports, 1);
}

}  // namespace
}  // namespace tb

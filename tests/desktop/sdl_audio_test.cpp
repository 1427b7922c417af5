// The SDL2_mixer device on SDL's dummy audio driver: channels follow the sources' play, pause,
// stop, volume and activity; finished voices end their source; clips outlive the mixer safely.
#ifdef TARROWBY_HAS_SDL
#include "engine/backends/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/engine.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace tb {
namespace {

// A mono 16-bit WAV of `seconds` of silence: long enough that the dummy driver (which plays in
// real time) cannot finish it during a test.
void WriteSilentWav(const std::filesystem::path& file, double seconds) {
  const std::uint32_t rate = 22050, frames = static_cast<std::uint32_t>(seconds * rate), bytes = frames * 2;
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out << "RIFF";
  u32(36 + bytes);
  out << "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out << "data";
  u32(bytes);
  const std::string zeros(bytes, '\0');
  out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
}

class SdlAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGlobalState();
    Log::ClearCaptured();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    dir_ = std::filesystem::temp_directory_path() / ("tarrowby-audio-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    WriteSilentWav(dir_ / "tone.wav", 5.0);
    std::ofstream(dir_ / "broken.wav") << "not a sound";
    OpenDevice();
  }
  void TearDown() override {
    ResetAllGlobalState();
    Audio::SetDevice(nullptr);
    SDL_Quit();
    unsetenv("SDL_AUDIODRIVER");
    std::filesystem::remove_all(dir_);
  }

  void OpenDevice() {
    auto device = SdlAudioDevice::Open();
    ASSERT_NE(device, nullptr);
    Audio::SetDevice(std::move(device));
  }
  std::shared_ptr<AudioClip> Clip(const char* file, float length = 5.f) {
    auto c = std::make_shared<AudioClip>();
    c->path = std::string("AudioClips/") + file;
    c->file = dir_ / file;
    c->length = length;
    return c;
  }
  AudioSource* Source(std::shared_ptr<AudioClip> clip, const char* name = "Speaker") {
    SceneObject* o = SceneObject::Create(name);
    auto* s = o->AddComponent<AudioSource>();
    s->clip = std::move(clip);
    return s;
  }
  static void Sync(float dt = 1.f / 60.f) { Audio::Device().Sync(dt); }
  void ConvertsLongMusicAt(float dt);
  static int CountLogged(const std::string& part) {
    int n = 0;
    for (const auto& l : Log::Captured()) n += l.text.find(part) != std::string::npos;
    return n;
  }

  std::filesystem::path dir_;
};

TEST(SdlAudioVolume, MapsZeroToOneOntoTheMixerRange) {
  struct Case {
    float volume;
    bool mute;
    int expected;
  };
  for (Case c : {Case{0.f, false, 0}, Case{1.f, false, MIX_MAX_VOLUME}, Case{0.5f, false, 64}, Case{2.f, false, 128},
                 Case{-1.f, false, 0}, Case{std::numeric_limits<float>::quiet_NaN(), false, 0}, Case{1.f, true, 0}})
    EXPECT_EQ(SdlAudioDevice::MixVolume(c.volume, c.mute), c.expected) << c.volume << " " << c.mute;
}

TEST_F(SdlAudioTest, ChannelsFollowPlayPauseResumeVolumeAndStop) {
  AudioSource* s = Source(Clip("tone.wav"));
  s->volume = 0.5f;
  s->Play();
  Sync();
  const int ch = s->channel;
  ASSERT_GE(ch, 0);
  ASSERT_LT(ch, SdlAudioDevice::kSourceChannels);
  EXPECT_TRUE(Mix_Playing(ch));
  EXPECT_EQ(Mix_Volume(ch, -1), 64);
  s->mute = true;
  Sync();
  EXPECT_EQ(Mix_Volume(ch, -1), 0);

  s->Pause();
  Sync();
  EXPECT_TRUE(Mix_Paused(ch));
  EXPECT_TRUE(s->isPaused());
  s->UnPause();
  Sync();
  EXPECT_FALSE(Mix_Paused(ch));
  EXPECT_TRUE(Mix_Playing(ch));

  s->Stop();
  Sync();
  EXPECT_EQ(s->channel, -1);
  EXPECT_FALSE(Mix_Playing(ch));
}

TEST_F(SdlAudioTest, AFinishedVoiceEndsItsSourceAndAClipEndsByItsLength) {
  AudioSource* s = Source(Clip("tone.wav", 60.f));  // a length longer than the sound
  s->Play();
  Sync();
  const int ch = s->channel;
  ASSERT_GE(ch, 0);
  Mix_HaltChannel(ch);  // the mixer reached the end of the samples
  Sync();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->channel, -1);

  // The other way round: the clip's length passes first, and the voice is stopped with it.
  AudioSource* t = Source(Clip("tone.wav", 0.2f));
  t->Play();
  Sync();
  const int ch2 = t->channel;
  ASSERT_GE(ch2, 0);
  Sync(0.25f);
  EXPECT_FALSE(t->isPlaying());
  EXPECT_FALSE(Mix_Playing(ch2));

  // Looping: the same length passes and the voice goes on.
  AudioSource* l = Source(Clip("tone.wav", 0.2f));
  l->loop = true;
  l->Play();
  Sync();
  Sync(0.25f);
  EXPECT_TRUE(l->isPlaying());
  EXPECT_TRUE(Mix_Playing(l->channel));
}

TEST_F(SdlAudioTest, ADeactivatedSourceWaitsPausedAndResumesWhenActiveAgain) {
  AudioSource* s = Source(Clip("tone.wav"));
  s->Play();
  Sync();
  const int ch = s->channel;
  ASSERT_GE(ch, 0);
  s->object()->SetActive(false);
  Sync();
  EXPECT_TRUE(Mix_Paused(ch));
  s->object()->SetActive(true);
  Sync();
  EXPECT_FALSE(Mix_Paused(ch));
  EXPECT_EQ(s->channel, ch);
}

TEST_F(SdlAudioTest, DestroyingASourceFreesItsChannelForTheNextOne) {
  AudioSource* s = Source(Clip("tone.wav"));
  s->Play();
  Sync();
  const int ch = s->channel;
  ASSERT_GE(ch, 0);
  SceneObject::Destroy(s->object());
  World::FlushDestroyed();
  EXPECT_FALSE(Mix_Playing(ch));
  // A new source (possibly at the same address) is started on its first Play.
  AudioSource* n = Source(Clip("tone.wav"));
  n->Play();
  Sync();
  EXPECT_EQ(n->channel, ch);
  EXPECT_TRUE(Mix_Playing(ch));
}

TEST_F(SdlAudioTest, SourcesBeyondTheChannelsPlaySilentlyWithOneWarning) {
  auto clip = Clip("tone.wav");
  std::vector<AudioSource*> all;
  for (int i = 0; i < SdlAudioDevice::kSourceChannels + 2; ++i) {
    all.push_back(Source(clip));
    all.back()->Play();
  }
  Sync();
  int voiced = 0;
  for (AudioSource* s : all) {
    EXPECT_TRUE(s->isPlaying());
    voiced += s->channel >= 0;
  }
  EXPECT_EQ(voiced, SdlAudioDevice::kSourceChannels);
  EXPECT_EQ(CountLogged("sources play at once"), 1);
  // One-shots have channels of their own.
  Audio::Device().PlayOneShot(*clip, 1.f);
  int oneShots = 0;
  for (int ch = SdlAudioDevice::kSourceChannels; ch < Mix_AllocateChannels(-1); ++ch) oneShots += Mix_Playing(ch);
  EXPECT_EQ(oneShots, 1);
}

TEST_F(SdlAudioTest, AClipThatCannotBeDecodedPlaysSilentlyAndIsReportedOnce) {
  AudioSource* s = Source(Clip("broken.wav", 0.5f));
  s->Play();
  Sync();
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(s->channel, -1);
  Sync(0.6f);
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  Sync();
  Audio::Device().PlayOneShot(*s->clip, 1.f);
  EXPECT_EQ(CountLogged("cannot be decoded"), 1);
}

TEST_F(SdlAudioTest, ClipsOutliveTheMixerAndAreDecodedAgainByTheNextOne) {
  auto clip = Clip("tone.wav");
  AudioSource* s = Source(clip);
  s->Play();
  Sync();
  ASSERT_TRUE(clip->backendData);
  Audio::SetDevice(nullptr);  // closes the mixer while the clip is still cached
  OpenDevice();
  s->Play();
  Sync();
  ASSERT_GE(s->channel, 0);
  EXPECT_TRUE(Mix_Playing(s->channel));
  Audio::SetDevice(nullptr);
  s->clip.reset();
  clip.reset();  // its chunk went with the mixer: nothing to free twice
}

// A rendered score reaches the mixer as samples: converted to the mixer's format (22050 Hz mono to
// 44100 Hz stereo here, twice the frames and two channels), and it loops on its channel.
TEST_F(SdlAudioTest, RenderedSamplesPlayConvertedToTheMixersFormat) {
  auto clip = Clip("notes");
  clip->file.clear();
  std::vector<std::int16_t> pcm(11025);  // short enough to be converted in the frame it plays
  for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<std::int16_t>((i % 50) * 400 - 10000);
  clip->pcm = std::make_shared<const std::vector<std::int16_t>>(std::move(pcm));
  clip->sampleRate = 22050;
  clip->channels = 1;
  clip->length = 0.5f;
  AudioSource* s = Source(clip);
  s->loop = true;
  s->Play();
  Sync();
  ASSERT_GE(s->channel, 0);
  EXPECT_TRUE(Mix_Playing(s->channel));
  Mix_Chunk* chunk = Mix_GetChunk(s->channel);
  ASSERT_NE(chunk, nullptr);
  int rate = 0, channels = 0;
  Uint16 format = 0;
  ASSERT_NE(Mix_QuerySpec(&rate, &format, &channels), 0);
  const double frames = static_cast<double>(chunk->alen) / (SDL_AUDIO_BITSIZE(format) / 8) / channels;
  EXPECT_NEAR(frames, 11025.0 * rate / 22050, 64.0);
  Sync(2.5f);
  EXPECT_TRUE(s->isPlaying()) << "a looping clip plays past its length";
  EXPECT_EQ(CountLogged("cannot be decoded"), 0);
}

// A minute of rendered music is converted over several frames, never in one: the voice starts
// once the whole clip is in the mixer's format, a few frames after Play, as soon at 30 and 120 Hz
// as at 60 (a frame's share follows its length).
TEST_F(SdlAudioTest, LongRenderedMusicIsConvertedASliceAFrameAndThenPlays) {
  for (const int hz : {60, 30, 120}) {
    SCOPED_TRACE(std::to_string(hz) + " Hz");
    ResetAllGlobalState();
    Audio::SetDevice(nullptr);
    OpenDevice();
    ConvertsLongMusicAt(1.f / static_cast<float>(hz));
  }
}

void SdlAudioTest::ConvertsLongMusicAt(float dt) {
  auto clip = Clip("music");
  clip->file.clear();
  clip->pcm = std::make_shared<const std::vector<std::int16_t>>(22050 * 60, std::int16_t{1000});
  clip->sampleRate = 22050;
  clip->channels = 1;
  clip->length = 60.f;
  AudioSource* s = Source(clip);
  s->loop = true;
  s->Play();
  int rate = 0, channels = 0;
  Uint16 format = 0;
  ASSERT_NE(Mix_QuerySpec(&rate, &format, &channels), 0);
  const auto frames = static_cast<std::size_t>(60) * static_cast<std::size_t>(rate);
  const std::size_t perFrame = SdlAudioDevice::ConvertFramesFor(dt);
  EXPECT_NEAR(static_cast<double>(perFrame), static_cast<double>(SdlAudioDevice::kConvertFramesPerSync) * dt * 60.0,
              1.0);
  const auto syncs = static_cast<int>((frames + perFrame - 1) / perFrame);
  ASSERT_GT(syncs, 2);
  for (int i = 1; i < syncs; ++i) {
    Sync(dt);
    ASSERT_LT(s->channel, 0) << "still converting after " << i << " frames";
  }
  Sync(dt);
  ASSERT_GE(s->channel, 0) << "plays once converted";
  Mix_Chunk* chunk = Mix_GetChunk(s->channel);
  ASSERT_NE(chunk, nullptr);
  EXPECT_EQ(chunk->alen, frames * static_cast<std::size_t>(channels) * 2);
  EXPECT_TRUE(s->isPlaying());
}

// Sound files the game loads (an enemy's, a gun's) are decoded ahead, one a frame in the order they
// were loaded, so the frame that first plays one (an enemy appearing, a shot) does not decode it;
// a clip nothing holds any more is skipped.
TEST_F(SdlAudioTest, LoadedSoundFilesAreDecodedAheadOneAFrame) {
  std::filesystem::create_directories(dir_ / "AudioClips");
  for (const char* name : {"a.wav", "b.wav", "c.wav"})
    std::filesystem::copy_file(dir_ / "tone.wav", dir_ / "AudioClips" / name);
  Resources::SetRoot(dir_);
  auto a = Resources::LoadAudioClip("AudioClips/a");
  Resources::LoadAudioClip("AudioClips/b");
  Resources::Unload("AudioClips/b");  // let go before its turn
  auto c = Resources::LoadAudioClip("AudioClips/c");
  ASSERT_TRUE(a && c);
  EXPECT_FALSE(a->backendData) << "decoded in the frame that loaded it";
  Engine::Step(1.0 / 60.0);
  EXPECT_TRUE(a->backendData);
  EXPECT_FALSE(c->backendData) << "two decoded in one frame";
  Engine::Step(1.0 / 60.0);
  EXPECT_TRUE(c->backendData);
  const void* decoded = a->backendData.get();
  AudioSource* s = Source(a);
  s->Play();
  Sync();
  ASSERT_GE(s->channel, 0);
  EXPECT_NE(Mix_GetChunk(s->channel), nullptr);
  EXPECT_EQ(a->backendData.get(), decoded) << "decoded again to play";
  EXPECT_EQ(CountLogged("cannot be decoded"), 0);
}

// On the web the sound device opens at the player's first touch, after the game has loaded sounds:
// it is told of them then. A very short one (a button's click) is made ready at once, so the press
// that first plays it does no work for it; a longer one waits for a frame's decode-ahead.
TEST_F(SdlAudioTest, SoundsLoadedBeforeTheDeviceOpensAreMadeReadyForIt) {
  Audio::SetDevice(nullptr);
  std::filesystem::create_directories(dir_ / "AudioClips");
  WriteSilentWav(dir_ / "AudioClips" / "click.wav", 0.05);
  std::filesystem::copy_file(dir_ / "tone.wav", dir_ / "AudioClips" / "long.wav");
  Resources::SetRoot(dir_);
  auto click = Resources::LoadAudioClip("AudioClips/click");
  auto long_ = Resources::LoadAudioClip("AudioClips/long");
  ASSERT_TRUE(click && long_);
  OpenDevice();
  ASSERT_TRUE(click->backendData) << "the short sound was not made ready when the device opened";
  EXPECT_FALSE(long_->backendData) << "the long sound was decoded in the frame the device opened";
  EXPECT_FALSE(Audio::Device().busy()) << "the short sound is converted whole";
  Engine::Step(1.0 / 60.0);
  EXPECT_TRUE(long_->backendData) << "the long sound is decoded ahead in a later frame";
  EXPECT_EQ(CountLogged("cannot be decoded"), 0);
}

// A sound file (the shipped kinds: a mono WAV and a mono OGG) is decoded ahead and converted to
// the mixer's format a slice a frame; played before that is done, it is finished at once and
// plays whole, in full length.
TEST_F(SdlAudioTest, SoundFilesAreConvertedOverFramesAndPlayWholeWhenPlayedEarlier) {
  std::filesystem::create_directories(dir_ / "AudioClips");
  std::filesystem::copy_file(dir_ / "tone.wav", dir_ / "AudioClips" / "long.wav");
  const std::filesystem::path ogg =
      std::filesystem::path(TB_SOURCE_DIR) / "assets/AudioClips/Quillmark/Enemies/Display/beep.ogg";
  std::filesystem::copy_file(ogg, dir_ / "AudioClips" / "beep.ogg");
  Resources::SetRoot(dir_);
  int rate = 0, channels = 0;
  Uint16 format = 0;
  ASSERT_NE(Mix_QuerySpec(&rate, &format, &channels), 0);
  struct Case {
    const char* path;
    double seconds;
  };
  for (const Case c : {Case{"AudioClips/long", 5.0}, Case{"AudioClips/beep", 2.6}}) {
    SCOPED_TRACE(c.path);
    auto clip = Resources::LoadAudioClip(c.path);
    ASSERT_TRUE(clip);
    Engine::Step(1.0 / 60.0);  // decoded ahead; the conversion has begun
    ASSERT_TRUE(clip->backendData);
    const auto frames = static_cast<std::size_t>(c.seconds * rate);
    if (frames > SdlAudioDevice::kConvertFramesPerSync) {
      EXPECT_TRUE(Audio::Device().busy()) << "converted whole in the frame that decoded it";
    }
    Mix_HaltChannel(-1);
    Audio::Device().PlayOneShot(*clip, 1.f);
    Mix_Chunk* played = nullptr;
    for (int ch = SdlAudioDevice::kSourceChannels; ch < Mix_AllocateChannels(-1); ++ch)
      if (Mix_Playing(ch)) played = Mix_GetChunk(ch);
    ASSERT_NE(played, nullptr) << "a one-shot asked for while converting plays at once";
    const double got = static_cast<double>(played->alen) / (static_cast<double>(channels) * 2);
    EXPECT_NEAR(got, static_cast<double>(frames), 0.02 * rate);
  }
  EXPECT_EQ(CountLogged("cannot be decoded"), 0);
}

TEST_F(SdlAudioTest, NoDeviceLeavesTheNullDeviceWithOneWarning) {
  Audio::SetDevice(nullptr);
  SDL_Quit();
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  Log::ClearCaptured();
  EXPECT_EQ(SdlAudioDevice::Open(), nullptr);
  EXPECT_EQ(Log::CountAtLeast(LogLevel::Warning), 1);
  EXPECT_EQ(CountLogged("the game runs silent"), 1);
}

// Every shipped effect keeps headroom between its samples (its true peak is at most -1 dBTP), so
// when SDL converts it to the device's rate no sample comes near full scale, where it would clip.
TEST(SdlShippedClipsTest, NoClipNearsFullScaleAtTheDeviceRate) {
  ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
  const std::filesystem::path root = std::filesystem::path(TB_SOURCE_DIR) / "assets" / "AudioClips";
  const int ceiling = static_cast<int>(32767 * std::pow(10.0, -0.5 / 20));  // -0.5 dBFS
  int clips = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".wav") continue;
    SDL_AudioSpec spec{};
    Uint8* wav = nullptr;
    Uint32 len = 0;
    ASSERT_NE(SDL_LoadWAV(entry.path().c_str(), &spec, &wav, &len), nullptr) << entry.path();
    ++clips;
    for (const int rate : {44100, 48000}) {
      SDL_AudioCVT cvt{};
      ASSERT_GE(SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 2, rate), 0);
      std::vector<Uint8> buffer(static_cast<std::size_t>(len) * static_cast<std::size_t>(std::max(1, cvt.len_mult)));
      std::copy(wav, wav + len, buffer.begin());
      cvt.buf = buffer.data();
      cvt.len = static_cast<int>(len);
      ASSERT_EQ(SDL_ConvertAudio(&cvt), 0) << SDL_GetError();
      int top = 0;
      const auto* samples = reinterpret_cast<const Sint16*>(buffer.data());
      for (int k = 0; k < cvt.len_cvt / 2; ++k) top = std::max(top, std::abs(static_cast<int>(samples[k])));
      EXPECT_LE(top, ceiling) << entry.path().filename() << " at " << rate << " Hz";
    }
    SDL_FreeWAV(wav);
  }
  EXPECT_GT(clips, 0);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace
}  // namespace tb
#endif  // TARROWBY_HAS_SDL

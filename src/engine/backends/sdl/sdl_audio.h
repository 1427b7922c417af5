// The sound device on SDL2_mixer: every frame it makes the mixer's channels follow the live
// AudioSources (start on a new Play, pause, resume, stop, volume, loop) and ends a source whose
// non-looping clip has finished. Open returns null (after one warning) when no audio device
// opens; the engine's null device then keeps the sources' state and the game runs silent.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_source.h"

struct Mix_Chunk;

namespace tb {

class SdlAudioDevice : public IAudioDevice {
 public:
  // Channels 0..kSourceChannels-1 belong to sources (assigned here, so a channel that has just
  // finished is never taken by someone else before we see it); the rest play one-shots.
  static constexpr int kSourceChannels = 24;
  static constexpr int kOneShotChannels = 16;
  // Output frames of rendered music converted to the mixer's format per 60 Hz frame: a minute-long
  // loop is ready in about eighty frames, and no frame converts more than three quarters of a
  // second of it (3 to 4 ms of a frame's main-thread time in a browser on a CPU four times slower).
  static constexpr std::size_t kConvertFramesPerSync = 1u << 15;
  // A frame's share, in proportion to its length (a quarter to twice the above): music is ready as
  // soon at 30 or 120 Hz, and a 120 Hz frame does half a 60 Hz frame's work.
  static std::size_t ConvertFramesFor(float dt);
  // A sound file this short is decoded and converted as soon as it is prepared (see Prepare).
  static constexpr float kReadyAtOnceSeconds = 0.25f;

  // Opens the default audio device (SDL_AUDIODRIVER is respected). Null when none opens.
  static std::unique_ptr<SdlAudioDevice> Open();
  ~SdlAudioDevice() override;

  void Sync(float dt) override;
  void OnSourceDestroyed(AudioSource& s) override;
  bool busy() const override { return !converting_.empty(); }  // rendered music being converted
  void PlayOneShot(const AudioClip& clip, float volume) override;
  // Sound files loaded are decoded one a frame, in the order they were loaded, before they play.
  void Prepare(const std::shared_ptr<AudioClip>& clip) override;
  void DecodeAhead() override;

  // Mixer volume 0..128 of a source volume (0..1), silent when muted.
  static int MixVolume(float volume, bool mute);

  struct ChunkHolder;  // what AudioClip::backendData holds for this device

 private:
  SdlAudioDevice() = default;
  // The clip's chunk, decoding it first; null while it is being converted, unless it is a sound
  // file's and `needNow` (it is about to play), which finishes the conversion at once.
  Mix_Chunk* Chunk(const AudioClip& clip, bool needNow = true);
  // A chunk of rendered mono 16-bit samples converted to the mixer's format into `out`.
  static Mix_Chunk* FromSamples(const std::vector<std::int16_t>& pcm, int rate, std::vector<unsigned char>& out);
  // Converts the next slice of rendered clips waiting for the mixer's format.
  void ConvertSlices();
  // Converts up to `maxFrames` more of a clip (all that is left, to finish it); the frames done.
  static std::size_t ConvertSome(ChunkHolder& h, std::size_t maxFrames);
  static void FinishConverting(ChunkHolder& h);
  static bool Converting(const AudioClip& clip);
  int FreeSourceChannel() const;
  void Release(int channel);

  // The source that owns each source channel; compared only, never read after it is gone.
  AudioSource* owner_[kSourceChannels]{};
  // Play serial of each source when we last started it.
  std::unordered_map<const AudioSource*, std::uint32_t> started_;
  // Every decoded chunk, freed when the device closes (clips can outlive the mixer).
  std::vector<std::weak_ptr<ChunkHolder>> chunks_;
  std::vector<std::weak_ptr<ChunkHolder>> converting_;  // in the order they were asked for
  std::size_t convertBudget_ = kConvertFramesPerSync;   // frames left to convert in this Sync
  std::vector<std::weak_ptr<AudioClip>> prepared_;      // to decode ahead, oldest first
  std::set<std::string> failedClips_;
  bool warnedNoChannel_ = false;
};

}  // namespace tb

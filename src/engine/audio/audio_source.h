// A playing voice on a scene object: clip, loop flag, volume, play / pause / resume / stop.
// The audio device (SDL2_mixer, or the null device headless) follows the sources' state each
// frame; the null device still advances play positions, so tests see what plays and what ended.
#pragma once

#include <memory>

#include "engine/resources/resources.h"
#include "engine/scene/component.h"
#include "engine/scene/registered.h"

namespace tb {

class AudioSource : public Component, public Registered<AudioSource> {
 public:
  std::shared_ptr<AudioClip> clip;
  bool loop = false;
  float volume = 1.f;  // 0..1
  bool mute = false;

  void Play();
  void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1.f);
  void Pause();
  void UnPause();
  void Stop();
  bool isPlaying() const { return playing_ && !paused_; }
  bool isPaused() const { return playing_ && paused_; }
  float time() const { return time_; }  // seconds into the clip

  void OnDestroy() override;

  // Device side.
  int channel = -1;                // backend voice, -1 when none
  std::uint32_t playSerial = 0;    // bumps on every Play, so the device restarts the voice
  void AdvanceSilently(float dt);  // null device: move the play position, end non-looping clips

 private:
  bool playing_ = false;
  bool paused_ = false;
  float time_ = 0;
};

class IAudioDevice {
 public:
  virtual ~IAudioDevice() = default;
  virtual void Sync(float dt) = 0;  // once per frame after the game's steps
  virtual void OnSourceDestroyed(AudioSource& s) = 0;
  virtual void PlayOneShot(const AudioClip& clip, float volume) = 0;
  // True while the device still has work to do over the coming frames (sound being converted for it).
  virtual bool busy() const { return false; }
  // A sound file the game has loaded and will play: a device that decodes clips may decode it
  // ahead (DecodeAhead), so the frame that first plays it does not wait for it.
  virtual void Prepare(const std::shared_ptr<AudioClip>& /*clip*/) {}
  // Once in a frame that has room for it (not one that built a scene): decodes one prepared clip.
  virtual void DecodeAhead() {}
};

class Audio {
 public:
  static IAudioDevice& Device();
  static void SetDevice(std::unique_ptr<IAudioDevice> device);
  static void Reset();
};

}  // namespace tb

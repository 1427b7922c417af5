// One cache of loaded assets keyed by resource path: a slash-separated path below the asset root
// (`assets/`), without extension. A missing resource loads as absent (nullptr / nullopt) and is
// logged once. Absolute paths and paths with `..` are refused, so content cannot read outside the root.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math.h"

namespace tb {

// A picture's decoded pixels in one block, which can take over a block the decoder allocated
// (no copy of a full-screen picture's 8 MB). Copies copy the pixels.
class PixelBuffer {
 public:
  PixelBuffer() = default;
  PixelBuffer(const PixelBuffer& o) { *this = o; }
  PixelBuffer(PixelBuffer&& o) noexcept : px_(std::move(o.px_)), size_(std::exchange(o.size_, 0)) {}
  PixelBuffer& operator=(const PixelBuffer& o);
  PixelBuffer& operator=(PixelBuffer&& o) noexcept {
    px_ = std::move(o.px_);
    size_ = std::exchange(o.size_, 0);
    return *this;
  }
  // Takes `block` (allocated with malloc) of `bytes` bytes; freed with free.
  void Adopt(unsigned char* block, std::size_t bytes);
  void resize(std::size_t bytes);  // zero-filled; what was held is dropped
  void clear() {
    px_.reset();
    size_ = 0;
  }
  unsigned char* data() { return px_.get(); }
  const unsigned char* data() const { return px_.get(); }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return size_; }
  bool empty() const { return size_ == 0; }
  unsigned char& operator[](std::size_t i) { return px_[i]; }
  const unsigned char& operator[](std::size_t i) const { return px_[i]; }

 private:
  struct Free {
    void operator()(unsigned char* p) const;
  };
  std::unique_ptr<unsigned char[], Free> px_;
  std::size_t size_ = 0;
};

// A decoded picture. 100 pixels per world unit; pivot at the centre. `rgba` is empty when the
// sprite was loaded while pixel decoding was off (Resources::SetDecodePixels), and once a backend
// has uploaded a sprite read from a file to a texture: the backend frees the decoded pixels then
// and decodes them again from `file` (Resources::DecodeAgain) when it must upload them anew.
struct Sprite {
  std::string path;
  std::filesystem::path file;  // the PNG it was read from; empty for a picture made in memory
  int width = 0;               // pixels
  int height = 0;              // pixels
  PixelBuffer rgba;            // width * height * 4, straight alpha, top row first
  float pixelsPerUnit = 100.f;
  Vec2 size() const {
    return {static_cast<float>(width) / pixelsPerUnit, static_cast<float>(height) / pixelsPerUnit};
  }  // world units
  Vec2 extents() const { return size() * 0.5f; }
  // Backend-owned texture, created on first draw.
  std::shared_ptr<void> texture;
};

struct AudioClip {
  std::string path;
  std::filesystem::path file;
  float length = 0.f;  // seconds
  int sampleRate = 0;
  int channels = 0;
  // A score's rendered loop (mono, `sampleRate`) when scores are rendered; null for a file the
  // audio backend decodes itself (WAV, OGG).
  std::shared_ptr<const std::vector<std::int16_t>> pcm;
  std::shared_ptr<void> backendData;  // decoded by the audio backend on first play
};

// A frame animation: a JSON file {"frames":["Sprites/...", ...], "fps": 12, "loop": true}.
struct SpriteAnimation {
  std::string path;
  std::vector<std::shared_ptr<Sprite>> frames;
  float fps = 12.f;
  bool loop = true;
  float length() const { return fps > 0 ? static_cast<float>(frames.size()) / fps : 0.f; }
};

// A material: a JSON file {"color":[r,g,b,a]} with components 0..1.
struct Material {
  std::string path;
  Rgba color;
};

// A video clip: a JSON file {"frames":"Sprites/.../folder","fps":N} naming a folder of frame sprites.
struct VideoClip {
  std::string path;
  std::vector<std::shared_ptr<Sprite>> frames;
  float fps = 10.f;
};

// Largest file the cache reads (pictures, sounds). Text and JSON content is held to far less
// (kMaxContentFileBytes, kScoreMaxFileBytes): parsing it costs many times its size.
inline constexpr std::size_t kMaxResourceFileBytes = 256u << 20;

class Resources {
 public:
  static void SetRoot(std::filesystem::path root);
  static const std::filesystem::path& root();

  // Off for runs that draw nothing (headless play, balance runs): a sprite is then read for its size
  // only, from the PNG header, and its `rgba` stays empty. On by default and after a reset. Sprites
  // already cached keep what they were loaded with.
  static void SetDecodePixels(bool decode);
  static bool decodePixels();

  // Told of every picture decoded, once it is in the cache: a backend that draws uploads it ahead
  // of its first draw. A reset leaves it as it is; null for none.
  static void SetPictureDecodedHook(std::function<void(const std::shared_ptr<Sprite>&)> hook);
  // Told of every sound file loaded (not a score), once it is in the cache, and when set of those
  // loaded already: the sound device decodes them ahead (Audio::SetDevice sets this). A reset
  // leaves it as it is; null for none.
  static void SetSoundLoadedHook(std::function<void(const std::shared_ptr<AudioClip>&)> hook);

  // On for runs that play sound (the SDL backend turns it on): a music score (`.score`, notes
  // instead of samples) is then rendered before its clip is handed out, a slice each frame in
  // ProcessAsyncLoads; meanwhile LoadAudioClip gives null and IsArriving says yes, as for a file on
  // its way. Off (the default, and after a reset) a score loads at once as a clip with its length
  // and no samples.
  static void SetRenderScores(bool render);

  // While set, ResetAllGlobalState keeps the cached assets (and which ones were reported missing), so a
  // tool that plays many fresh runs in one process reads and decodes each file once. The assets are
  // read-only to their users, so a kept cache gives every run what a fresh load would. Off by default;
  // a reset leaves the flag as it is.
  static void SetKeepAcrossResets(bool keep);

  // True when `path` is a resource path the cache may read (relative, no "..", not empty).
  static bool IsSafePath(std::string_view path);

  static std::optional<std::string> LoadText(const std::string& path);
  static std::shared_ptr<Sprite> LoadSprite(const std::string& path);
  // Fills the `rgba` of a sprite read from a file (its `file`) again, after a backend freed it. False
  // with the reason in `why` when the file cannot be read or is no longer a picture of the sprite's size.
  static bool DecodeAgain(Sprite& sprite, std::string& why);
  // All sprites directly inside the folder `path`, sorted by file name.
  static std::vector<std::shared_ptr<Sprite>> LoadAllSprites(const std::string& path);
  static std::shared_ptr<AudioClip> LoadAudioClip(const std::string& path);
  static std::shared_ptr<SpriteAnimation> LoadAnimation(const std::string& path);
  static std::shared_ptr<Material> LoadMaterial(const std::string& path);
  static std::shared_ptr<VideoClip> LoadVideoClip(const std::string& path);

  // Warm-up: queue a load to happen on a later frame; isDone tells when it is in the cache. A
  // resource still on its way (IsArriving) waits in the queue until it is in.
  struct AsyncRequest {
    std::string path;
    bool isDone = false;
    // What the load gave (sprite, animation or clip; null for text or nothing), kept as long as the
    // request is: a screen warming up the next one's pictures keeps them past UnloadUnusedAssets.
    std::shared_ptr<void> asset;
  };
  static std::shared_ptr<AsyncRequest> LoadAsync(const std::string& path);
  // LoadAsync for a picture the game will show; null, and nothing logged, when there is no such
  // picture and none on its way (the screen that shows it reports that).
  static std::shared_ptr<AsyncRequest> LoadSpriteAsync(const std::string& path);
  // LoadAsync for every picture below `folder` (subfolders too), in path order; none when the
  // folder is not there (yet).
  static std::vector<std::shared_ptr<AsyncRequest>> LoadFolderAsync(const std::string& folder);
  // Engine: renders a slice of the music scores asked for and, with `warmUps`, completes loads
  // requested in earlier frames within the frame's warm-up budget.
  static void ProcessAsyncLoads(bool warmUps = true);
  // True while warm-up loads or music rendered from its score are still to be done on later frames.
  static bool loadsPending();

  // Drops one cached asset, or every asset nobody holds any more.
  static void Unload(const std::string& path);
  static void UnloadUnusedAssets();
  static std::size_t cachedCount();
  // Picture files read since the run started (a cached picture is not read again): a screen whose
  // pictures were warmed up reads none when it is built.
  static std::size_t picturesRead();

  // Content that arrives after start (the web page downloads it in packages): the gate says whether
  // a package ("common", "intro", "scene:<scene id>") is in, and may fetch it sooner when it is not.
  // Without a gate everything is in.
  static void SetPackageGate(std::function<bool(const std::string& package)> gate);
  static bool PackageReady(const std::string& package);
  // Content the game does not wait for (large effect pictures) may still be on its way when it is
  // first drawn: the check says whether a resource path is in a package not yet in (and may fetch
  // it sooner). Such a resource loads as absent without a warning, and an animation with a frame
  // on its way is not kept, so the next load finds it complete.
  static void SetArrivingCheck(std::function<bool(const std::string& path)> check);
  // Whether a resource path is in such a package still on its way (a caller may ask again later).
  static bool IsArriving(const std::string& path);
  // The same two questions asked quietly, for warm-ups that take content only as it comes: nothing
  // is fetched sooner and the page does not show that the game waits. Without them the gate and
  // the check above answer. `allIn` says whether every package is in (without it: yes).
  static void SetQuietChecks(std::function<bool(const std::string& package)> packageIn,
                             std::function<bool(const std::string& path)> arriving,
                             std::function<bool()> allIn = nullptr);
  static bool PackageIn(const std::string& package);
  // Whether all of the game's content is in (a check that a file exists means something only then).
  static bool AllContentIn();

  // Finds the file of a resource path with one of the extensions; empty when none exists.
  static std::filesystem::path FindFile(const std::string& path, std::initializer_list<const char*> exts);
};

}  // namespace tb

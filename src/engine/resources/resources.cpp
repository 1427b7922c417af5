#include "engine/resources/resources.h"

#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <map>
#include <new>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "engine/audio/score.h"
#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/core/text.h"
#include "engine/platform/file_read.h"
#include "engine/resources/audio_header.h"

namespace tb {
namespace {

struct Cache {
  std::filesystem::path root = "assets";
  std::map<std::string, std::shared_ptr<void>> entries;  // "kind:path"
  std::set<std::string> reportedMissing;
  std::vector<std::shared_ptr<Resources::AsyncRequest>> async;
  bool decodePixels = true;
  bool keepAcrossResets = false;
  std::function<bool(const std::string&)> packageGate;
  std::function<bool(const std::string&)> arriving;
  std::function<bool(const std::string&)> quietPackageIn;  // null: packageGate answers
  std::function<bool(const std::string&)> quietArriving;   // null: arriving answers
  std::function<bool()> allIn;                             // null: everything is in
  bool frameArriving = false;                              // set by LoadSprite: the last missing sprite is on its way
  bool renderScores = false;
  std::size_t picturesRead = 0;
  std::function<void(const std::shared_ptr<Sprite>&)> pictureDecoded;
  std::function<void(const std::shared_ptr<AudioClip>&)> soundLoaded;
  struct ScoreJob {
    std::shared_ptr<AudioClip> clip;  // cached with its samples once they are rendered
    ScoreRenderer renderer;
    int frames = 0;
    double seconds = 0;  // spent rendering, for the log
  };
  std::vector<std::pair<std::string, std::unique_ptr<ScoreJob>>> scoreJobs;  // by path, in the order asked
  // Rendered loops outlive their clips (a level's music is dropped with the level and asked for
  // again by the next one); a few megabytes each.
  // The clip as rendered (samples, rate, length, file): the next clip of that path is made from it
  // without reading and parsing the score again.
  std::map<std::string, std::shared_ptr<const AudioClip>> rendered;
  // The pictures below a folder, listed once all content is in (the files no longer change then;
  // a listing is many file-system calls, on the web each a call out of the code).
  std::map<std::string, std::vector<std::string>> listings;
  ScoreJob* FindJob(const std::string& path) {
    for (auto& [p, job] : scoreJobs)
      if (p == path) return job.get();
    return nullptr;
  }
};
Cache& C() {
  static Cache c;
  return c;
}

bool Arriving(const std::string& path) { return (C().arriving && C().arriving(path)) || C().FindJob(path) != nullptr; }
// For warm-ups: on its way, asked without hurrying it.
bool ArrivingQuietly(const std::string& path) {
  if (!C().quietArriving) return Arriving(path);
  return C().quietArriving(path) || C().FindJob(path) != nullptr;
}

// A resource path from content, fit for a log line.
std::string Shown(std::string_view path) { return Printable(path, 200); }
// Warm-up loads per frame stop once they have taken this long (at least one picture each frame),
// so a screen asking for many pictures at once does not hold one frame for all of them.
constexpr std::chrono::milliseconds kWarmUpPerFrame{4};

// Decodes a PNG file's bytes to straight RGBA, top row first. False when they are no readable PNG
// (stbi_failure_reason says why).
bool DecodePng(const std::string& bytes, PixelBuffer& rgba, int& w, int& h) {
  int comp = 0;
  unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &w, &h, &comp, 4);
  if (!px) return false;
  // stb_image allocates with malloc (no allocator of its own is set for it).
  rgba.Adopt(px, static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  return true;
}

// The animation, picture or sound already in the cache under a resource path; null when none is.
std::shared_ptr<void> LoadedAsset(const std::string& path) {
  for (const char* kind : {"anim:", "sprite:", "audio:"}) {
    auto it = C().entries.find(kind + path);
    if (it != C().entries.end() && it->second) return it->second;
  }
  return nullptr;
}

void ReportMissing(const std::string& kind, const std::string& path) {
  if (C().reportedMissing.insert(kind + ":" + path).second)
    Log::Warning("resource not found: " + kind + " '" + Shown(path) + "'");
}

// The whole file; false when it cannot be read. A read error is logged rather than giving the part
// read so far, which would pass for the whole resource (a language table missing its later keys).
bool ReadFile(const std::filesystem::path& file, std::string& out, std::size_t maxBytes = kMaxResourceFileBytes) {
  std::string why;
  const FileRead outcome = ReadWholeFile(file, maxBytes, out, why);
  if (outcome != FileRead::kOk) Log::Error("cannot read " + file.string() + ": " + why);
  return outcome == FileRead::kOk;
}

template <class T>
std::shared_ptr<T> Cached(const std::string& key) {
  auto it = C().entries.find(key);
  return it == C().entries.end() ? nullptr : std::static_pointer_cast<T>(it->second);
}

std::optional<nlohmann::json> LoadJson(const std::string& path, const char* kind) {
  if (!Resources::IsSafePath(path)) {
    Log::Error(std::string("refused resource path for ") + kind + ": '" + Shown(path) + "'");
    return std::nullopt;
  }
  auto file = Resources::FindFile(path, {".json"});
  std::string text;
  if (file.empty() || !ReadFile(file, text, kMaxContentFileBytes)) {
    if (file.empty()) ReportMissing(kind, path);  // a file that is there but unfit is logged by ReadFile
    return std::nullopt;
  }
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    Log::Error(std::string(kind) + " '" + Shown(path) + "' is not a JSON object");
    return std::nullopt;
  }
  return j;
}

}  // namespace

void PixelBuffer::Free::operator()(unsigned char* p) const { std::free(p); }

void PixelBuffer::Adopt(unsigned char* block, std::size_t bytes) {
  px_.reset(block);
  size_ = block ? bytes : 0;
}

void PixelBuffer::resize(std::size_t bytes) {
  clear();
  if (bytes == 0) return;
  auto* block = static_cast<unsigned char*>(std::calloc(bytes, 1));
  if (!block) throw std::bad_alloc();
  Adopt(block, bytes);
}

PixelBuffer& PixelBuffer::operator=(const PixelBuffer& o) {
  if (this == &o) return *this;
  resize(o.size_);
  if (o.size_ > 0) std::memcpy(px_.get(), o.px_.get(), o.size_);
  return *this;
}

void Resources::SetRoot(std::filesystem::path root) {
  C().root = std::move(root);
  C().listings.clear();
}
const std::filesystem::path& Resources::root() { return C().root; }

void Resources::SetDecodePixels(bool decode) { C().decodePixels = decode; }
void Resources::SetRenderScores(bool render) { C().renderScores = render; }
void Resources::SetPictureDecodedHook(std::function<void(const std::shared_ptr<Sprite>&)> hook) {
  C().pictureDecoded = std::move(hook);
}
void Resources::SetSoundLoadedHook(std::function<void(const std::shared_ptr<AudioClip>&)> hook) {
  C().soundLoaded = std::move(hook);
  if (!C().soundLoaded) return;
  // A device opened later (on the web, at the player's first touch) hears of the sound files
  // loaded before it.
  for (const auto& [key, entry] : C().entries) {
    if (key.rfind("audio:", 0) != 0 || !entry) continue;
    auto clip = std::static_pointer_cast<AudioClip>(entry);
    if (!clip->pcm && !clip->file.empty()) C().soundLoaded(clip);
  }
}
bool Resources::decodePixels() { return C().decodePixels; }
void Resources::SetKeepAcrossResets(bool keep) { C().keepAcrossResets = keep; }

bool Resources::IsSafePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.front() == '\\') return false;
  if (path.size() >= 2 && path[1] == ':') return false;  // drive letter
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    std::string_view part = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part == "..") return false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return path.find('\0') == std::string_view::npos;
}

void Resources::SetPackageGate(std::function<bool(const std::string& package)> gate) {
  C().packageGate = std::move(gate);
}

bool Resources::PackageReady(const std::string& package) { return !C().packageGate || C().packageGate(package); }

bool Resources::IsArriving(const std::string& path) { return Arriving(path); }

void Resources::SetArrivingCheck(std::function<bool(const std::string& path)> check) {
  C().arriving = std::move(check);
}

void Resources::SetQuietChecks(std::function<bool(const std::string& package)> packageIn,
                               std::function<bool(const std::string& path)> arriving, std::function<bool()> allIn) {
  C().quietPackageIn = std::move(packageIn);
  C().quietArriving = std::move(arriving);
  C().allIn = std::move(allIn);
}

bool Resources::AllContentIn() { return !C().allIn || C().allIn(); }

bool Resources::PackageIn(const std::string& package) {
  return C().quietPackageIn ? C().quietPackageIn(package) : PackageReady(package);
}

std::filesystem::path Resources::FindFile(const std::string& path, std::initializer_list<const char*> exts) {
  if (!IsSafePath(path)) return {};
  std::error_code ec;
  for (const char* ext : exts) {
    std::filesystem::path p = C().root / (path + ext);
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return {};
}

std::optional<std::string> Resources::LoadText(const std::string& path) {
  if (!IsSafePath(path)) {
    Log::Error("refused resource path for text: '" + Shown(path) + "'");
    return std::nullopt;
  }
  const std::string key = "text:" + path;
  if (auto t = Cached<std::string>(key)) return *t;
  auto file = FindFile(path, {".txt", ".json", ".bytes", ".csv", ""});
  std::string text;
  if (file.empty() || !ReadFile(file, text, kMaxContentFileBytes)) {
    if (file.empty()) ReportMissing("text", path);  // a file that is there but unfit is logged by ReadFile
    return std::nullopt;
  }
  C().entries[key] = std::make_shared<std::string>(text);
  return text;
}

std::shared_ptr<Sprite> Resources::LoadSprite(const std::string& path) {
  if (!IsSafePath(path)) {
    Log::Error("refused resource path for sprite: '" + Shown(path) + "'");
    return nullptr;
  }
  const std::string key = "sprite:" + path;
  if (auto s = Cached<Sprite>(key)) return s;
  auto file = FindFile(path, {".png"});
  std::string bytes;
  if (file.empty() || !ReadFile(file, bytes)) {
    if (Arriving(path)) {
      C().frameArriving = true;
      return nullptr;
    }
    ReportMissing("sprite", path);
    return nullptr;
  }
  ++C().picturesRead;
  int w = 0, h = 0, comp = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  auto s = std::make_shared<Sprite>();
  s->path = path;
  s->file = file;
  if (C().decodePixels) {
    if (!DecodePng(bytes, s->rgba, w, h)) {
      Log::Error("sprite '" + Shown(path) + "' is not a readable PNG: " + stbi_failure_reason());
      return nullptr;
    }
  } else if (!stbi_info_from_memory(data, length, &w, &h, &comp)) {
    // Only the header is read: a picture whose data is damaged past it still loads with its size.
    Log::Error("sprite '" + Shown(path) + "' is not a readable PNG: " + stbi_failure_reason());
    return nullptr;
  }
  s->width = w;
  s->height = h;
  C().entries[key] = s;
  if (C().pictureDecoded && !s->rgba.empty()) C().pictureDecoded(s);
  return s;
}

bool Resources::DecodeAgain(Sprite& sprite, std::string& why) {
  std::string bytes;
  std::string readWhy;
  if (sprite.file.empty()) {
    why = "it was not read from a file";
    return false;
  }
  if (ReadWholeFile(sprite.file, kMaxResourceFileBytes, bytes, readWhy) != FileRead::kOk) {
    why = "cannot read " + sprite.file.string() + ": " + readWhy;
    return false;
  }
  PixelBuffer px;
  int w = 0, h = 0;
  if (!DecodePng(bytes, px, w, h)) {
    why = sprite.file.string() + " is not a readable PNG any more: " + stbi_failure_reason();
    return false;
  }
  // Hit boxes and layout were sized from the first decode: a picture changed since is not used.
  if (w != sprite.width || h != sprite.height) {
    why = sprite.file.string() + " is now " + std::to_string(w) + "x" + std::to_string(h) + " pixels, not " +
          std::to_string(sprite.width) + "x" + std::to_string(sprite.height);
    return false;
  }
  sprite.rgba = std::move(px);
  return true;
}

std::vector<std::shared_ptr<Sprite>> Resources::LoadAllSprites(const std::string& path) {
  std::vector<std::shared_ptr<Sprite>> out;
  if (!IsSafePath(path)) {
    Log::Error("refused resource path for sprites: '" + Shown(path) + "'");
    return out;
  }
  std::error_code ec;
  std::filesystem::path dir = C().root / path;
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.is_regular_file() && e.path().extension() == ".png") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  std::string prefix = path;
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  for (auto& n : names)
    if (auto s = LoadSprite(prefix + n)) out.push_back(s);
  if (out.empty()) ReportMissing("sprite folder", path);
  return out;
}

std::shared_ptr<AudioClip> Resources::LoadAudioClip(const std::string& path) {
  if (!IsSafePath(path)) {
    Log::Error("refused resource path for audio clip: '" + Shown(path) + "'");
    return nullptr;
  }
  const std::string key = "audio:" + path;
  if (auto a = Cached<AudioClip>(key)) return a;
  if (C().FindJob(path)) return nullptr;  // still rendering
  if (C().renderScores) {
    if (auto it = C().rendered.find(path); it != C().rendered.end()) {
      auto clip = std::make_shared<AudioClip>(*it->second);
      C().entries[key] = clip;
      return clip;
    }
  }
  auto file = FindFile(path, {".ogg", ".wav", ".score"});
  std::string bytes;
  if (file.empty() ||
      !ReadFile(file, bytes, file.extension() == ".score" ? kScoreMaxFileBytes : kMaxResourceFileBytes)) {
    if (!Arriving(path)) ReportMissing("audio clip", path);
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->path = path;
  clip->file = file;
  if (file.extension() == ".score") {
    std::string error;
    auto score = ParseScore(bytes, error);
    if (!score) {
      if (C().reportedMissing.insert("score:" + path).second)
        Log::Warning("audio clip '" + Shown(path) + "' is not a score the game can play: " + error);
      return nullptr;
    }
    clip->sampleRate = score->rate;
    clip->channels = 1;
    clip->length = static_cast<float>(static_cast<double>(score->samples) / score->rate);
    if (C().renderScores) {
      auto shared = std::make_shared<const Score>(std::move(*score));
      C().scoreJobs.emplace_back(path, std::make_unique<Cache::ScoreJob>(Cache::ScoreJob{clip, ScoreRenderer(shared)}));
      return nullptr;
    }
  } else {
    AudioHeader header;
    const std::string damage = ReadAudioHeader(bytes, header);
    if (!damage.empty() && C().reportedMissing.insert("damaged:" + path).second)
      Log::Warning("audio clip '" + Shown(path) + "' is damaged: " + damage);
    clip->channels = header.channels;
    clip->sampleRate = header.sampleRate;
    clip->length = header.length;
    if (C().soundLoaded) C().soundLoaded(clip);
  }
  C().entries[key] = clip;
  return clip;
}

std::shared_ptr<SpriteAnimation> Resources::LoadAnimation(const std::string& path) {
  const std::string key = "anim:" + path;
  if (auto a = Cached<SpriteAnimation>(key)) return a;
  auto j = LoadJson(path, "animation");
  if (!j) return nullptr;
  auto anim = std::make_shared<SpriteAnimation>();
  anim->path = path;
  if (auto it = j->find("fps"); it != j->end() && it->is_number()) anim->fps = it->get<float>();
  if (auto it = j->find("loop"); it != j->end() && it->is_boolean()) anim->loop = it->get<bool>();
  bool arriving = false;
  if (auto it = j->find("frames"); it != j->end() && it->is_array())
    for (auto& f : *it)
      if (f.is_string()) {
        C().frameArriving = false;
        if (auto s = LoadSprite(f.get<std::string>()))
          anim->frames.push_back(s);
        else
          arriving = arriving || C().frameArriving;
      }
  if (arriving) return nullptr;  // not kept: the next load, once the frames are in, is complete
  if (anim->frames.empty()) Log::Warning("animation '" + Shown(path) + "' has no readable frames");
  C().entries[key] = anim;
  return anim;
}

std::shared_ptr<Material> Resources::LoadMaterial(const std::string& path) {
  const std::string key = "material:" + path;
  if (auto m = Cached<Material>(key)) return m;
  auto j = LoadJson(path, "material");
  if (!j) return nullptr;
  auto m = std::make_shared<Material>();
  m->path = path;
  if (auto it = j->find("color"); it != j->end() && it->is_array() && it->size() >= 3) {
    auto at = [&](std::size_t i, float d) {
      return i < it->size() && (*it)[i].is_number() ? (*it)[i].get<float>() : d;
    };
    m->color = {at(0, 1), at(1, 1), at(2, 1), at(3, 1)};
  }
  C().entries[key] = m;
  return m;
}

std::shared_ptr<VideoClip> Resources::LoadVideoClip(const std::string& path) {
  const std::string key = "video:" + path;
  if (auto v = Cached<VideoClip>(key)) return v;
  auto j = LoadJson(path, "video clip");
  if (!j) return nullptr;
  auto v = std::make_shared<VideoClip>();
  v->path = path;
  if (auto it = j->find("fps"); it != j->end() && it->is_number()) v->fps = it->get<float>();
  if (auto it = j->find("frames"); it != j->end() && it->is_string())
    v->frames = LoadAllSprites(it->get<std::string>());
  C().entries[key] = v;
  return v;
}

namespace {
// Warms up an animation's pictures within the frame's budget (at least one each call): decoding them
// is the slow part of an animation. True once every frame has been tried, or when `path` is no
// animation or one already kept; the animation itself then loads from the kept pictures.
bool WarmUpAnimationFrames(const std::string& path, std::chrono::steady_clock::time_point start) {
  if (Cached<SpriteAnimation>("anim:" + path)) return true;
  auto j = LoadJson(path, "animation");
  if (!j) return true;
  auto frames = j->find("frames");
  if (frames == j->end() || !frames->is_array()) return true;
  bool loadedOne = false;
  for (const auto& f : *frames) {
    if (!f.is_string() || Cached<Sprite>("sprite:" + f.get<std::string>())) continue;
    if (loadedOne && std::chrono::steady_clock::now() - start >= kWarmUpPerFrame) return false;
    Resources::LoadSprite(f.get<std::string>());  // one on its way stays absent: LoadAnimation tries it again
    loadedOne = true;
  }
  return true;
}
}  // namespace

std::shared_ptr<Resources::AsyncRequest> Resources::LoadAsync(const std::string& path) {
  auto r = std::make_shared<AsyncRequest>();
  r->path = path;
  C().async.push_back(r);
  return r;
}

std::shared_ptr<Resources::AsyncRequest> Resources::LoadSpriteAsync(const std::string& path) {
  if (FindFile(path, {".png"}).empty() && !ArrivingQuietly(path)) return nullptr;
  return LoadAsync(path);
}

std::vector<std::shared_ptr<Resources::AsyncRequest>> Resources::LoadFolderAsync(const std::string& folder) {
  std::vector<std::shared_ptr<AsyncRequest>> out;
  if (!IsSafePath(folder)) {
    Log::Error("refused resource path for a warm-up: '" + Shown(folder) + "'");
    return out;
  }
  const bool settled = AllContentIn();
  if (!settled) C().listings.clear();
  auto listed = settled ? C().listings.find(folder) : C().listings.end();
  std::vector<std::string> paths;
  if (listed != C().listings.end()) {
    paths = listed->second;
  } else {
    std::error_code ec;
    const std::filesystem::path root = C().root;
    for (auto it = std::filesystem::recursive_directory_iterator(root / folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file(ec) || it->path().extension() != ".png") continue;
      std::filesystem::path rel = it->path().lexically_relative(root);
      rel.replace_extension();
      paths.push_back(rel.generic_string());
    }
    std::sort(paths.begin(), paths.end());
    if (settled) C().listings[folder] = paths;
  }
  out.reserve(paths.size());
  for (const std::string& p : paths) out.push_back(LoadAsync(p));
  return out;
}

void Resources::ProcessAsyncLoads(bool warmUps) {
  // Scores render in the order they were asked for, within one frame's budget.
  std::int64_t budget = kScoreSliceWork;
  auto& jobs = C().scoreJobs;
  while (budget > 0 && !jobs.empty()) {
    auto it = jobs.begin();
    Cache::ScoreJob& job = *it->second;
    const auto started = std::chrono::steady_clock::now();
    const bool done = job.renderer.Step(budget);
    job.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ++job.frames;
    if (!done) break;
    AudioClip& clip = *job.clip;
    clip.pcm = std::make_shared<const std::vector<std::int16_t>>(job.renderer.TakeSamples());
    auto kept = std::make_shared<AudioClip>();
    kept->path = clip.path;
    kept->file = clip.file;
    kept->sampleRate = clip.sampleRate;
    kept->channels = clip.channels;
    kept->length = clip.length;
    kept->pcm = clip.pcm;
    C().rendered[it->first] = std::move(kept);
    C().entries["audio:" + it->first] = job.clip;
    std::ostringstream line;
    line << std::fixed << std::setprecision(1) << "audio: '" << it->first << "' rendered from its score ("
         << clip.length << " s of music) over " << job.frames << " frames, " << std::setprecision(0)
         << job.seconds * 1000 << " ms";
    Log::Info(line.str());
    jobs.erase(it);
  }
  if (!warmUps) return;
  auto pending = std::move(C().async);
  C().async.clear();
  const auto warmUpStart = std::chrono::steady_clock::now();
  const auto later = [&](std::size_t from) {
    C().async.insert(C().async.end(), pending.begin() + static_cast<std::ptrdiff_t>(from), pending.end());
  };
  for (std::size_t i = 0; i < pending.size(); ++i) {
    if (i > 0 && std::chrono::steady_clock::now() - warmUpStart >= kWarmUpPerFrame) {
      later(i);
      break;
    }
    auto& r = pending[i];
    // Loaded already (asked for by another screen's warm-up, or shown): no file to look for.
    if (std::shared_ptr<void> loaded = LoadedAsset(r->path)) {
      r->asset = std::move(loaded);
      r->isDone = true;
      continue;
    }
    // A warm-up request names a resource of any kind: try the kinds by their files.
    if (!FindFile(r->path, {".json"}).empty()) {
      if (!WarmUpAnimationFrames(r->path, warmUpStart)) {
        later(i);
        break;
      }
      r->asset = LoadAnimation(r->path);
      if (!r->asset) LoadText(r->path);
    } else if (!FindFile(r->path, {".png"}).empty()) {
      r->asset = LoadSprite(r->path);
    } else if (!FindFile(r->path, {".ogg", ".wav", ".score"}).empty()) {
      r->asset = LoadAudioClip(r->path);
    } else if (ArrivingQuietly(r->path)) {
      C().async.push_back(r);  // still downloading: warmed up once it is in
      continue;
    } else {
      ReportMissing("resource", r->path);
    }
    r->isDone = true;
  }
}

void Resources::Unload(const std::string& path) {
  auto& jobs = C().scoreJobs;
  jobs.erase(std::remove_if(jobs.begin(), jobs.end(), [&](const auto& j) { return j.first == path; }), jobs.end());
  auto& e = C().entries;
  for (auto it = e.begin(); it != e.end();) {
    auto colon = it->first.find(':');
    if (it->first.compare(colon + 1, std::string::npos, path) == 0)
      it = e.erase(it);
    else
      ++it;
  }
}

void Resources::UnloadUnusedAssets() {
  auto& e = C().entries;
  for (auto it = e.begin(); it != e.end();) {
    if (it->second.use_count() == 1 && it->first.rfind("text:", 0) != 0)
      it = e.erase(it);
    else
      ++it;
  }
}

bool Resources::loadsPending() { return !C().scoreJobs.empty() || !C().async.empty(); }

std::size_t Resources::cachedCount() { return C().entries.size(); }
std::size_t Resources::picturesRead() { return C().picturesRead; }

static const bool kResourcesReset = RegisterOnce([] {
  if (!C().keepAcrossResets) {
    C().entries.clear();
    C().reportedMissing.clear();
  }
  C().async.clear();
  C().decodePixels = true;
  C().packageGate = nullptr;
  C().arriving = nullptr;
  C().quietPackageIn = nullptr;
  C().quietArriving = nullptr;
  C().allIn = nullptr;
  C().frameArriving = false;
  C().renderScores = false;
  C().picturesRead = 0;
  C().scoreJobs.clear();
  C().rendered.clear();
  C().listings.clear();
});

}  // namespace tb

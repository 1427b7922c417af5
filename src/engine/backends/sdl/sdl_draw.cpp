#include "engine/backends/sdl/sdl_draw.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/log.h"
#include "engine/platform/file_read.h"
#include "engine/resources/resources.h"

namespace tb {
namespace {

constexpr std::size_t kMaxFontBytes = 32u << 20;

Uint8 To8(float f) { return static_cast<Uint8>(std::lround(std::clamp(f, 0.f, 1.f) * 255.f)); }

// Owns a sprite texture for as long as the renderer that made it is alive; after that the
// renderer has already freed it. A big picture's texture may be uploaded a strip of rows at a time
// over several frames; it is drawn only once no rows are left.
struct TextureDeleter {
  std::weak_ptr<int> life;
  int rowsLeft = 0;  // rows still to upload, from the bottom of the part uploaded so far
  void operator()(void* texture) const {
    if (!life.expired()) SDL_DestroyTexture(static_cast<SDL_Texture*>(texture));
  }
};

// Fully transparent pixels take the colour of their visible neighbours, so linear filtering at
// a sprite's edge blends towards the sprite's own colour instead of a dark fringe. Done in place,
// for the rows y0..y1-1: only invisible pixels change, and only from visible ones, so rows may be
// done in any order (a strip at a time) and doing them again changes nothing.
void BleedEdges(Sprite& s, int y0, int y1) {
  PixelBuffer& px = s.rgba;
  const int w = s.width, h = s.height;
  const auto at = [w](int x, int y) {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
  };
  // Per column, whether a pixel in the rows around the current one is visible; a transparent
  // pixel with no visible pixel next to it (most of a sprite's empty space) is passed over.
  std::vector<unsigned char> column(static_cast<std::size_t>(w));
  for (int y = std::max(0, y0); y < std::min(h, y1); ++y) {
    const int above = std::max(0, y - 1), below = std::min(h - 1, y + 1);
    for (int x = 0; x < w; ++x)
      column[static_cast<std::size_t>(x)] =
          (px[at(x, above) + 3] | px[at(x, y) + 3] | px[at(x, below) + 3]) != 0 ? 1 : 0;
    for (int x = 0; x < w; ++x) {
      const std::size_t i = at(x, y);
      if (px[i + 3] != 0) continue;
      const auto cx = static_cast<std::size_t>(x);
      const bool near = column[cx] != 0 || (x > 0 && column[cx - 1] != 0) || (x + 1 < w && column[cx + 1] != 0);
      if (!near) continue;
      int r = 0, g = 0, b = 0, n = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          const std::size_t j = at(nx, ny);
          if (px[j + 3] == 0) continue;
          r += px[j];
          g += px[j + 1];
          b += px[j + 2];
          ++n;
        }
      }
      if (n > 0) {
        px[i] = static_cast<unsigned char>(r / n);
        px[i + 1] = static_cast<unsigned char>(g / n);
        px[i + 2] = static_cast<unsigned char>(b / n);
      }
    }
  }
}

bool HasPixels(const Sprite& s) {
  return s.rgba.size() >= static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height) * 4;
}

// The sprite's texture while it is uploaded a strip at a time by the renderer whose life this is,
// with the pixels still there to go on with; null otherwise.
TextureDeleter* UploadUnderway(const Sprite& s, const std::shared_ptr<int>& life) {
  auto* part = std::get_deleter<TextureDeleter>(s.texture);
  return part && part->life.lock() == life && part->rowsLeft > 0 && HasPixels(s) ? part : nullptr;
}

void LogOnce(const std::string& key, const std::string& message) {
  static std::set<std::string> logged;
  if (logged.insert(key).second) Log::Warning(message);
}

}  // namespace

FrameView FrameView::Current() {
  return {Screen::width(), Screen::height(), Camera::orthographicSize(), Camera::position(), Camera::backgroundColor()};
}

WorldToPixels::WorldToPixels(const FrameView& v)
    : pixelsPerUnit(static_cast<float>(v.height) / (2.f * v.orthographicSize)), view_(v) {}

SDL_FPoint WorldToPixels::operator()(Vec3 world) const {
  const float w = static_cast<float>(view_.width), h = static_cast<float>(view_.height);
  // Same mapping as Camera::WorldToScreenPoint, then y flipped for SDL.
  return {w * 0.5f + (world.x - view_.cameraPosition.x) * pixelsPerUnit,
          h * 0.5f - (world.y - view_.cameraPosition.y) * pixelsPerUnit};
}

void SdlDrawer::DestroyText(TextEntry& e) {
  if (e.texture) SDL_DestroyTexture(e.texture);
  if (e.rim) SDL_DestroyTexture(e.rim);
  e.texture = e.rim = nullptr;
}

SdlDrawer::SdlDrawer(SDL_Renderer* renderer, std::string fontFile)
    : renderer_(renderer), fontFile_(std::move(fontFile)) {}

SdlDrawer::~SdlDrawer() {
  for (auto& [key, entry] : text_) DestroyText(entry);
  for (auto& [key, p] : pending_) DestroyText(p.made);
  for (auto& [key, font] : fonts_) TTF_CloseFont(font);
}

void SdlDrawer::Draw(const std::vector<DrawItem>& items, const FrameView& view) {
  ++frame_;
  const Rgba bg = view.background;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, To8(bg.r), To8(bg.g), To8(bg.b), 255);
  SDL_RenderClear(renderer_);
  // Not in the very first frame, which the player waits for.
  if (frame_ == 2) WarmUpPrograms();
  const WorldToPixels map(view);
  for (const DrawItem& d : items) {
    switch (d.kind) {
      case DrawItem::Kind::Sprite:
        DrawSprite(d, view, map);
        break;
      case DrawItem::Kind::Line:
        DrawLine(d, map);
        break;
      case DrawItem::Kind::UiImage:
        DrawUiImage(d, view);
        break;
      case DrawItem::Kind::UiText:
        DrawUiText(d, view);
        break;
    }
  }
  EvictTexts();
}

SdlDrawer::TextKey SdlDrawer::KeyOf(const DrawItem& d) {
  const int wrap = d.size.x >= 1.f ? static_cast<int>(d.size.x) : 0;
  return TextKey{d.text, std::clamp(d.fontSize, 1, 1000), wrap, std::clamp(d.align, -1, 1),
                 d.bold, std::clamp(d.outline, 0, 64)};
}

bool SdlDrawer::NeedsTexture(const DrawItem& d) const {
  if (d.color.a <= 0.f) return false;  // not drawn
  if (d.kind == DrawItem::Kind::UiText) return !d.text.empty() && !fontFailed_ && !text_.count(KeyOf(d));
  if (d.kind == DrawItem::Kind::Line || !d.sprite || d.sprite->width <= 0 || d.sprite->height <= 0) return false;
  return !OwnTexture(*d.sprite) && !unreadable_.count(d.sprite->path);
}

bool SdlDrawer::PrepareFrame(const std::vector<DrawItem>& items, double budgetMs) {
  const Uint64 start = SDL_GetPerformanceCounter();
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  const auto over = [&] {
    return budgetMs <= 0 || static_cast<double>(SDL_GetPerformanceCounter() - start) * 1000.0 / freq >= budgetMs;
  };
  bool made = budgetMs <= 0;  // with no budget nothing is made, only looked for
  for (const DrawItem& d : items) {
    if (!NeedsTexture(d)) continue;
    if (d.kind == DrawItem::Kind::UiText) {
      for (bool done = false; !done; made = true) {
        if (made && over()) return false;
        done = TextStep(d, true);
      }
    } else {
      // A big picture goes up a strip of rows a step.
      const int rows = std::max(16, kPixelsPerUploadStep / std::max(1, d.sprite->width));
      for (bool done = false; !done; made = true) {
        if (made && over()) return false;
        done = SpriteTexture(*d.sprite, rows) != nullptr || !NeedsTexture(d);
      }
    }
  }
  return true;
}

void SdlDrawer::WarmUpPrograms() {
  if (programsReady_) return;
  programsReady_ = true;
  // Text comes from SDL_ttf in this format; pictures are RGBA32, as the first frame drew already.
  SDL_Texture* tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
  if (tex) {
    const Uint32 clear = 0;
    SDL_UpdateTexture(tex, nullptr, &clear, 4);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(tex, 0);
    const SDL_Rect at{0, 0, 1, 1};
    SDL_RenderCopy(renderer_, tex, nullptr, &at);
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
  const SDL_FRect dot{0.f, 0.f, 1.f, 1.f};
  SDL_RenderFillRectF(renderer_, &dot);
  SDL_RenderFlush(renderer_);  // the programs are made when the drawing is sent, not when it is asked for
  if (tex) SDL_DestroyTexture(tex);
}

SDL_Texture* SdlDrawer::OwnTexture(const Sprite& sprite) const {
  if (!sprite.texture) return nullptr;
  const auto* del = std::get_deleter<TextureDeleter>(sprite.texture);
  return del && del->life.lock() == life_ && del->rowsLeft <= 0 ? static_cast<SDL_Texture*>(sprite.texture.get())
                                                                : nullptr;
}

SDL_Texture* SdlDrawer::SpriteTexture(const Sprite& sprite, int maxRows) {
  if (SDL_Texture* own = OwnTexture(sprite)) return own;
  if (sprite.width <= 0 || sprite.height <= 0) return nullptr;
  // The pixels and the texture slot are the backend's by contract; the sprite itself is never
  // drawn as const data.
  Sprite& s = const_cast<Sprite&>(sprite);
  TextureDeleter* part = UploadUnderway(s, life_);
  if (!part) {
    if (!PixelsToUpload(s)) return nullptr;
    SDL_Texture* tex =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, s.width, s.height);
    if (!tex) {
      LogOnce("tex:" + s.path, "sprite '" + s.path + "' cannot be made a texture: " + SDL_GetError());
      return nullptr;
    }
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    s.texture = std::shared_ptr<void>(tex, TextureDeleter{life_, s.height});
    part = std::get_deleter<TextureDeleter>(s.texture);
  }
  auto* tex = static_cast<SDL_Texture*>(s.texture.get());
  const int from = s.height - part->rowsLeft;
  const int rows = std::min(part->rowsLeft, std::max(1, maxRows));
  BleedEdges(s, from, from + rows);
  const SDL_Rect strip{0, from, s.width, rows};
  SDL_UpdateTexture(tex, &strip, s.rgba.data() + static_cast<std::size_t>(from) * static_cast<std::size_t>(s.width) * 4,
                    s.width * 4);
  part->rowsLeft -= rows;
  if (part->rowsLeft > 0) return nullptr;
  FreeUploadedPixels(s);
  return tex;
}

int SdlDrawer::RowsToUpload(const Sprite& sprite) const {
  if (OwnTexture(sprite) || sprite.width <= 0) return 0;
  const TextureDeleter* part = UploadUnderway(sprite, life_);
  return part ? part->rowsLeft : sprite.height;
}

bool SdlDrawer::PixelsToUpload(Sprite& s) {
  if (HasPixels(s)) return true;
  // Freed after an earlier upload (to a renderer since gone, as when the web page loses its
  // graphics context): decoded again from the picture's file.
  if (s.file.empty() || unreadable_.count(s.path)) return false;
  std::string why;
  if (Resources::DecodeAgain(s, why)) return true;
  unreadable_.insert(s.path);
  Log::Warning("sprite '" + s.path + "' cannot be drawn again: " + why);
  return false;
}

void SdlDrawer::FreeUploadedPixels(Sprite& s) {
  // The texture holds the picture now; the decoded copy would only sit in memory (a 1920x1080
  // picture is 8 MB). A sprite made in memory has no file to decode it from again, so it keeps them.
  if (!s.file.empty()) s.rgba.clear();
}

void SdlDrawer::DrawSprite(const DrawItem& d, const FrameView& view, const WorldToPixels& map) {
  if (!d.sprite || d.color.a <= 0.f) return;
  const SDL_FPoint c = map(d.position);
  const float w = d.size.x * map.pixelsPerUnit, h = d.size.y * map.pixelsPerUnit;
  const float reach = 0.5f * std::sqrt(w * w + h * h);  // any rotation stays inside this radius
  if (c.x + reach < 0 || c.y + reach < 0 || c.x - reach > static_cast<float>(view.width) ||
      c.y - reach > static_cast<float>(view.height))
    return;
  SDL_Texture* tex = SpriteTexture(*d.sprite);
  if (!tex) return;
  SDL_SetTextureColorMod(tex, To8(d.color.r), To8(d.color.g), To8(d.color.b));
  SDL_SetTextureAlphaMod(tex, To8(d.color.a));
  const SDL_FRect dst{c.x - w * 0.5f, c.y - h * 0.5f, w, h};
  const int flip = (d.flipX ? SDL_FLIP_HORIZONTAL : 0) | (d.flipY ? SDL_FLIP_VERTICAL : 0);
  // World rotation is counter-clockwise with y up; SDL turns clockwise with y down.
  SDL_RenderCopyExF(renderer_, tex, nullptr, &dst, -static_cast<double>(d.rotation), nullptr,
                    static_cast<SDL_RendererFlip>(flip));
}

void SdlDrawer::DrawLine(const DrawItem& d, const WorldToPixels& map) {
  if (d.color.a <= 0.f) return;
  const SDL_FPoint a = map(d.position), b = map(d.end);
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  if (len < 1e-3f) return;
  const float half = 0.5f * std::max(1.f, d.width * map.pixelsPerUnit);  // at least one pixel wide
  const float nx = -dy / len * half, ny = dx / len * half;
  const SDL_Color col{To8(d.color.r), To8(d.color.g), To8(d.color.b), To8(d.color.a)};
  const SDL_Vertex v[4] = {{{a.x + nx, a.y + ny}, col, {0, 0}},
                           {{b.x + nx, b.y + ny}, col, {1, 0}},
                           {{b.x - nx, b.y - ny}, col, {1, 1}},
                           {{a.x - nx, a.y - ny}, col, {0, 1}}};
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(renderer_, nullptr, v, 4, idx, 6);
}

void SdlDrawer::DrawUiImage(const DrawItem& d, const FrameView& view) {
  const float fill = std::clamp(d.fill, 0.f, 1.f);
  if (fill <= 0.f || d.color.a <= 0.f) return;
  const float h = static_cast<float>(view.height);
  // Filled from the left: the right part of the rectangle (and of the picture) is cut away.
  const SDL_FRect dst{d.position.x - d.size.x * 0.5f, h - (d.position.y + d.size.y * 0.5f), d.size.x * fill, d.size.y};
  SDL_Texture* tex = d.sprite ? SpriteTexture(*d.sprite) : nullptr;
  if (!tex) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, To8(d.color.r), To8(d.color.g), To8(d.color.b), To8(d.color.a));
    SDL_RenderFillRectF(renderer_, &dst);
    return;
  }
  SDL_SetTextureColorMod(tex, To8(d.color.r), To8(d.color.g), To8(d.color.b));
  SDL_SetTextureAlphaMod(tex, To8(d.color.a));
  const SDL_Rect src{0, 0, std::max(1, static_cast<int>(std::lround(static_cast<float>(d.sprite->width) * fill))),
                     d.sprite->height};
  if (d.rotation != 0.f) {
    // Screen y points down, so a counter-clockwise turn is a negative SDL angle.
    SDL_RenderCopyExF(renderer_, tex, &src, &dst, -d.rotation, nullptr, SDL_FLIP_NONE);
    return;
  }
  SDL_RenderCopyF(renderer_, tex, &src, &dst);
}

TTF_Font* SdlDrawer::Font(int size, bool bold, int outline) {
  const FontKey key{size, bold, outline};
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  if (fontFailed_) return nullptr;
  if (fontFile_.empty()) {
    fontFailed_ = true;
    Log::Warning("text: no font file found; labels are not drawn");
    return nullptr;
  }
  // A window resized many times asks for many sizes; rendered texts do not need their font.
  if (fonts_.size() >= 24) {
    for (auto& [k, f] : fonts_) TTF_CloseFont(f);
    fonts_.clear();
  }
  if (fontBytes_.empty()) {
    std::string why;
    if (ReadWholeFile(fontFile_, kMaxFontBytes, fontBytes_, why) != FileRead::kOk) fontBytes_.clear();
  }
  SDL_RWops* rw =
      fontBytes_.empty() ? nullptr : SDL_RWFromConstMem(fontBytes_.data(), static_cast<int>(fontBytes_.size()));
  TTF_Font* font = rw ? TTF_OpenFontRW(rw, 1, size) : nullptr;
  if (!font) {
    fontFailed_ = true;
    const std::string why = fontBytes_.empty() ? "it cannot be read" : TTF_GetError();
    Log::Warning("text: font '" + fontFile_ + "' cannot be opened (" + why + "); labels are not drawn");
    return nullptr;
  }
  // Unhinted, as phones draw their own text: hinting ran FreeType's auto-hinter over every glyph
  // (and over the whole font for each new size), the larger part of a new text's cost on the web.
  TTF_SetFontHinting(font, TTF_HINTING_NONE);
  if (bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  if (outline > 0) TTF_SetFontOutline(font, outline);
  fonts_[key] = font;
  return font;
}

const SdlDrawer::TextEntry* SdlDrawer::Text(const DrawItem& d) {
  TextKey key = KeyOf(d);
  if (auto it = text_.find(key); it == text_.end()) {
    while (!TextStep(d, false)) {
    }
  }
  auto it = text_.find(key);
  if (it == text_.end()) return nullptr;
  it->second.lastUsed = frame_;
  return &it->second;
}

bool SdlDrawer::TextStep(const DrawItem& d, bool sliced) {
  TextKey key = KeyOf(d);
  if (text_.count(key)) return true;
  PendingText& p = pending_[key];
  p.made.lastUsed = frame_;
  const bool rimNow = p.faceDone;
  const int outline = rimNow ? key.outline : 0;
  const auto finish = [&] {
    if (p.made.texture) text_.emplace(key, p.made);
    pending_.erase(key);
    return true;
  };
  if (sliced && !fonts_.count(FontKey{key.size, key.bold, outline})) {
    // Opening a font at a new size reads its tables: a step of its own.
    if (!Font(key.size, key.bold, outline) && !rimNow) return finish();
    return false;
  }
  TTF_Font* font = Font(key.size, key.bold, outline);
  if (!font) return finish();  // the face without its rim, or nothing at all
  if (p.lines.empty()) {
    // The language tables break lines with "\r\n"; SDL_ttf would break twice.
    p.lines = d.text;
    for (std::size_t at = p.lines.find("\r\n"); at != std::string::npos; at = p.lines.find("\r\n", at))
      p.lines.erase(at, 1);
  }
  const std::string& lines = p.lines;
  if (sliced && p.glyphAt < lines.size()) {
    // Each glyph rendered alone lands in the font's cache, so the whole text's rendering after
    // them only blends.
    std::size_t next = p.glyphAt + 1;
    while (next < lines.size() && (static_cast<unsigned char>(lines[next]) & 0xC0) == 0x80) ++next;
    const std::string glyph = lines.substr(p.glyphAt, next - p.glyphAt);
    p.glyphAt = next;
    if (static_cast<unsigned char>(glyph[0]) > ' ') {
      if (SDL_Surface* one = TTF_RenderUTF8_Blended(font, glyph.c_str(), SDL_Color{255, 255, 255, 255}))
        SDL_FreeSurface(one);
    }
    return false;
  }
  const int wrapAlign = key.align < 0   ? TTF_WRAPPED_ALIGN_LEFT
                        : key.align > 0 ? TTF_WRAPPED_ALIGN_RIGHT
                                        : TTF_WRAPPED_ALIGN_CENTER;
  // Drawn white once; the label colour (alpha too) is applied as a modulation, so a fading or
  // recoloured label reuses its texture.
  TTF_SetFontWrappedAlign(font, wrapAlign);
  SDL_Surface* surf = TTF_RenderUTF8_Blended_Wrapped(font, lines.c_str(), SDL_Color{255, 255, 255, 255},
                                                     static_cast<Uint32>(key.wrap > 0 ? key.wrap + 2 * outline : 0));
  SDL_Texture* tex = surf ? SDL_CreateTextureFromSurface(renderer_, surf) : nullptr;  // none: nothing visible
  if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  const SDL_Point drawn = surf ? SDL_Point{surf->w, surf->h} : SDL_Point{};
  if (surf) SDL_FreeSurface(surf);
  if (rimNow) {
    p.made.rim = tex;
    p.made.rimW = drawn.x;
    p.made.rimH = drawn.y;
    return finish();
  }
  p.made.texture = tex;
  p.made.w = drawn.x;
  p.made.h = drawn.y;
  if (!tex || key.outline <= 0) return finish();
  p.faceDone = true;
  p.glyphAt = 0;
  return false;
}

void SdlDrawer::DrawUiText(const DrawItem& d, const FrameView& view) {
  if (d.text.empty() || d.color.a <= 0.f) return;
  const TextEntry* t = Text(d);
  if (!t) return;
  const float left = d.position.x - d.size.x * 0.5f;
  const float top = static_cast<float>(view.height) - (d.position.y + d.size.y * 0.5f);
  float x = left + (d.size.x - static_cast<float>(t->w)) * 0.5f;
  if (d.align < 0) x = left;
  if (d.align > 0) x = left + d.size.x - static_cast<float>(t->w);
  const float y = top + (d.size.y - static_cast<float>(t->h)) * 0.5f;  // centred, overflowing evenly
  // Whole pixels keep glyphs crisp.
  const SDL_Rect dst{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), t->w, t->h};
  if (t->rim && d.outlineColor.a > 0.f) {
    // The rim is the same text grown by the outline on every side: centred on the glyphs.
    const SDL_Rect rim{dst.x + (t->w - t->rimW) / 2, dst.y + (t->h - t->rimH) / 2, t->rimW, t->rimH};
    SDL_SetTextureColorMod(t->rim, To8(d.outlineColor.r), To8(d.outlineColor.g), To8(d.outlineColor.b));
    SDL_SetTextureAlphaMod(t->rim, To8(d.outlineColor.a * d.color.a));
    SDL_RenderCopy(renderer_, t->rim, nullptr, &rim);
  }
  SDL_SetTextureColorMod(t->texture, To8(d.color.r), To8(d.color.g), To8(d.color.b));
  SDL_SetTextureAlphaMod(t->texture, To8(d.color.a));
  SDL_RenderCopy(renderer_, t->texture, nullptr, &dst);
}

void SdlDrawer::EvictTexts() {
  if (text_.size() <= kMaxCachedTexts && frame_ % 60 != 0) return;
  // Begun for a screen that went before it showed.
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (frame_ - it->second.made.lastUsed > kTextKeepFrames) {
      DestroyText(it->second.made);
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = text_.begin(); it != text_.end();) {
    if (frame_ - it->second.lastUsed > kTextKeepFrames) {
      DestroyText(it->second);
      it = text_.erase(it);
    } else {
      ++it;
    }
  }
  // Still too many (a counter that changes every frame): drop the least recently used.
  while (text_.size() > kMaxCachedTexts) {
    auto oldest = std::min_element(text_.begin(), text_.end(),
                                   [](const auto& a, const auto& b) { return a.second.lastUsed < b.second.lastUsed; });
    DestroyText(oldest->second);
    text_.erase(oldest);
  }
}

}  // namespace tb

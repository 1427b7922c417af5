// Draws the frame's DrawList with an SDL_Renderer: camera clear, world sprites and lines, UI images
// (fill amount) and UI text (SDL2_ttf). Sprite textures are made on first draw and kept in
// Sprite::texture; they are dropped safely when the renderer goes away first. Once a picture read
// from a file is uploaded its decoded pixels are freed; a later drawer (a renderer made again)
// decodes them again from the file.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/render.h"

namespace tb {

// What a frame was drawn with, kept so the same frame can be drawn again for a screenshot.
struct FrameView {
  int width = 1, height = 1;  // screen pixels
  float orthographicSize = 5.f;
  Vec3 cameraPosition{};
  Rgba background{};
  static FrameView Current();
};

// Maps world units to SDL pixels (origin top left, y down) for one frame.
struct WorldToPixels {
  explicit WorldToPixels(const FrameView& v);
  float pixelsPerUnit;
  SDL_FPoint operator()(Vec3 world) const;

 private:
  FrameView view_;
};

class SdlDrawer {
 public:
  // `renderer` must outlive the drawer; `fontFile` may be empty (text is then not drawn, logged once).
  SdlDrawer(SDL_Renderer* renderer, std::string fontFile);
  ~SdlDrawer();
  SdlDrawer(const SdlDrawer&) = delete;
  SdlDrawer& operator=(const SdlDrawer&) = delete;

  void Draw(const std::vector<DrawItem>& items, const FrameView& view);
  // Makes the sprite's texture ahead of its first draw (nothing when it has one), or up to
  // `maxRows` more of its rows; true when it is whole.
  bool Prepare(const Sprite& sprite, int maxRows = INT_MAX) { return SpriteTexture(sprite, maxRows) != nullptr; }
  // The rows of the sprite's picture still to upload before it can be drawn (0 when it can).
  int RowsToUpload(const Sprite& sprite) const;
  // Makes the textures the frame's items will need and lack (pictures, texts), in drawing order,
  // until `budgetMs` have gone by, in small steps (a picture; a font opened, a glyph, a text's
  // face or rim), at least one when the budget is above 0; true when none is left to make.
  bool PrepareFrame(const std::vector<DrawItem>& items, double budgetMs);

  // Text textures in the cache, and how many frames an unused one is kept.
  std::size_t cachedTextCount() const { return text_.size(); }
  static constexpr long kTextKeepFrames = 300;
  static constexpr std::size_t kMaxCachedTexts = 256;
  // What one step of PrepareFrame uploads of a big picture (a quarter of a 1920x1080 one).
  static constexpr int kPixelsPerUploadStep = 1 << 19;

 private:
  struct TextKey {
    std::string text;
    int size;
    int wrap;  // pixels, 0 = only at line breaks
    int align;
    bool bold;
    int outline;  // pixels, 0 = no rim
    bool operator<(const TextKey& o) const {
      return std::tie(size, wrap, align, bold, outline, text) <
             std::tie(o.size, o.wrap, o.align, o.bold, o.outline, o.text);
    }
  };
  struct TextEntry {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    long lastUsed = 0;
    SDL_Texture* rim = nullptr;  // the outline drawn below the glyphs; null without one
    int rimW = 0, rimH = 0;
  };
  // A text being made over frames: its face first, then its rim.
  struct PendingText {
    TextEntry made;
    bool faceDone = false;
    std::string lines;        // the text as rendered (line breaks made single)
    std::size_t glyphAt = 0;  // byte in `lines` of the next glyph to put in the font's cache
  };
  using FontKey = std::tuple<int, bool, int>;  // pixel size, bold, outline

  // The sprite's texture, made (or its upload continued) for up to `maxRows` rows; null while rows
  // are left or when it cannot be made.
  SDL_Texture* SpriteTexture(const Sprite& sprite, int maxRows = INT_MAX);
  // The sprite's decoded pixels, decoded again from its file when an earlier upload freed them;
  // false when there are none to upload.
  bool PixelsToUpload(Sprite& s);
  static void FreeUploadedPixels(Sprite& s);
  void DrawSprite(const DrawItem& d, const FrameView& view, const WorldToPixels& map);
  void DrawLine(const DrawItem& d, const WorldToPixels& map);
  void DrawUiImage(const DrawItem& d, const FrameView& view);
  void DrawUiText(const DrawItem& d, const FrameView& view);
  // Whether drawing the item would make a texture first (a picture not uploaded, a new text).
  bool NeedsTexture(const DrawItem& d) const;
  // The sprite's texture when this drawer's renderer made it; null otherwise.
  SDL_Texture* OwnTexture(const Sprite& sprite) const;
  static TextKey KeyOf(const DrawItem& d);
  // The font at a pixel size with the weight and outline asked for, opened once per variant:
  // changing a font's weight or outline would empty its glyph cache, and the screens mix plain and
  // outlined labels of one size.
  TTF_Font* Font(int size, bool bold, int outline);
  // Once, in an early frame: draws nothing visible with each kind of drawing the screens use (a
  // text's texture format, a filled shape), so the renderer makes their GPU programs then and not
  // in the first frame of a screen with text (on the web, tens of milliseconds on a slow phone).
  void WarmUpPrograms();
  const TextEntry* Text(const DrawItem& d);
  // One step of making the item's text (`sliced`: the font's opening and each glyph are steps of
  // their own; otherwise the face and the rim are the only steps); true when it is made or cannot be.
  bool TextStep(const DrawItem& d, bool sliced);
  static void DestroyText(TextEntry& e);
  void EvictTexts();

  SDL_Renderer* renderer_;
  // Lives as long as the drawer; sprite textures check it before they destroy themselves.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
  std::string fontFile_;
  // The font file's bytes, read once: every size is opened from them (a read of the file for each
  // glyph goes through the web page's file system, a call out of the code each time).
  std::string fontBytes_;
  bool fontFailed_ = false;
  std::map<FontKey, TTF_Font*> fonts_;
  std::map<TextKey, TextEntry> text_;
  std::map<TextKey, PendingText> pending_;
  std::set<std::string> unreadable_;  // sprite paths whose file could not be decoded again (tried once)
  long frame_ = 0;
  bool programsReady_ = false;  // see WarmUpPrograms
};

}  // namespace tb

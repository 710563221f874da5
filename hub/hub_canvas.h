// The hub's drawing surface: an ARGB canvas in our own memory with filled and
// rounded rectangles, lines, text through SDL_ttf and PNG pictures fitted by
// area averaging, uploaded into one streaming texture of the window's
// renderer when it changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hub/hub_layout.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

constexpr uint32_t hub_rgb(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | r << 16 | g << 8 | b; }

struct HubCanvas {
  int32_t w = 0, h = 0;
  std::vector<uint32_t> px;  // 0xAARRGGBB, row by row
  bool dirty = true;         // changed since the last upload

  void resize(int32_t width, int32_t height);
  uint32_t at(int32_t x, int32_t y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

void hub_canvas_fill(HubCanvas* c, const HubRect& r, uint32_t argb);
// A rectangle with elliptic corners of the given size (radius = size / 2),
// filled, with a pen of the given width (0: none) along its inside edge.
void hub_canvas_round_rect(HubCanvas* c, const HubRect& r, int32_t corner, uint32_t fill, uint32_t pen,
                           int32_t pen_width);
void hub_canvas_line(HubCanvas* c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t pen_width,
                     uint32_t argb);
// Copies src in one block with its top left at (x, y), clipped.
void hub_canvas_blit(HubCanvas* dst, const HubCanvas& src, int32_t x, int32_t y);

// Writes the canvas into the texture (created or recreated at the canvas's
// size as a streaming ARGB texture) when it is dirty. Returns false on failure.
bool hub_canvas_upload(HubCanvas* c, SDL_Renderer* renderer, SDL_Texture** texture);

// A decoded picture (straight ARGB); empty when none.
struct HubPicture {
  int32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  bool empty() const { return px.empty(); }
};
// Loads a PNG file of sides up to 8,192; false (and an empty picture) when
// it does not load.
bool hub_picture_load(const std::string& path, HubPicture* out);
// The whole of a regular file (opened without blocking, so a FIFO or a device
// never stalls the hub) of at most 2 GiB into *out. false when there is none.
bool hub_read_regular(const std::string& path, std::vector<uint8_t>* out);
// A picture's width and height from its header; false when it cannot be
// read or hub_picture_load would refuse its size.
bool hub_picture_size(const std::string& path, int32_t* w, int32_t* h);
// Draws the picture fitted into the rectangle (aspect kept, centred), scaled
// by area averaging and blended by its alpha. Nothing for an empty picture.
void hub_canvas_picture(HubCanvas* c, const HubPicture& picture, const HubRect& r);

// Fonts: a face at a pixel height; TTF is started on the first open.
TTF_Font* hub_font_open(const std::string& path, int32_t pixel_height);
void hub_font_close(TTF_Font* font);
enum HubAlign { kHubAlignCentre, kHubAlignLeft };
// One line centred vertically (and horizontally unless aligned left) in the
// rectangle, cut with an ellipsis at the end when too wide, blended and
// clipped to the rectangle.
void hub_canvas_text_line(HubCanvas* c, TTF_Font* font, const std::string& text, const HubRect& r, uint32_t argb,
                          HubAlign align = kHubAlignCentre);
// One line from the rectangle's top left, blended and clipped to the rectangle.
void hub_canvas_text_left(HubCanvas* c, TTF_Font* font, const std::string& text, const HubRect& r, uint32_t argb);
// text fitted to width by shortening its part part (found in it; the first
// occurrence) in that part's middle with an ellipsis, whole characters going
// from both sides of the cut, so that what stands before and after the part
// always shows. Unchanged when it fits, or without a font or that part.
std::string hub_text_fit_middle(TTF_Font* font, const std::string& text, const std::string& part, int32_t width);
// The width of text in one line, 0 without a font or when it cannot be told.
int32_t hub_text_width(TTF_Font* font, const std::string& text);
// Word-wrapped lines (and line breaks) from the rectangle's top, each centred
// or aligned left.
void hub_canvas_text_wrapped(HubCanvas* c, TTF_Font* font, const std::string& text, const HubRect& r,
                             uint32_t argb, HubAlign align = kHubAlignCentre);
// The height the text takes wrapped to width; 0 without a font or text.
int32_t hub_text_wrapped_height(TTF_Font* font, const std::string& text, int32_t width);

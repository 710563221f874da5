// The hub's canvas over SDL and SDL_ttf, pictures over stb_image.
#include "hub/hub_canvas.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "platform/files.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#include <stb/stb_image.h>

namespace {

// Checked against the header before decoding, so a picture never exceeds 8192 * 8192 pixels, 256
// MiB at four bytes each.
constexpr int kPictureSideMax = 8192;

// The part of r inside the canvas, and inside an optional clip.
HubRect clip_rect(const HubCanvas& c, const HubRect& r, const HubRect* clip = nullptr) {
  int32_t x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  int32_t x1 = std::min(r.right(), c.w), y1 = std::min(r.bottom(), c.h);
  if (clip) {
    x0 = std::max(x0, clip->x);
    y0 = std::max(y0, clip->y);
    x1 = std::min(x1, clip->right());
    y1 = std::min(y1, clip->bottom());
  }
  // Rectangles that do not meet give a right edge left of the left one, so the size is clamped to
  // 0 and the callers' loops do not run: x = -5 with w = 3 gives x0 = 0, x1 = -2 and a width of 0.
  return HubRect{x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

// src over dst, with src's colour in straight alpha scaled by alpha a (0..255).
uint32_t blend(uint32_t dst, uint32_t rgb, uint32_t a) {
  // The top byte of rgb is ignored here and below, so callers may pass a whole ARGB pixel and its
  // alpha separately.
  if (a >= 255) return 0xFF000000u | (rgb & 0xFFFFFFu);
  if (a == 0) return dst;
  const uint32_t ia = 255 - a;
  // Adding 127 before dividing by 255 rounds to the nearest value: white at a = 128 over black
  // gives (255 * 128 + 127) / 255 = 128.
  const uint32_t r = (((rgb >> 16) & 0xFF) * a + ((dst >> 16) & 0xFF) * ia + 127) / 255;
  const uint32_t g = (((rgb >> 8) & 0xFF) * a + ((dst >> 8) & 0xFF) * ia + 127) / 255;
  const uint32_t b = ((rgb & 0xFF) * a + (dst & 0xFF) * ia + 127) / 255;
  const uint32_t da = dst >> 24;
  // An opaque destination stays opaque: with a = 128 and da = 255 this is 128 + 127 = 255.
  const uint32_t oa = a + (da * ia + 127) / 255;
  return oa << 24 | r << 16 | g << 8 | b;
}

// Blends an ARGB8888 surface (from SDL_ttf) with its top left at (x, y), clipped.
void blend_surface(HubCanvas* c, SDL_Surface* s, int32_t x, int32_t y, const HubRect& clip) {
  // conv is either s itself or a converted copy. Only the copy is freed below; s stays the
  // caller's to free.
  SDL_Surface* conv = s->format->format == SDL_PIXELFORMAT_ARGB8888 ? s : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!conv) return;
  // The clipping starts from the surface's own rectangle, so yy - y and xx - x below stay inside
  // the surface even when x or y is negative.
  const HubRect d = clip_rect(*c, HubRect{x, y, conv->w, conv->h}, &clip);
  SDL_LockSurface(conv);
  for (int32_t yy = d.y; yy < d.bottom(); ++yy) {
    // Source rows are stepped by the pitch in bytes, since SDL may pad a row beyond its width * 4;
    // the canvas has no such padding.
    const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(conv->pixels) + size_t(yy - y) * size_t(conv->pitch));
    uint32_t* out = &c->px[size_t(yy) * size_t(c->w)];
    for (int32_t xx = d.x; xx < d.right(); ++xx) {
      const uint32_t v = row[xx - x];
      out[xx] = blend(out[xx], v, v >> 24);
    }
  }
  SDL_UnlockSurface(conv);
  if (conv != s) SDL_FreeSurface(conv);
  c->dirty = true;
}

SDL_Color color_of(uint32_t argb) {
  return SDL_Color{uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)};
}

// Where UTF-8 characters start, so that a cut never splits one.
bool utf8_start(unsigned char ch) { return (ch & 0xC0) != 0x80; }

}  // namespace

// The old contents are not kept: each pixel becomes opaque black, and a negative side counts as 0.
void HubCanvas::resize(int32_t width, int32_t height) {
  w = std::max(width, 0);
  h = std::max(height, 0);
  px.assign(size_t(w) * size_t(h), 0xFF000000u);
  dirty = true;
}

// Overwrites the pixels, alpha included; nothing is blended.
void hub_canvas_fill(HubCanvas* c, const HubRect& r, uint32_t argb) {
  const HubRect d = clip_rect(*c, r);
  for (int32_t y = d.y; y < d.bottom(); ++y)
    std::fill_n(&c->px[size_t(y) * size_t(c->w) + size_t(d.x)], d.w, argb);
  c->dirty = true;
}

void hub_canvas_round_rect(HubCanvas* c, const HubRect& r, int32_t corner, uint32_t fill, uint32_t pen,
                           int32_t pen_width) {
  if (r.w <= 0 || r.h <= 0) return;
  // The radius is held to half the shorter side so that opposite corners cannot overlap: corner 20
  // on a 100 x 12 rectangle gives min(10, 50, 6) = 6.
  const double rad = std::min({corner / 2.0, r.w / 2.0, r.h / 2.0});
  const HubRect d = clip_rect(*c, r);
  for (int32_t y = d.y; y < d.bottom(); ++y) {
    const double cy = y - r.y + 0.5;
    for (int32_t x = d.x; x < d.right(); ++x) {
      const double cx = x - r.x + 0.5;
      // Depth of the pixel's centre inside the shape.
      const double dx = std::max({rad - cx, cx - (r.w - rad), 0.0});
      // dx and dy tell how far the centre lies beyond the nearest corner's arc centre towards the
      // edge. Both are positive only in a corner square, where the distance to the arc counts;
      // elsewhere the nearest straight edge does.
      const double dy = std::max({rad - cy, cy - (r.h - rad), 0.0});
      const double depth = (dx > 0 && dy > 0) ? rad - std::sqrt(dx * dx + dy * dy)
                                              : std::min({cx, r.w - cx, cy, r.h - cy});
      // With a radius of 6 the first pixel has dx = dy = 5.5, so its depth is 6 - 7.78, below 0,
      // and the canvas shows through there.
      if (depth <= 0) continue;
      // Depths along a straight edge run 0.5, 1.5, 2.5, so a pen of 2 takes exactly two pixels,
      // and a pen of 0 none because depth is above 0 here.
      c->px[size_t(y) * size_t(c->w) + size_t(x)] = depth <= pen_width ? pen : fill;
    }
  }
  c->dirty = true;
}

void hub_canvas_line(HubCanvas* c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t pen_width,
                     uint32_t argb) {
  // A pen width below 1 draws as 1.
  const double half = std::max(pen_width, 1) / 2.0;
  const int32_t pad = int32_t(std::ceil(half));
  // Only the box around the line is tested pixel by pixel; it is widened by half the pen, rounded
  // up, so that thick ends are not cut off.
  const HubRect box{std::min(x0, x1) - pad, std::min(y0, y1) - pad, std::abs(x1 - x0) + 2 * pad + 1,
                    std::abs(y1 - y0) + 2 * pad + 1};
  const HubRect d = clip_rect(*c, box);
  const double vx = x1 - x0, vy = y1 - y0, len2 = vx * vx + vy * vy;
  for (int32_t y = d.y; y < d.bottom(); ++y)
    for (int32_t x = d.x; x < d.right(); ++x) {
      const double px = x + 0.5 - (x0 + 0.5), py = y + 0.5 - (y0 + 0.5);
      // t is the place on the segment nearest to the pixel, 0 at the start and 1 at the end.
      // Clamping it rounds the ends off, and a line of no length becomes a dot instead of a
      // division by zero.
      const double t = len2 > 0 ? std::clamp((px * vx + py * vy) / len2, 0.0, 1.0) : 0.0;
      const double ex = px - t * vx, ey = py - t * vy;
      // Squares are compared to save the root. On a level line, width 1 reaches 0.5 and colours
      // one row; width 3 reaches 1.5 and colours three.
      if (ex * ex + ey * ey <= half * half) c->px[size_t(y) * size_t(c->w) + size_t(x)] = argb;
    }
  c->dirty = true;
}

void hub_canvas_blit(HubCanvas* dst, const HubCanvas& src, int32_t x, int32_t y) {
  // The source offset follows from the clipped corner: at x = -4 the copy starts at destination
  // column 0 and source column 4. Pixels replace what was there, alpha included.
  const HubRect d = clip_rect(*dst, HubRect{x, y, src.w, src.h});
  for (int32_t yy = d.y; yy < d.bottom(); ++yy)
    std::copy_n(&src.px[size_t(yy - y) * size_t(src.w) + size_t(d.x - x)], d.w,
                &dst->px[size_t(yy) * size_t(dst->w) + size_t(d.x)]);
  dst->dirty = true;
}

bool hub_canvas_upload(HubCanvas* c, SDL_Renderer* renderer, SDL_Texture** texture) {
  if (!renderer || !texture || c->w < 1 || c->h < 1) return false;
  int tw = 0, th = 0;
  // A texture's size is fixed when it is created, so one that no longer matches the canvas, or
  // cannot be queried, is destroyed and made anew.
  if (*texture && (SDL_QueryTexture(*texture, nullptr, nullptr, &tw, &th) != 0 || tw != c->w || th != c->h)) {
    SDL_DestroyTexture(*texture);
    *texture = nullptr;
  }
  if (!*texture) {
    *texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, c->w, c->h);
    if (!*texture) return false;
    // A new texture holds none of the canvas yet, so even an unchanged canvas must be written to
    // it.
    c->dirty = true;
  }
  if (!c->dirty) return true;
  // The pitch is w * 4 because px has no gaps between rows. On failure dirty stays set, so the
  // next call tries again.
  if (SDL_UpdateTexture(*texture, nullptr, c->px.data(), c->w * 4) != 0) return false;
  c->dirty = false;
  return true;
}

bool hub_read_regular(const std::string& path, std::vector<uint8_t>* out) {
  out->clear();
  uint64_t size = 0;
  const int fd = platform_file_open_regular(path.c_str(), &size);
  if (fd < 0) return false;
  // The limit is the largest int, which lets the picture functions pass the byte count to
  // stb_image as an int.
  bool ok = size <= 0x7FFFFFFF;
  if (ok) {
    out->resize(size_t(size));
    const long long n = platform_file_read(fd, out->data(), out->size());
    ok = n >= 0;
    // The buffer is cut to what was really read. An empty file succeeds with an empty buffer,
    // which is why the picture functions test for that themselves.
    if (ok) out->resize(size_t(n));
  }
  platform_file_close(fd);
  if (!ok) out->clear();
  return ok;
}

bool hub_picture_size(const std::string& path, int32_t* w, int32_t* h) {
  *w = *h = 0;
  std::vector<uint8_t> bytes;
  int pw = 0, ph = 0, n = 0;
  // The tests run in order: stb_image sees only a non-empty buffer, and *w and *h stay 0 unless
  // all of them pass.
  if (!hub_read_regular(path, &bytes) || bytes.empty() ||
      !stbi_info_from_memory(bytes.data(), int(bytes.size()), &pw, &ph, &n) || pw < 1 || ph < 1 ||
      pw > kPictureSideMax || ph > kPictureSideMax)
    return false;
  *w = pw;
  *h = ph;
  return true;
}

bool hub_picture_load(const std::string& path, HubPicture* out) {
  *out = HubPicture{};
  std::vector<uint8_t> bytes;
  if (!hub_read_regular(path, &bytes) || bytes.empty()) return false;
  int w = 0, h = 0, n = 0;
  // The header is checked first so that an oversized picture is refused before memory for its
  // pixels is taken.
  if (!stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n) || w < 1 || h < 1 ||
      w > kPictureSideMax || h > kPictureSideMax)
    return false;
  // The 4 asks for RGBA whatever the file holds; n receives the file's own channel count and is
  // not used further.
  uint8_t* p = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, 4);
  if (!p) return false;
  out->w = w;
  out->h = h;
  out->px.resize(size_t(w) * size_t(h));
  for (size_t i = 0; i < out->px.size(); ++i) {
    const uint8_t* q = p + i * 4;
    // Turns the bytes R, G, B, A into one 0xAARRGGBB value: 10 20 30 FF in hex becomes 0xFF102030.
    out->px[i] = uint32_t(q[3]) << 24 | uint32_t(q[0]) << 16 | uint32_t(q[1]) << 8 | q[2];
  }
  stbi_image_free(p);
  return true;
}

void hub_canvas_picture(HubCanvas* c, const HubPicture& pic, const HubRect& rect) {
  if (pic.empty() || rect.w <= 0 || rect.h <= 0) return;
  const HubRect r = hub_image_fit(rect, pic.w, pic.h);
  if (r.w <= 0 || r.h <= 0) return;
  const HubRect d = clip_rect(*c, r);
  for (int32_t y = d.y; y < d.bottom(); ++y) {
    // Source rows are counted from r, not from the clipped d, so clipping does not shift the
    // picture. Shrinking 10 rows to 4 gives the ranges 0-2, 2-5, 5-7 and 7-10, end excluded, so no
    // row is lost or counted twice.
    const int64_t sy0 = int64_t(y - r.y) * pic.h / r.h;
    // When enlarging, a range may come out empty; at least one source row is then taken, so 2 rows
    // drawn as 4 are each repeated twice.
    const int64_t sy1 = std::max(sy0 + 1, int64_t(y - r.y + 1) * pic.h / r.h);
    for (int32_t x = d.x; x < d.right(); ++x) {
      const int64_t sx0 = int64_t(x - r.x) * pic.w / r.w;
      const int64_t sx1 = std::max(sx0 + 1, int64_t(x - r.x + 1) * pic.w / r.w);
      // Average of the source area, weighted by alpha.
      uint64_t sa = 0, sr = 0, sg = 0, sb = 0, n = 0;
      for (int64_t sy = sy0; sy < sy1; ++sy)
        for (int64_t sx = sx0; sx < sx1; ++sx) {
          const uint32_t v = pic.px[size_t(sy) * size_t(pic.w) + size_t(sx)];
          const uint32_t a = v >> 24;
          sa += a;
          // Weighting by alpha keeps the colour of transparent pixels out of the edges: opaque red
          // beside transparent white averages to pure red at alpha 128, not to pink.
          sr += ((v >> 16) & 0xFF) * a;
          sg += ((v >> 8) & 0xFF) * a;
          sb += (v & 0xFF) * a;
          ++n;
        }
      // A wholly transparent area leaves the canvas as it is and would otherwise divide by zero.
      if (sa == 0) continue;
      const uint32_t rgb = uint32_t(sr / sa) << 16 | uint32_t(sg / sa) << 8 | uint32_t(sb / sa);
      uint32_t& out = c->px[size_t(y) * size_t(c->w) + size_t(x)];
      // The alpha is averaged over all n pixels, transparent ones included, and rounded by the
      // added n / 2.
      out = blend(out, rgb, uint32_t((sa + n / 2) / n));
    }
  }
  c->dirty = true;
}

TTF_Font* hub_font_open(const std::string& path, int32_t pixel_height) {
  // Null is returned when SDL_ttf does not start or the face does not open; the text functions
  // here accept a null font and draw or measure nothing.
  if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
  return TTF_OpenFont(path.c_str(), std::max(pixel_height, 1));
}

void hub_font_close(TTF_Font* font) {
  if (font) TTF_CloseFont(font);
}

void hub_canvas_text_line(HubCanvas* c, TTF_Font* font, const std::string& text, const HubRect& r, uint32_t argb,
                          HubAlign align) {
  if (!font || text.empty() || r.w <= 0 || r.h <= 0) return;
  std::string line = text;
  int tw = 0, th = 0;
  // If the text cannot be measured it is drawn uncut, and the clip to r still holds.
  if (TTF_SizeUTF8(font, line.c_str(), &tw, &th) == 0 && tw > r.w) {
    static const char kEllipsis[] = "\xE2\x80\xA6";
    size_t keep = text.size();
    do {
      // Steps back at least one byte and on to the start of a character: in "a" followed by a
      // two-byte letter, keep goes 3, 2, 1 and leaves "a". At 0 the ellipsis stands alone, even if
      // it is still too wide.
      do --keep;
      while (keep > 0 && !utf8_start(static_cast<unsigned char>(text[keep])));
      line = text.substr(0, keep) + kEllipsis;
    } while (keep > 0 && TTF_SizeUTF8(font, line.c_str(), &tw, &th) == 0 && tw > r.w);
  }
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, line.c_str(), color_of(argb));
  if (!s) return;
  // A surface larger than r gets a negative offset and stays centred; passing r as the clip cuts
  // off what sticks out.
  blend_surface(c, s, align == kHubAlignLeft ? r.x : r.x + (r.w - s->w) / 2, r.y + (r.h - s->h) / 2, r);
  SDL_FreeSurface(s);
}

void hub_canvas_text_left(HubCanvas* c, TTF_Font* font, const std::string& text, const HubRect& r, uint32_t argb) {
  if (!font || text.empty() || r.w <= 0 || r.h <= 0) return;
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), color_of(argb));
  if (!s) return;
  blend_surface(c, s, r.x, r.y, r);
  SDL_FreeSurface(s);
}

std::string hub_text_fit_middle(TTF_Font* font, const std::string& text, const std::string& part, int32_t width) {
  const size_t at = part.empty() ? std::string::npos : text.find(part);
  if (!font || at == std::string::npos) return text;
  int tw = 0, th = 0;
  // Text that fits, or that cannot be measured, is returned whole.
  if (TTF_SizeUTF8(font, text.c_str(), &tw, &th) != 0 || tw <= width) return text;
  static const char kEllipsis[] = "\xE2\x80\xA6";
  const std::string before = text.substr(0, at), after = text.substr(at + part.size());
  // The part's head [0, head) and tail [tail, size): a character goes from
  // the longer side each step.
  size_t head = part.size() / 2, tail = head;
  while (head > 0 && !utf8_start(static_cast<unsigned char>(part[head]))) --head;
  // tail follows head back to the character start, so the first try drops nothing and only inserts
  // the ellipsis.
  tail = head;
  std::string line;
  for (;;) {
    line = before + part.substr(0, head) + kEllipsis + part.substr(tail) + after;
    // Once the part is used up the loop ends with the ellipsis alone between before and after,
    // which may still be wider than width.
    if (TTF_SizeUTF8(font, line.c_str(), &tw, &th) != 0 || tw <= width || (head == 0 && tail == part.size())) break;
    // Ties go to the tail: a part of 10 single-byte letters starts at 5 and 5, loses one from the
    // tail, then one from the head, and so on. With the tail used up only the head can give way.
    if (head > part.size() - tail || tail == part.size()) {
      do --head;
      while (head > 0 && !utf8_start(static_cast<unsigned char>(part[head])));
    } else {
      do ++tail;
      while (tail < part.size() && !utf8_start(static_cast<unsigned char>(part[tail])));
    }
  }
  return line;
}

int32_t hub_text_width(TTF_Font* font, const std::string& text) {
  int w = 0, h = 0;
  return font && TTF_SizeUTF8(font, text.c_str(), &w, &h) == 0 ? int32_t(w) : 0;
}

void hub_canvas_text_wrapped(HubCanvas* c, TTF_Font* font, const std::string& text, const HubRect& r,
                             uint32_t argb, HubAlign align) {
  if (!font || text.empty() || r.w <= 0 || r.h <= 0) return;
  // The alignment is kept in the font, not passed to the render call, so it is set before each
  // one. It places the lines within the surface; the surface itself is placed in r below.
  TTF_SetFontWrappedAlign(font, align == kHubAlignLeft ? TTF_WRAPPED_ALIGN_LEFT : TTF_WRAPPED_ALIGN_CENTER);
  SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), color_of(argb), uint32_t(r.w));
  if (!s) return;
  blend_surface(c, s, align == kHubAlignLeft ? r.x : r.x + (r.w - s->w) / 2, r.y, r);
  SDL_FreeSurface(s);
}

int32_t hub_text_wrapped_height(TTF_Font* font, const std::string& text, int32_t width) {
  if (!font || text.empty() || width <= 0) return 0;
  // Wrapping is measured by rendering and reading the surface's height, so it matches what
  // hub_canvas_text_wrapped draws at that width; the colour does not matter.
  SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{0, 0, 0, 255}, uint32_t(width));
  if (!s) return 0;
  const int32_t h = s->h;
  SDL_FreeSurface(s);
  return h;
}

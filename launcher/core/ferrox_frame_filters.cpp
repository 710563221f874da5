// The frame blend and the flash limiter.
//
// Sections: shared helpers (argument checks, buffer growth, the byte
// average, channel means); the frame blend; the flash limiter.
#include "launcher/core/ferrox_frame_filters.h"

#include <cstdlib>
#include <cstring>

namespace {

// --- shared helpers ---

constexpr int32_t HOLD_FRAMES = 44;  // flashing mode after each reversal

bool frame_ok(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
  // pitch counts bytes, so a width of 320 needs at least 1280. The 64-bit product can't overflow
  // for a large width, and a negative pitch fails the test.
  return pixels && width > 0 && height > 0 && int64_t(pitch) >= int64_t(width) * 4;
}

uint32_t* row(uint32_t* pixels, int32_t pitch, int32_t y) {
  // Steps in bytes, since a row may have padding after its last pixel.
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + size_t(pitch) * size_t(y));
}

// Room for w x h pixels; the old contents need not survive a growth.
bool grow(uint32_t** buffer, size_t* capacity, int32_t width, int32_t height) {
  const size_t need = size_t(width) * size_t(height);
  // Capacity counts pixels and never shrinks, so a smaller frame reuses the buffer.
  if (*buffer && need <= *capacity) return true;
  uint32_t* grown = static_cast<uint32_t*>(malloc(need * sizeof(uint32_t)));
  if (!grown) return false;
  // The old buffer is freed only once the new one exists, so a failed allocation leaves the
  // pointer and capacity valid.
  free(*buffer);
  *buffer = grown;
  *capacity = need;
  return true;
}

// Byte-wise (a + b) / 2 rounded down, alpha included.
inline uint32_t average(uint32_t a, uint32_t b) { return (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu); }

// Averages n pixels with the stored ones, four at a time; with store set the
// stored pixel becomes the frame's pixel as it came.
void average_row(uint32_t* pixels, uint32_t* stored, int32_t n, bool store) {
  int32_t x = 0;
  for (; x + 4 <= n; x += 4) {
    // The incoming pixels are kept aside because the averages overwrite them, and stored must
    // receive the frame before blending.
    const uint32_t p0 = pixels[x], p1 = pixels[x + 1], p2 = pixels[x + 2], p3 = pixels[x + 3];
    pixels[x] = average(p0, stored[x]);
    pixels[x + 1] = average(p1, stored[x + 1]);
    pixels[x + 2] = average(p2, stored[x + 2]);
    pixels[x + 3] = average(p3, stored[x + 3]);
    if (store) {
      stored[x] = p0;
      stored[x + 1] = p1;
      stored[x + 2] = p2;
      stored[x + 3] = p3;
    }
  }
  // Handles the last one to three pixels when the width is no multiple of four.
  for (; x < n; ++x) {
    const uint32_t p = pixels[x];
    pixels[x] = average(p, stored[x]);
    if (store) stored[x] = p;
  }
}

void store_frame(uint32_t* stored, const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
  // The stored copy has no padding: row y starts at y * width, whatever the pitch of the source.
  for (int32_t y = 0; y < height; ++y)
    memcpy(stored + size_t(y) * size_t(width), row(const_cast<uint32_t*>(pixels), pitch, y),
           size_t(width) * sizeof(uint32_t));
}

// Blue, green and red means over every second row and every fourth column.
void channel_means(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch, int32_t mean[3]) {
  uint64_t sum[3] = {0, 0, 0};
  uint64_t samples = 0;
  for (int32_t y = 0; y < height; y += 2) {
    const uint32_t* r = row(const_cast<uint32_t*>(pixels), pitch, y);
    for (int32_t x = 0; x < width; x += 4) {
      const uint32_t p = r[x];
      sum[0] += p & 0xFF;
      sum[1] += (p >> 8) & 0xFF;
      sum[2] += (p >> 16) & 0xFF;
    }
    // Rounds up to match the inner loop: a width of 10 samples columns 0, 4 and 8, and 13 / 4 is
    // 3. As frame_ok requires a positive size, there is at least one sample and the division below
    // is defined.
    samples += uint64_t(width + 3) / 4;
  }
  for (int c = 0; c < 3; ++c) mean[c] = int32_t(sum[c] / samples);
}

int32_t abs32(int32_t v) { return v < 0 ? -v : v; }

// Each colour byte moved from shown toward input by w / 256 (an arithmetic
// shift, rounding toward minus infinity); the input's alpha is kept.
inline uint32_t ease(uint32_t input, uint32_t shown, int32_t w) {
  uint32_t out = input & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const int32_t sh = int32_t((shown >> shift) & 0xFF), in = int32_t((input >> shift) & 0xFF);
    // The difference is signed, so colours can move both ways. With w = 64, going from 100 toward
    // 200 adds 6400 >> 8 = 25 and gives 125; going from 200 toward 100 gives 175.
    out |= uint32_t(sh + (((in - sh) * w) >> 8)) << shift;
  }
  return out;
}

void ease_row(uint32_t* pixels, uint32_t* stored, int32_t n, int32_t w) {
  int32_t x = 0;
  for (; x + 4 <= n; x += 4) {
    // The eased pixel goes to both places, so the next frame starts from what was shown rather
    // than from the raw input.
    stored[x] = pixels[x] = ease(pixels[x], stored[x], w);
    stored[x + 1] = pixels[x + 1] = ease(pixels[x + 1], stored[x + 1], w);
    stored[x + 2] = pixels[x + 2] = ease(pixels[x + 2], stored[x + 2], w);
    stored[x + 3] = pixels[x + 3] = ease(pixels[x + 3], stored[x + 3], w);
  }
  for (; x < n; ++x) stored[x] = pixels[x] = ease(pixels[x], stored[x], w);
}

}  // namespace

// --- the frame blend ---

FerroxFrameBlend* ferrox_frame_blend_create(void) {
  // Zeroed memory is a valid empty state: no buffer, no size and no previous frame. The result is
  // null when allocation fails.
  return static_cast<FerroxFrameBlend*>(calloc(1, sizeof(FerroxFrameBlend)));
}

void ferrox_frame_blend_destroy(FerroxFrameBlend* blend) {
  if (!blend) return;
  free(blend->frame);
  free(blend);
}

void ferrox_frame_blend_reset(FerroxFrameBlend* blend) {
  // Keeps the buffer for reuse; the next applied frame is merely stored.
  if (blend) blend->has_previous = 0;
}

namespace {

// A new size grows the buffer and forgets the stored frame; false when the
// growth failed (nothing changed).
bool blend_fit(FerroxFrameBlend* b, int32_t width, int32_t height) {
  if (b->frame && b->width == width && b->height == height) return true;
  if (!grow(&b->frame, &b->capacity, width, height)) return false;
  b->width = width;
  b->height = height;
  // The stored pixels belong to the old row layout, so blending with them after a size change
  // would mix up rows.
  b->has_previous = 0;
  return true;
}

}  // namespace

int ferrox_frame_blend_apply(FerroxFrameBlend* blend, uint32_t* pixels, int32_t width, int32_t height,
                             int32_t pitch) {
  if (!blend || !frame_ok(pixels, width, height, pitch) || !blend_fit(blend, width, height)) return 0;
  // With nothing to blend with, the first frame passes unchanged and is remembered; the 0 tells
  // the caller that the pixels are as they came.
  if (!blend->has_previous) {
    store_frame(blend->frame, pixels, width, height, pitch);
    blend->has_previous = 1;
    return 0;
  }
  for (int32_t y = 0; y < height; ++y)
    average_row(row(pixels, pitch, y), blend->frame + size_t(y) * size_t(width), width, true);
  return 1;
}

int ferrox_frame_blend_apply_holding(FerroxFrameBlend* blend, uint32_t* pixels, int32_t width, int32_t height,
                                     int32_t pitch) {
  if (!blend || !frame_ok(pixels, width, height, pitch) || !blend_fit(blend, width, height)) return 0;
  // Never stores anything itself, so it needs an earlier normal apply at the same size. Repeated
  // calls blend with the same stored frame.
  if (!blend->has_previous) return 0;
  for (int32_t y = 0; y < height; ++y)
    average_row(row(pixels, pitch, y), blend->frame + size_t(y) * size_t(width), width, false);
  return 1;
}

// --- the flash limiter ---

FerroxFlashGuard* ferrox_flash_guard_create(void) {
  FerroxFlashGuard* g = static_cast<FerroxFlashGuard*>(calloc(1, sizeof(FerroxFlashGuard)));
  // The one field that doesn't start at zero, since a limit of 0 turns the limiter off.
  if (g) g->limit = 12;
  return g;
}

void ferrox_flash_guard_destroy(FerroxFlashGuard* guard) {
  if (!guard) return;
  free(guard->frame);
  free(guard);
}

void ferrox_flash_guard_set_limit(FerroxFlashGuard* guard, int32_t limit) {
  // The limit is compared with byte means, hence the range 0 to 255.
  if (guard) guard->limit = limit < 0 ? 0 : limit > 255 ? 255 : limit;
}

int32_t ferrox_flash_guard_get_limit(const FerroxFlashGuard* guard) { return guard ? guard->limit : 0; }

void ferrox_flash_guard_reset(FerroxFlashGuard* guard) {
  if (!guard) return;
  // Makes the next frame a new starting point. The limit, the buffer and the statistics are kept.
  guard->primed = 0;
  guard->limited_run = 0;
  guard->direction = 0;
  guard->hold = 0;
}

int ferrox_flash_guard_apply(FerroxFlashGuard* guard, uint32_t* pixels, int32_t width, int32_t height,
                             int32_t pitch) {
  if (!guard || !frame_ok(pixels, width, height, pitch)) return 0;
  FerroxFlashGuard& g = *guard;
  // Leaves before any state is touched, so frames passed while the limiter is off are neither
  // counted nor remembered.
  if (g.limit == 0) return 0;
  if (!g.frame || g.width != width || g.height != height) {
    if (!grow(&g.frame, &g.capacity, width, height)) return 0;
    g.width = width;
    g.height = height;
    ferrox_flash_guard_reset(&g);
  }
  ++g.frames;
  int32_t in[3];
  // Measured before any easing, because detection must see the real input.
  channel_means(pixels, width, height, pitch, in);

  if (!g.primed) {
    if (g.hold > 0) --g.hold;
    // Both means start from this frame, so the next one is judged against it.
    memcpy(g.input_mean, in, sizeof in);
    memcpy(g.shown_mean, in, sizeof in);
    store_frame(g.frame, pixels, width, height, pitch);
    g.primed = 1;
    g.limited_run = 0;
    return 0;
  }

  // Flash detection against the previous input: a reversal of a large change
  // (re)starts flashing mode.
  const int32_t db = in[0] - g.input_mean[0], dg = in[1] - g.input_mean[1], dr = in[2] - g.input_mean[2];
  // The sum gives the direction and the largest channel change gives the size. Blue up 20 and red
  // down 20 has size 20 but sum 0, so it counts as no direction.
  const int32_t s = db + dg + dr;
  int32_t m = abs32(db);
  if (abs32(dg) > m) m = abs32(dg);
  if (abs32(dr) > m) m = abs32(dr);
  if (m > g.max_change) g.max_change = m;
  if (s == 0 || m < g.limit) {
    if (g.hold > 0) --g.hold;
  } else {
    const int32_t d = s > 0 ? 1 : -1;
    // With limit 12, means going from 50 to 90 set direction 1; falling back to 50 is a reversal
    // and starts the hold. Small changes in between leave the direction as it was.
    if (g.direction != 0 && g.direction != d) {
      // Counted only when the hold had run out, so a series of reversals is one flash, though each
      // of them restarts the hold.
      if (g.hold == 0) ++g.flashes;
      g.direction = d;
      g.hold = HOLD_FRAMES;
    } else {
      g.direction = d;
      if (g.hold > 0) --g.hold;
    }
  }
  memcpy(g.input_mean, in, sizeof in);

  // Limiting against what was shown.
  int32_t v = 0;
  for (int c = 0; c < 3; ++c)
    if (abs32(in[c] - g.shown_mean[c]) > v) v = abs32(in[c] - g.shown_mean[c]);
  // Outside a hold, at most two frames in a row are eased, so a lasting scene change appears in
  // full on the third. During a hold the easing goes on for as long as the difference exceeds the
  // limit.
  if (v > g.limit && (g.limited_run < 2 || g.hold > 0)) {
    // Picks the share that moves the largest mean by about the limit. With limit 12 and means of
    // 50 shown and 200 coming in, v is 150 and w is 3072 / 150 = 20; an even frame then moves by
    // 150 * 20 >> 8 = 11, to 61.
    int32_t w = g.limit * 256 / v;
    w = w < 1 ? 1 : w > 255 ? 255 : w;
    for (int32_t y = 0; y < height; ++y)
      ease_row(row(pixels, pitch, y), g.frame + size_t(y) * size_t(width), width, w);
    // Measured again from the eased pixels, since the next comparison must be with what was really
    // shown.
    channel_means(pixels, width, height, pitch, g.shown_mean);
    ++g.limited_run;
    ++g.limited;
    return 1;
  }
  // The frame passes untouched and becomes the new shown frame, which also allows two more eased
  // frames later.
  g.limited_run = 0;
  store_frame(g.frame, pixels, width, height, pitch);
  memcpy(g.shown_mean, in, sizeof in);
  return 0;
}

void ferrox_flash_guard_get_stats(const FerroxFlashGuard* guard, FerroxFlashGuardStats* stats) {
  if (!stats) return;
  *stats = FerroxFlashGuardStats{};
  // With a null guard the caller still gets a structure of zeros.
  if (!guard) return;
  stats->frames = guard->frames;
  stats->limited = guard->limited;
  stats->flashes = guard->flashes;
  stats->max_change = uint32_t(guard->max_change);
  stats->holding = guard->hold > 0 ? 1 : 0;
}

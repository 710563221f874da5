// Two filters a host can run over each finished 32-bit frame before it is
// shown: the frame blend (each frame half-and-half with the previous one) and
// the flash limiter (large jumps of the picture's mean colour eased toward
// what was shown). Frames: W x H pixels of 32 bits (bytes blue, green, red,
// alpha), rows pitch bytes apart. Every function accepts null and then does
// nothing; the apply functions return 0 untouched for null pixels, a size of
// 0 or less, or a pitch below width x 4. Memory grows only with the frame
// size; a failed growth changes nothing and answers 0.
#pragma once

#include <cstddef>
#include <cstdint>

struct FerroxFrameBlend {
  uint32_t* frame;        // the stored frame, W x H pixels without padding
  size_t capacity;        // pixels the buffer holds; it only grows
  int32_t width, height;  // size of the stored frame
  uint32_t has_previous;  // the buffer holds a frame of the current size
};

FerroxFrameBlend* ferrox_frame_blend_create(void);  // null when out of memory
void ferrox_frame_blend_destroy(FerroxFrameBlend* blend);
void ferrox_frame_blend_reset(FerroxFrameBlend* blend);  // forgets the stored frame
// Blends the frame with the stored one and stores the frame as it came: 1
// when blended, 0 when the frame was only stored (first of its size).
int ferrox_frame_blend_apply(FerroxFrameBlend* blend, uint32_t* pixels, int32_t width, int32_t height,
                             int32_t pitch);
// Blends against the stored frame without storing: 1 when blended.
int ferrox_frame_blend_apply_holding(FerroxFrameBlend* blend, uint32_t* pixels, int32_t width, int32_t height,
                                     int32_t pitch);

struct FerroxFlashGuard {
  uint32_t* frame;         // the frame last shown (after limiting)
  size_t capacity;         // pixels the buffer holds
  int32_t width, height;   // size of the stored frame
  uint32_t primed;         // a frame of the current size has been seen
  int32_t limit;           // largest change of a channel mean a frame, 0..255; 0 is off
  int32_t shown_mean[3];   // blue, green, red mean of the frame last shown
  int32_t input_mean[3];   // blue, green, red mean of the previous input
  int32_t limited_run;     // frames limited in a row
  int32_t direction;       // sign of the last large change: +1 brighter, -1 darker, 0 none
  int32_t hold;            // frames left in flashing mode
  uint64_t frames;         // frames given to the guard
  uint64_t limited;        // frames it changed
  uint64_t flashes;        // flashing episodes detected
  int32_t max_change;      // largest channel-mean change between two inputs
};

struct FerroxFlashGuardStats {
  uint64_t frames, limited, flashes;
  uint32_t max_change;
  uint32_t holding;  // 1 while in flashing mode
};

FerroxFlashGuard* ferrox_flash_guard_create(void);  // limit 12; null when out of memory
void ferrox_flash_guard_destroy(FerroxFlashGuard* guard);
void ferrox_flash_guard_set_limit(FerroxFlashGuard* guard, int32_t limit);  // clamped to 0..255
int32_t ferrox_flash_guard_get_limit(const FerroxFlashGuard* guard);        // 0 for none
// Forgets the stored frame and the flashing state; keeps the counters.
void ferrox_flash_guard_reset(FerroxFlashGuard* guard);
// 1 when the frame was changed (eased toward what was shown).
int ferrox_flash_guard_apply(FerroxFlashGuard* guard, uint32_t* pixels, int32_t width, int32_t height,
                             int32_t pitch);
// Zeroes *stats and, with a guard, fills it.
void ferrox_flash_guard_get_stats(const FerroxFlashGuard* guard, FerroxFlashGuardStats* stats);

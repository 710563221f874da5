// A game's table of video entry points (the first slot of GameSpec): 20
// pointer-sized slots in a fixed order, each switching its feature off when
// empty. The presentation path calls them; start-up reads the first three,
// set_interpolation and interp_frame.
#pragma once

#include <cstddef>
#include <cstdint>

struct GenesisVdp;

struct GameVideo {
  int (*configure)(const char* mode);                                           // 1: 1 accepted
  int (*enabled)(void);                                                         // 2
  int (*width)(int window_w, int window_h, int native_w, int native_h);         // 3
  void (*transform_row)(const GenesisVdp* machine, int line, const uint32_t* native_row, int native_w,
                        uint32_t* out_row, int out_w);                          // 4
  void (*overlay_scanline)(const GenesisVdp* machine, int line, uint32_t* row, int row_w);  // 5
  void (*plain_scanline)(const GenesisVdp* machine, int line, int native_w, uint32_t* out_row, int out_w,
                         const void* fetch, void* fetch_context);               // 6
  int (*wants_rows)(void);                                                      // 7
  int (*raster_enabled)(const GenesisVdp* machine);                             // 8
  void (*scanline)(const GenesisVdp* machine, int line, int native_w, uint32_t* out_row, int out_w,
                   const void* fetch, void* fetch_context, const void* capture);  // 9
  void (*set_interpolation)(int on);                                            // 10
  void (*interp_scanline)(const GenesisVdp* machine, int line, uint32_t* out_row, int out_w, int native_w,
                          const void* capture);                                 // 11
  int (*interp_frame)(double phase, uint32_t* out, int pitch, int height);      // 12
  void (*state_restored)(void);                                                 // 13
  size_t (*save_producer)(void* buffer, size_t capacity);                       // 14
  int (*load_producer)(const void* buffer, size_t length, int flag);            // 15
  int64_t allow_integer_scale;                                                  // 16
  int (*canvas_geometry)(int window_w, int window_h, int native_w, int native_h, int* canvas_w,
                         int* canvas_h);                                        // 17
  void (*canvas_complete)(const GenesisVdp* machine, uint32_t* pixels, int pitch, int width, int canvas_h,
                          int top, int rows);                                   // 18
  void (*frame_complete)(const GenesisVdp* machine, uint32_t* pixels, int pitch, int width, int height, int top,
                         int rows);                                             // 19
  void* reserved;                                                               // 20
};
static_assert(sizeof(GameVideo) == 20 * 8 && offsetof(GameVideo, allow_integer_scale) == 15 * 8 &&
                  offsetof(GameVideo, frame_complete) == 18 * 8,
              "GameVideo is 20 pointer-sized slots");

// 1 when the table has configure, enabled and width (the full wide-view set).
inline int game_video_full(const GameVideo* video) {
  return video && video->configure && video->enabled && video->width;
}

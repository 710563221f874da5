// A game's video table: 20 pointer-sized slots of video entry points, reached
// from the descriptor's first slot (GameSpec::video). The presentation path
// asks it whether a wide view is wanted and how wide, lets it produce and
// overlay output rows, and tells it when a frame ends or machine state was
// restored. A null slot switches its feature off.
//
// "machine" is the VDP part at the start of g_machine; rows are ARGB8888
// words. One constant table per game program; never written.
#pragma once

#include <cstddef>
#include <cstdint>

struct GenesisVdp;
struct GvdpCapturedRow;

// Returns the native row's pixels; called with the fetch context it came with.
typedef const uint32_t* (*GameVideoRowFetch)(void* context);

struct GameVideo {
  // "off", "fit", "stage" or "W:H". 1 accepted, 0 refused (mode unchanged).
  int (*configure)(const char* mode);                                                       // 1
  int (*enabled)(void);                                                                     // 2
  // Width of the output row for this window; 320 or less: not wide.
  int (*width)(int window_w, int window_h, int native_w, int native_h);                     // 3
  // Third choice of row producer: a finished native row into an output row.
  void (*transform_row)(const GenesisVdp* machine, int line, const uint32_t* native_row, int native_w,
                        uint32_t* out_row, int out_w);                                      // 4
  // Host overlays on a finished output row, wide or native.
  void (*overlay_scanline)(const GenesisVdp* machine, int line, uint32_t* row, int row_width);  // 5
  // Second choice of row producer, without the capture record.
  void (*plain_scanline)(const GenesisVdp* machine, int line, int native_w, uint32_t* out_row, int out_w,
                         GameVideoRowFetch fetch, void* fetch_context);                     // 6
  // When present, replaces "the view is wide" in the decision to install the producer.
  int (*wants_rows)(void);                                                                  // 7
  // Asked before each row: non-zero makes the VDP capture the row's layers.
  int (*raster_enabled)(const GenesisVdp* machine);                                         // 8
  // First choice of row producer; capture is null when none was made.
  void (*scanline)(const GenesisVdp* machine, int line, int native_w, uint32_t* out_row, int out_w,
                   GameVideoRowFetch fetch, void* fetch_context, const GvdpCapturedRow* capture);  // 9
  // Whether a presentation rate above the game rate is set.
  void (*set_interpolation)(int on);                                                        // 10
  void (*interp_scanline)(const GenesisVdp* machine, int line, uint32_t* out_row, int out_w, int native_w,
                          const GvdpCapturedRow* capture);                                  // 11
  // An in-between frame at phase; 0 presents the normal frame buffer.
  int (*interp_frame)(double phase, uint32_t* out, int pitch, int height);                  // 12
  // After a save state, rollback snapshot or replay snapshot was loaded.
  void (*state_restored)(void);                                                             // 13
  // Producer state for rewind snapshots: (null, 0) asks for the size.
  size_t (*save_producer)(void* buffer, size_t capacity);                                   // 14
  // Restores what save_producer wrote; flag 0 only checks, 1 applies. 0 = failure.
  int (*load_producer)(const void* buffer, size_t length, int flag);                        // 15
  // Non-zero allows integer scaling of the wide canvas (a number, not a function).
  int32_t allow_integer_scale; uint32_t allow_integer_scale_pad;                            // 16
  // Integer scale and canvas size for integer-scaled presentation; 0 refuses.
  int (*canvas_geometry)(int window_w, int window_h, int native_w, int native_h, int* canvas_w,
                         int* canvas_h);                                                    // 17
  // Fills the canvas rows above and below the game picture.
  void (*canvas_complete)(const GenesisVdp* machine, uint32_t* pixels, int pitch, int width, int canvas_h,
                          int top, int rows);                                               // 18
  // Once after every emulated frame.
  void (*frame_complete)(const GenesisVdp* machine, uint32_t* pixels, int pitch, int width, int height,
                         int top, int rows);                                                // 19
  void* reserved;                                                                           // 20
};

enum : size_t { GAME_VIDEO_SLOTS = 20 };

#define GAME_VIDEO_SLOT(field, n) static_assert(offsetof(GameVideo, field) == ((n) - 1) * 8, #field)
GAME_VIDEO_SLOT(configure, 1);
GAME_VIDEO_SLOT(enabled, 2);
GAME_VIDEO_SLOT(width, 3);
GAME_VIDEO_SLOT(transform_row, 4);
GAME_VIDEO_SLOT(overlay_scanline, 5);
GAME_VIDEO_SLOT(plain_scanline, 6);
GAME_VIDEO_SLOT(wants_rows, 7);
GAME_VIDEO_SLOT(raster_enabled, 8);
GAME_VIDEO_SLOT(scanline, 9);
GAME_VIDEO_SLOT(set_interpolation, 10);
GAME_VIDEO_SLOT(interp_scanline, 11);
GAME_VIDEO_SLOT(interp_frame, 12);
GAME_VIDEO_SLOT(state_restored, 13);
GAME_VIDEO_SLOT(save_producer, 14);
GAME_VIDEO_SLOT(load_producer, 15);
GAME_VIDEO_SLOT(allow_integer_scale, 16);
GAME_VIDEO_SLOT(canvas_geometry, 17);
GAME_VIDEO_SLOT(canvas_complete, 18);
GAME_VIDEO_SLOT(frame_complete, 19);
GAME_VIDEO_SLOT(reserved, 20);
#undef GAME_VIDEO_SLOT
static_assert(sizeof(GameVideo) == GAME_VIDEO_SLOTS * 8, "GameVideo is 20 pointer-sized slots");

// 1 when the table has configure, enabled and width (the full wide-view set).
inline int game_video_full(const GameVideo* video) {
  return video && video->configure && video->enabled && video->width;
}

// HD OpenGL renderer: redraws a published raster frame (vdp_hd.h) at an
// integer internal scale of 1 to 64 into a render-target texture of the
// runner's SDL renderer. The GPU evaluates the composition rule once per
// output pixel from the frame's rows, spans, operator words, pattern rows and
// palettes, so the picture stays sharp at any scale. It keeps GPU copies of
// that data between frames and uploads only what changed, does not redraw a
// frame it already holds, times itself with GPU timestamps, and can check a
// frame against the reference renderer (GENESIS_HD_VERIFY_AT) and write it as
// a PNG (GENESIS_HD_CAPTURE). On any GL trouble it declines and the runner
// shows the native picture. The file formats are described in genesis_hd.md.
//
// Everything here runs on the thread that owns the SDL renderer and its GL
// context, between gvdp_hd_acquire and gvdp_hd_release of the frame drawn.
//
// Functions, by file:
//   genesis_hd.cpp         scale and renderer choice, creation, drawing,
//                          readback, invalidation, metrics, destruction
//   genesis_hd_shaders.cpp the vertex and fragment shaders
//   genesis_hd_files.cpp   the capture PNG and the decimal switches
#pragma once

#include <cstddef>
#include <cstdint>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;
struct ColorLut;
struct HdRasterHeader;
struct GenesisHdGpu;

// The renderer's statistics, in the renderer's own order.
struct HdGpuMetrics {
  uint64_t frames_drawn;
  uint64_t upload_bytes;  // all texture bytes specified or uploaded
  uint64_t source_bytes;  // of them: pattern rows and palettes
  uint64_t job_bytes;     // of them: rows, spans and operator words
  uint64_t gpu_upload_ns;
  uint64_t gpu_draw_ns;
  uint64_t gpu_samples;   // frames timed on the GPU
  uint64_t cpu_ticks;     // performance-counter ticks spent drawing
  uint32_t scale, target_width, target_height;
  uint64_t target_bytes;
  uint32_t timestamps;    // 1 when GPU timestamps are available
};

// The GPU's timing sets: a frame's GPU times are read at most this many
// draws after it.
enum : uint32_t { GENESIS_HD_TIMING_SETS = 8 };

// One frame timed on the GPU, with the internal scale and target size it
// was drawn at.
struct HdTimingSample {
  uint64_t frame, gpu_upload_ns, gpu_draw_ns, upload_bytes, cpu_ticks;
  uint32_t scale, width, height;
};

// The internal scale to use: requested when it is 1 to 64, else 1; but a
// GENESIS_INTERNAL_SCALE of only decimal digits with a value of 1 to 64 wins.
int genesis_hd_scale(int requested);
// Creates the window's SDL renderer, preferring the OpenGL driver (the hint
// is set for the one call and restored) when scale is above 1 or
// GENESIS_INTERNAL_SCALE is present and SDL_RENDER_DRIVER is not; SDL's
// default choice otherwise or when that fails. The renderer or null.
SDL_Renderer* genesis_hd_create_renderer(SDL_Window* window, uint32_t flags, int scale);
// Under the same conditions sets the SDL render-driver hint to "opengl" (and
// leaves it): 1 when SDL accepted it, else 0.
int genesis_hd_prefer_renderer(int scale);

// A GPU renderer for the runner's renderer, given its native frame texture;
// null when HD drawing is not possible there (not the "opengl" driver, no
// render targets, GL below 3, too small texture limits, shader trouble).
GenesisHdGpu* genesis_hd_gpu_create(SDL_Renderer* renderer, SDL_Texture* frame_texture);
// Draws the acquired frame at scale through colour table lut (null: raw
// colours). The HD picture (owned by gpu; its size may be below scale x the
// frame's when the GPU's limits require), or null: the caller presents the
// native frame. A frame it already holds with the same table is not redrawn.
// After a context change, a failed upload or a GL error every later call
// answers null.
SDL_Texture* genesis_hd_gpu_render(GenesisHdGpu* gpu, const HdRasterHeader* header, int scale,
                                   const ColorLut* lut);
// Reads the whole HD picture as ARGB8888, rows pitch bytes apart. 1, or 0
// without a picture or buffer, for pitch < width x 4 or >= 2^31, or when SDL
// fails.
int genesis_hd_gpu_readback(GenesisHdGpu* gpu, void* pixels, size_t pitch);
// Forgets everything uploaded: the next draw uploads and draws afresh.
void genesis_hd_gpu_invalidate(GenesisHdGpu* gpu);
// The statistics, or zeros for a null gpu.
void genesis_hd_gpu_metrics(const GenesisHdGpu* gpu, HdGpuMetrics* out);
// Timing sample n (0 the first; HdGpuMetrics::gpu_samples have been taken)
// with its scale: 1 while it is one of the last GENESIS_HD_TIMING_SETS taken,
// else 0 (out untouched; also for a null gpu).
int genesis_hd_gpu_timing_sample(const GenesisHdGpu* gpu, uint64_t n, HdTimingSample* out);
// Writes the GENESIS_HD_TIMINGS file, prints the statistics and frees
// everything. GL objects are deleted only while the creation's context is
// current. Null is harmless.
void genesis_hd_gpu_destroy(GenesisHdGpu* gpu);

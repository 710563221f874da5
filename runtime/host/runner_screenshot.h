// PNG screenshots for diagnostics: the runner's own minimal encoder (8-bit
// RGB, no filtering, deflate stored blocks; runner_files.md) and the
// screenshot of the presented frame, optionally with the game's own overlays
// composed on a private copy. Main thread.
#pragma once

#include <cstdint>

// Writes width x height ARGB8888 pixels (row stride in pixels, at least
// width) as an RGB PNG at path, alpha dropped. Built in memory and stored by
// the atomic file replace: 0 on success; 1 when the file is in place but its
// folder's entry could not be committed (errno says why); -1 when a buffer
// cannot be had, the size is unusable or the store fails (no partial file is
// left).
int png_write_argb(const char* path, const uint32_t* pixels, int32_t width, int32_t height, int32_t stride);
// The frame a screenshot takes: the runner's frame buffer with its current
// size (the frame loop sets it after each frame's layout and the presentation
// again; null: none yet).
void runner_screenshot_source(const uint32_t* pixels, int32_t width, int32_t height, int32_t stride);
// Writes the current frame at path (relative: under the runner's file
// folder); with GENESIS_SCREENSHOT_HOST_UI exactly "1" and game UI showing,
// the game's overlays are drawn on a copy first. 1 when written, else 0
// (also before the first frame: "no frame yet"); a notice either way.
int runner_write_screenshot_file(const char* path);

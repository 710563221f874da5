// The runner's on-screen notice: one short line that says what a save, a
// load or a screenshot did ("State 1 saved", "Load failed: damaged file"),
// drawn with the overlay kit in a panel at the top of the window for two
// seconds; a newer notice replaces the one showing. Drawn over the presented
// picture only: the frame buffer, screenshots, thumbnails and picture hashes
// never hold it. The standard-error lines of those actions stay as they are.
// Main thread only.
#pragma once

#include <cstdint>

#include <SDL_rect.h>

struct SDL_Renderer;

enum : int {
  RUNNER_NOTICE_MS = 2000,       // how long a notice shows
  RUNNER_NOTICE_CHARS = 56,      // longer texts are cut
  RUNNER_NOTICE_ADVANCE = 6,     // pixels a character (the glyphs' ink is 5 wide)
  RUNNER_NOTICE_PAD_X = 6,       // left and right of the text, outline included
  RUNNER_NOTICE_PAD_Y = 5,       // above and below it
  RUNNER_NOTICE_H = 8 + 2 * RUNNER_NOTICE_PAD_Y,
  RUNNER_NOTICE_MAX_W = RUNNER_NOTICE_CHARS * RUNNER_NOTICE_ADVANCE + 2 * RUNNER_NOTICE_PAD_X,
};

// The colours of the panel: its fill, the outline of a success and of a
// failure, and the text.
enum : uint32_t {
  RUNNER_NOTICE_FILL = 0xEC101A31u,
  RUNNER_NOTICE_OK = 0xFFF6C66Bu,
  RUNNER_NOTICE_FAILED = 0xFFE0524Au,
  RUNNER_NOTICE_INK = 0xFFF2F1EAu,
};

// Shows text (a failure when failed is non-zero) from now on for two seconds.
void runner_notice_show(const char* text, int failed);
// printf-style runner_notice_show.
void runner_notice_showf(int failed, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The text showing at now_ms (SDL_GetTicks64), or null.
const char* runner_notice_text(uint64_t now_ms);
// While on (fast-forward held), runner_notice_draw adds a small ">>" panel
// at the bottom right of the area.
void runner_notice_fast_forward(int on);
// Just before a present: the panel of a showing notice, centred at the top of
// the panel area (runner_panel_area), and the fast-forward marker. The
// textures are made on first use; on failure nothing is drawn this time.
void runner_notice_draw(SDL_Renderer* renderer, int picture_scale);
// The same with the notice at the bottom of the area (2 units above its
// edge), for an overlay whose title is at the top: in the slot menu it falls
// below the grid of slots.
void runner_notice_draw_at_bottom(SDL_Renderer* renderer, int picture_scale);
// Drops the panels' textures (render targets reset, shutdown).
void runner_notice_destroy_texture(void);

// The area the runner's panels (notice, marker, hold-to-load) are laid out
// in, so that they grow with the presented picture: the renderer's logical
// area, which SDL scales with the picture (k 1); without one, the output
// divided by picture_scale (the whole scale of an integer canvas; 1 or less
// counts as 1), each unit drawn k = picture_scale pixels wide, centred by the
// output's remainder (x0, y0).
struct RunnerPanelArea {
  int w, h, k, x0, y0;
};
RunnerPanelArea runner_panel_area(SDL_Renderer* renderer, int picture_scale);
// A rectangle of the area in the renderer's coordinates.
SDL_Rect runner_panel_place(const RunnerPanelArea& area, const SDL_Rect& rect);
// The marker's place in an area of ref_width x ref_height: 8 in from its
// bottom-right corner; 0 when the area is too small (width or height 40 or
// less).
int runner_notice_marker_rect(int ref_width, int ref_height, SDL_Rect* out);

// The panel's pixels for text: width x RUNNER_NOTICE_H ARGB pixels into
// pixels (RUNNER_NOTICE_MAX_W a row). The width drawn.
int runner_notice_paint(const char* text, int failed, uint32_t* pixels);
// The panel's place in a reference area: its own size, shrunk to the area's
// width less 16 (keeping its shape), 8 below the top. 0 when the area is too
// small (width or height 24 or less).
int runner_notice_rect(int panel_width, int ref_width, int ref_height, SDL_Rect* out);

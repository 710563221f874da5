// The window layer's pure rules, for its own file and its tests: reading the
// two environment switches, the two sizing passes of the own window and the
// metrics.
#pragma once

struct LauncherSize {
  int w;
  int h;
};

// REZ_FORCE_USABLE_BOUNDS: true with the size when the text reads "%dx%d"
// with both numbers above 0.
bool launcher_platform_parse_bounds(const char* text, int* w, int* h);
// REZ_FORCE_SCALE: its number when above 1 and at most 4, else 0.
float launcher_platform_parse_scale(const char* text);

// The size the own window is created at for a requested logical size in a
// usable area (not positive: none): fitted within the area less 64 pixels
// each way, shrunk no further than 820 x 600 while the area allows.
LauncherSize launcher_platform_first_size(int req_w, int req_h, int usable_w, int usable_h);

// Window borders: top, left, bottom, right.
struct LauncherBorders {
  int top;
  int left;
  int bottom;
  int right;
};

struct LauncherSecondSize {
  int w;
  int h;
  bool maximise;  // after setting the size
};

// The second pass with a usable area: the target (requested size times the
// ratio) when it fits within the area less the borders and a margin of
// 2 x (16 x ratio) or when nothing is available; else clamped to the
// available size, then maximised.
LauncherSecondSize launcher_platform_second_size(int target_w, int target_h, float ratio, int area_w, int area_h,
                                                 const LauncherBorders& borders);
// Where a window of extent goes in an area of extent at origin, centred
// between the borders but never before origin + lead.
int launcher_platform_centre(int origin, int area_extent, int window_extent, int lead, int trail);

struct LauncherMetrics {
  int logical_w;
  int logical_h;
  float scale;
  float ratio;
};

// Metrics from the window and drawable sizes, the display's horizontal DPI
// (0 or less: unknown) and a forced scale (0: none).
LauncherMetrics launcher_platform_metrics(int window_w, int window_h, int drawable_w, int drawable_h, float dpi,
                                          float forced_scale);

struct LauncherRect {
  int x;
  int y;
  int w;
  int h;
};

// Where an attached window at `window` (its client area) goes when it must
// be at least need_w x need_h: each side raised to the need, but not beyond
// the usable area less the borders (a side already larger stays); then moved
// left and up only as far as it takes to end inside the area, never before
// its start. An area not above 0 limits nothing.
LauncherRect launcher_platform_grown_rect(const LauncherRect& window, int need_w, int need_h, const LauncherRect& area,
                                          const LauncherBorders& borders);

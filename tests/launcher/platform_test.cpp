// The launcher's window layer without a display: the sizing passes and the
// metrics as tables, a visit to a host's SDL renderer on SDL's dummy video
// driver (refusal, reset, every setting put back), pictures decoded and made
// SDL textures (the header limit, the colour key read back from a drawn
// frame, destruction), and the gamepad slots over SDL's virtual joysticks.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/launcher_platform.h"
#include "launcher/core/launcher_platform_internal.h"
#include "tests/host/virtual_pad.h"
#include "tests/launcher/platform_fixture.h"

namespace {

// ---- sizing passes and metrics -------------------------------------------------

TEST(LauncherSizing, FirstPass) {
  // Each row gives the request, the usable area and the expected size. 64 pixels come off each
  // usable side, then the request is shrunk in proportion. A 1000 x 3000 area leaves 936 across,
  // and 880 x 936 / 1100 = 748.8 gives 749, so the result is rounded. Only then are the floors of
  // 820 x 600 applied, and these in turn stop at the available size: 700 - 64 = 636 wins over
  // both.
  struct Case {
    int req_w, req_h, usable_w, usable_h, w, h;
  } cases[] = {
      {1100, 880, 1280, 720, 820, 656},    // shrunk by 656/880
      {1100, 880, 1920, 1080, 1100, 880},  // fits
      {1100, 880, 1164, 944, 1100, 880},   // fits exactly within the 64-pixel margin
      {1100, 880, 50, 50, 1100, 880},      // nothing available: the request
      {1100, 880, 64, 2000, 1100, 880},    // no width available
      {1100, 880, 0, 0, 1100, 880},        // no usable area
      {1100, 880, 1000, 3000, 936, 749},   // width-limited, above both floors
      {2000, 2000, 2000, 864, 820, 800},   // 800 x 800: the width raised to 820
      {3000, 1000, 964, 3000, 900, 600},   // 900 x 300: the height raised to 600
      {2000, 400, 864, 2000, 800, 600},    // 800 x 160: 820 out of reach, the height raised
      {2000, 2000, 700, 700, 636, 636},    // floors out of reach: capped at the available size
      {1000, 3000, 3000, 664, 820, 600},   // 200 x 600: the width raised
  };
  for (const Case& c : cases) {
    const LauncherSize s = launcher_platform_first_size(c.req_w, c.req_h, c.usable_w, c.usable_h);
    EXPECT_EQ(s.w, c.w) << c.req_w << "x" << c.req_h << " in " << c.usable_w << "x" << c.usable_h;
    EXPECT_EQ(s.h, c.h) << c.req_w << "x" << c.req_h << " in " << c.usable_w << "x" << c.usable_h;
  }
}

// Both parsers read text that may come from an environment variable, so null, empty and malformed
// input must end in a plain "not set" result.
TEST(LauncherSizing, Switches) {
  struct Bounds {
    const char* text;
    bool ok;
    // A refused text must leave 0 in both outputs, also when one half is good, as in 1280x-5.
    int w, h;
  } bounds[] = {{"1280x720", true, 1280, 720}, {"1x1", true, 1, 1}, {"0x720", false, 0, 0}, {"1280x-5", false, 0, 0},
                {"1280", false, 0, 0},         {"", false, 0, 0},   {nullptr, false, 0, 0}, {"wide", false, 0, 0}};
  for (const Bounds& b : bounds) {
    int w = 0, h = 0;
    EXPECT_EQ(launcher_platform_parse_bounds(b.text, &w, &h), b.ok) << (b.text ? b.text : "(null)");
    EXPECT_EQ(w, b.w);
    EXPECT_EQ(h, b.h);
  }
  struct Scale {
    const char* text;
    // 0 stands for "no forced scale". 1.5, 2 and 4 are taken, while 1 and 5 fall outside the
    // accepted range and give 0 like text that is no number.
    float scale;
  } scales[] = {{"2", 2.0f}, {"4", 4.0f}, {"1.5", 1.5f}, {"5", 0.0f},    {"1", 0.0f},
                {"0", 0.0f}, {"", 0.0f},  {"x", 0.0f},   {nullptr, 0.0f}};
  for (const Scale& s : scales)
    EXPECT_EQ(launcher_platform_parse_scale(s.text), s.scale) << (s.text ? s.text : "(null)");
}

// The second pass fits the target into the area left after borders and a margin of 16 pixels times
// the ratio on each side. With the frame, 912 - 32 - 30 - 4 = 846 is the height, while 1140 - 32 -
// 8 = 1100 still fits across. At ratio 2 the margin takes 64, so 1920 gives 1856. Shrinking either
// side asks for a maximised window.
TEST(LauncherSizing, SecondPass) {
  const LauncherBorders none = {0, 0, 0, 0}, frame = {30, 4, 4, 4};
  struct Case {
    int target_w, target_h;
    float ratio;
    int area_w, area_h;
    LauncherBorders b;
    int w, h;
    bool maximise;
  } cases[] = {
      {1100, 880, 1.0f, 1920, 1080, none, 1100, 880, false},   // fits
      {1100, 880, 1.0f, 1132, 912, none, 1100, 880, false},    // fits with the 2 x 16 margin exactly
      {1100, 880, 1.0f, 1131, 912, none, 1099, 880, true},     // one pixel short: clamped, maximised
      {1100, 880, 1.0f, 1140, 912, frame, 1100, 846, true},    // the borders count
      {2200, 1760, 2.0f, 1920, 1080, none, 1856, 1016, true},  // ratio 2: a 64-pixel margin
      {2200, 1760, 2.0f, 2264, 1824, none, 2200, 1760, false},
      {1100, 880, 1.0f, 20, 20, none, 1100, 880, false},  // nothing available: the target
  };
  // The sides are clamped separately, without keeping the proportions: at 1131 x 912 the width
  // becomes 1099 and the height stays 880.
  for (const Case& c : cases) {
    const LauncherSecondSize s =
        launcher_platform_second_size(c.target_w, c.target_h, c.ratio, c.area_w, c.area_h, c.b);
    EXPECT_EQ(s.w, c.w) << c.area_w << "x" << c.area_h << " r " << c.ratio;
    EXPECT_EQ(s.h, c.h) << c.area_w << "x" << c.area_h << " r " << c.ratio;
    EXPECT_EQ(s.maximise, c.maximise) << c.area_w << "x" << c.area_h << " r " << c.ratio;
  }
}

// The window is centred in what the borders leave free, and the result is where its content
// starts, after the leading border: 30 + (1080 - 30 - 4 - 880) / 2 = 113. A window larger than the
// area starts right after that border, as 50 + 30 = 80 does. A negative origin is a display to the
// left of the main one.
TEST(LauncherSizing, Centring) {
  struct Case {
    int origin, extent, window, lead, trail, at;
  } cases[] = {
      {0, 1920, 1100, 0, 0, 410},     {100, 1920, 1100, 0, 0, 510}, {0, 1080, 880, 30, 4, 113},
      {0, 1000, 1200, 0, 0, 0},       {50, 1000, 1200, 30, 4, 80},  // never left of or above the area
      {-1280, 1280, 640, 2, 2, -960},
  };
  for (const Case& c : cases)
    EXPECT_EQ(launcher_platform_centre(c.origin, c.extent, c.window, c.lead, c.trail), c.at)
        << c.origin << " " << c.extent << " " << c.window;
}

// Growing raises each side to the needed length if it is shorter, caps it at the area less the
// borders, and then moves the window only as far as it must to fit.
TEST(LauncherSizing, GrownAttachedWindow) {
  const LauncherBorders none = {0, 0, 0, 0};
  // The 30 is above the content and the 4 below, with 2 on either side. Thus the moved window ends
  // at 1920 - 2 - 640 = 1278 and 1080 - 4 - 420 = 656, and the capped one measures 600 - 4 = 596
  // by 400 - 34 = 366.
  const LauncherBorders frame = {30, 2, 4, 2};
  struct Case {
    const char* what;
    LauncherRect window;
    int need_w, need_h;
    LauncherRect area;
    LauncherBorders borders;
    LauncherRect expected;
  } cases[] = {
      {"grows in place", {100, 100, 320, 240}, 640, 420, {0, 0, 1920, 1080}, none, {100, 100, 640, 420}},
      {"a larger side stays", {10, 10, 900, 240}, 640, 420, {0, 0, 1920, 1080}, none, {10, 10, 900, 420}},
      {"moved back onto the area", {1700, 900, 320, 240}, 640, 420, {0, 0, 1920, 1080}, frame, {1278, 656, 640, 420}},
      {"never before the area", {-50, -20, 320, 240}, 640, 420, {0, 0, 1920, 1080}, frame, {2, 30, 640, 420}},
      {"at most the area", {0, 0, 320, 240}, 640, 420, {0, 0, 600, 400}, frame, {2, 30, 596, 366}},
      {"a second display", {-1200, 50, 320, 240}, 640, 420, {-1280, 0, 1280, 1024}, none, {-1200, 50, 640, 420}},
      {"no area known", {5, 5, 320, 240}, 640, 420, {0, 0, 0, 0}, none, {5, 5, 640, 420}},
  };
  // An area of zero size means that it is unknown; the window then grows where it stands, with no
  // cap and no move.
  for (const Case& c : cases) {
    const LauncherRect r = launcher_platform_grown_rect(c.window, c.need_w, c.need_h, c.area, c.borders);
    EXPECT_EQ(r.x, c.expected.x) << c.what;
    EXPECT_EQ(r.y, c.expected.y) << c.what;
    EXPECT_EQ(r.w, c.expected.w) << c.what;
    EXPECT_EQ(r.h, c.expected.h) << c.what;
  }
}

// Scale is drawable pixels per logical unit, and ratio is window units per logical unit. They
// differ when the drawable is larger than the window: forced scale 4 on a 2200 drawable gives 550
// logical units, and the 1100 wide window gives ratio 2.
TEST(LauncherSizing, Metrics) {
  struct Case {
    int ww, wh, dw, dh;
    // 0 means unknown for the DPI and not forced for the scale. A forced scale comes first, then
    // the drawable's own factor, then DPI / 96, which is held at 1 or more, so 50 DPI does not
    // shrink anything.
    float dpi, forced;
    int lw, lh;
    float scale, ratio;
  } cases[] = {
      {1100, 880, 1100, 880, 0, 0, 1100, 880, 1.0f, 1.0f},          // plain
      {1100, 880, 1100, 880, 96, 0, 1100, 880, 1.0f, 1.0f},         // 96 DPI is scale 1
      {1200, 900, 1200, 900, 144, 0, 800, 600, 1.5f, 1.5f},         // dense display, same-size drawable
      {1100, 880, 2200, 1760, 0, 0, 1100, 880, 2.0f, 1.0f},         // the system's high-DPI drawable
      {1100, 880, 2200, 1760, 192, 0, 1100, 880, 2.0f, 1.0f},       // DPI not read for a high-DPI drawable
      {2200, 1760, 2200, 1760, 0, 2, 1100, 880, 2.0f, 2.0f},        // forced
      {1100, 880, 2200, 1760, 0, 4, 550, 440, 4.0f, 2.0f},          // forced over a high-DPI drawable
      {1000, 700, 1000, 700, 50, 0, 1000, 700, 1.0f, 1.0f},         // thin display: never below 1
      {0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 1.0f},                         // no window size
      {1001, 801, 1001, 801, 0, 3, 333, 267, 3.0f, 1001.0f / 333},  // truncated logical size
  };
  for (const Case& c : cases) {
    const LauncherMetrics m = launcher_platform_metrics(c.ww, c.wh, c.dw, c.dh, c.dpi, c.forced);
    EXPECT_EQ(m.logical_w, c.lw) << c.ww << " " << c.dw << " dpi " << c.dpi << " forced " << c.forced;
    EXPECT_EQ(m.logical_h, c.lh) << c.ww << " " << c.dw << " dpi " << c.dpi << " forced " << c.forced;
    EXPECT_FLOAT_EQ(m.scale, c.scale) << c.ww << " " << c.dw << " dpi " << c.dpi;
    // The ratio comes from the truncated logical width: 1001 / 3 gives 333, and 1001 / 333 is
    // slightly more than 3. This keeps logical width times ratio equal to the window width.
    EXPECT_FLOAT_EQ(m.ratio, c.ratio) << c.ww << " " << c.dw << " dpi " << c.dpi;
  }
}

// ---- a host's renderer on the dummy video driver ------------------------------

// Everything of a renderer's state the visit must put back.
struct RendererState {
  SDL_Texture* target;
  SDL_Rect viewport, clip;
  float sx, sy;
  int lw, lh;
  SDL_bool clip_on, integer;
  Uint8 rgba[4];
  SDL_BlendMode blend;

  // SDL reports viewport and clip in units of the current scale and for the current target. Two
  // snapshots are therefore comparable only as a whole: a wrong scale also shows up as a different
  // viewport.
  static RendererState of(SDL_Renderer* r) {
    RendererState s = {};
    s.target = SDL_GetRenderTarget(r);
    SDL_RenderGetViewport(r, &s.viewport);
    SDL_RenderGetClipRect(r, &s.clip);
    SDL_RenderGetScale(r, &s.sx, &s.sy);
    SDL_RenderGetLogicalSize(r, &s.lw, &s.lh);
    s.clip_on = SDL_RenderIsClipEnabled(r);
    s.integer = SDL_RenderGetIntegerScale(r);
    SDL_GetRenderDrawColor(r, &s.rgba[0], &s.rgba[1], &s.rgba[2], &s.rgba[3]);
    SDL_GetRenderDrawBlendMode(r, &s.blend);
    return s;
  }
};

// Scales are compared exactly, because a setting put back must be the saved value and not one
// close to it.
void expect_same(const RendererState& a, const RendererState& b, const char* what) {
  EXPECT_EQ(a.target, b.target) << what;
  EXPECT_TRUE(SDL_RectEquals(&a.viewport, &b.viewport))
      << what << ": viewport " << a.viewport.x << "," << a.viewport.y << " " << a.viewport.w << "x" << a.viewport.h
      << " against " << b.viewport.x << "," << b.viewport.y << " " << b.viewport.w << "x" << b.viewport.h;
  EXPECT_TRUE(SDL_RectEquals(&a.clip, &b.clip)) << what;
  EXPECT_EQ(a.sx, b.sx) << what;
  EXPECT_EQ(a.sy, b.sy) << what;
  EXPECT_EQ(a.lw, b.lw) << what;
  EXPECT_EQ(a.lh, b.lh) << what;
  EXPECT_EQ(a.clip_on, b.clip_on) << what;
  EXPECT_EQ(a.integer, b.integer) << what;
  EXPECT_EQ(0, memcmp(a.rgba, b.rgba, 4)) << what;
  EXPECT_EQ(a.blend, b.blend) << what;
}

// Two host windows, each with its own renderer. Most tests use the first pair; the second supplies
// a renderer that does not belong to the first window. Software renderers can draw to target
// textures and read pixels back without a graphics device.
class DummyVideo : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL picks its video driver during SDL_Init, so the hint has to be set before.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    for (int i = 0; i < 2; ++i) {
      windows_[i] = SDL_CreateWindow("host", 0, 0, 640, 480, 0);
      ASSERT_NE(windows_[i], nullptr) << SDL_GetError();
      renderers_[i] = SDL_CreateRenderer(windows_[i], -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
      ASSERT_NE(renderers_[i], nullptr) << SDL_GetError();
    }
  }
  void TearDown() override {
    // The chosen renderer is kept outside this fixture and outlives the test, so it is dropped
    // before the renderer it points to is destroyed.
    launcher_texture_set_sdl_renderer(nullptr);
    for (int i = 0; i < 2; ++i) {
      // TearDown also runs after a failed assertion in SetUp, when some of these are still null.
      // Each renderer goes before the window it draws into.
      if (renderers_[i]) SDL_DestroyRenderer(renderers_[i]);
      if (windows_[i]) SDL_DestroyWindow(windows_[i]);
    }
    SDL_Quit();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
  }
  SDL_Window* windows_[2] = {};
  SDL_Renderer* renderers_[2] = {};
};

TEST_F(DummyVideo, AttachRefusesAnotherWindowsRenderer) {
  SDL_Renderer* host = renderers_[0];
  // The settings are unlike SDL's defaults, so an attach that reset the renderer before checking
  // its arguments would be noticed.
  SDL_RenderSetLogicalSize(host, 320, 224);
  SDL_SetRenderDrawColor(host, 9, 8, 7, 6);
  const RendererState before = RendererState::of(host);
  LauncherPlatform p;
  // The fill pattern makes a write to any byte of the struct visible. A refused attach has to
  // leave the caller's struct as it was, and not clear it.
  memset(&p, 0x5A, sizeof p);
  const LauncherPlatform untouched = p;
  // Both pointers are valid here; the call is refused only because the renderer belongs to the
  // other window.
  EXPECT_FALSE(launcher_platform_attach_sdl2(&p, windows_[0], renderers_[1]));
  EXPECT_FALSE(launcher_platform_attach_sdl2(&p, nullptr, host));
  EXPECT_FALSE(launcher_platform_attach_sdl2(&p, windows_[0], nullptr));
  EXPECT_FALSE(launcher_platform_attach_sdl2(nullptr, windows_[0], host));
  EXPECT_EQ(0, memcmp(&p, &untouched, sizeof p));
  expect_same(RendererState::of(host), before, "refused");
}

// Host states of a running game: a logical size with clipping, a plain
// scale and viewport, a render target with integer scaling.
TEST_F(DummyVideo, AttachResetsAndCloseRestoresEverything) {
  SDL_Renderer* host = renderers_[0];
  SDL_Texture* canvas = SDL_CreateTexture(host, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 400, 300);
  ASSERT_NE(canvas, nullptr);
  // A zero in lw, sx or viewport.w means that the setting is not made. A logical size brings its
  // own scale and viewport, so a case gives either that size or an explicit scale and viewport.
  struct Case {
    const char* name;
    SDL_Texture* target;
    int lw, lh;
    bool integer;
    float sx, sy;
    SDL_Rect viewport, clip;
    bool clip_on;
    Uint8 rgba[4];
    SDL_BlendMode blend;
  } cases[] = {
      {"logical",
       nullptr,
       320,
       224,
       false,
       0,
       0,
       {0, 0, 0, 0},
       {10, 20, 100, 50},
       true,
       {1, 2, 3, 4},
       SDL_BLENDMODE_ADD},
      {"scaled",
       nullptr,
       0,
       0,
       false,
       2.0f,
       3.0f,
       {5, 6, 70, 80},
       {0, 0, 0, 0},
       false,
       {200, 100, 50, 25},
       SDL_BLENDMODE_MOD},
      {"target", canvas, 200, 150, true, 0, 0, {0, 0, 0, 0}, {1, 1, 30, 30}, true, {0, 0, 0, 255}, SDL_BLENDMODE_BLEND},
  };
  for (const Case& c : cases) {
    // The target has to be set first, because SDL changes viewport, clip, scale and logical size
    // when the target changes.
    SDL_SetRenderTarget(host, c.target);
    if (c.lw) SDL_RenderSetLogicalSize(host, c.lw, c.lh);
    SDL_RenderSetIntegerScale(host, c.integer ? SDL_TRUE : SDL_FALSE);
    // The scale goes before viewport and clip, which SDL multiplies by the scale in force at the
    // call. At 2 x 3 the viewport {5, 6, 70, 80} covers 140 x 240 pixels from 10,18.
    if (c.sx > 0) SDL_RenderSetScale(host, c.sx, c.sy);
    if (c.viewport.w) SDL_RenderSetViewport(host, &c.viewport);
    SDL_RenderSetClipRect(host, c.clip_on ? &c.clip : nullptr);
    SDL_SetRenderDrawColor(host, c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]);
    SDL_SetRenderDrawBlendMode(host, c.blend);
    // The snapshot is read back from SDL instead of taken from the table, since SDL derives some
    // values itself, such as the scale that follows from a logical size.
    const RendererState before = RendererState::of(host);

    LauncherPlatform p = {};
    ASSERT_TRUE(launcher_platform_attach_sdl2(&p, windows_[0], host)) << c.name;
    EXPECT_TRUE(p.attached);
    EXPECT_EQ(p.gl_context, nullptr);
    // Read before the launcher draws, so these values are the work of attach alone. The launcher
    // needs the plain window: no target, no clip, scale 1 and the full 640 x 480.
    const RendererState during = RendererState::of(host);
    EXPECT_EQ(during.target, nullptr) << c.name;
    EXPECT_EQ(during.lw, 0) << c.name;
    EXPECT_EQ(during.integer, SDL_FALSE) << c.name;
    EXPECT_EQ(during.sx, 1.0f) << c.name;
    EXPECT_EQ(during.sy, 1.0f) << c.name;
    const SDL_Rect whole = {0, 0, 640, 480};
    EXPECT_TRUE(SDL_RectEquals(&during.viewport, &whole)) << c.name;
    EXPECT_EQ(during.clip_on, SDL_FALSE) << c.name;
    // The drawable is as large as the window and the scale is 1, so logical, drawable and window
    // sizes agree.
    EXPECT_EQ(p.logical_width, 640);
    EXPECT_EQ(p.logical_height, 480);
    EXPECT_EQ(p.drawable_width, 640);
    EXPECT_EQ(p.drawable_height, 480);
    EXPECT_EQ(p.ui_scale, 1.0f);
    EXPECT_EQ(p.window_ratio, 1.0f);

    // The launcher draws its own way meanwhile.
    SDL_SetRenderDrawColor(host, 255, 255, 255, 255);
    // Colour and blend mode now differ from what the host had, so close must also bring back what
    // drawing changed, not just what attach reset.
    SDL_SetRenderDrawBlendMode(host, SDL_BLENDMODE_NONE);
    SDL_RenderFillRect(host, nullptr);
    launcher_platform_present(&p);

    launcher_platform_close(&p);
    expect_same(RendererState::of(host), before, c.name);
    // Close empties the struct, which is what lets it be attached again, but it does not destroy
    // the window or the renderer, as the host owns both.
    EXPECT_EQ(p.window, nullptr);
    EXPECT_FALSE(p.attached);
    EXPECT_NE(SDL_GetRenderer(windows_[0]), nullptr) << "the host's renderer stays";

    // Back to a plain renderer for the next case. The target goes first so that the other calls
    // act on the window and not on the canvas, which also must not be the target when it is
    // destroyed below.
    SDL_SetRenderTarget(host, nullptr);
    SDL_RenderSetLogicalSize(host, 0, 0);
    SDL_RenderSetIntegerScale(host, SDL_FALSE);
    SDL_RenderSetScale(host, 1, 1);
    SDL_RenderSetViewport(host, nullptr);
  }
  SDL_DestroyTexture(canvas);
}

// A game window at scale 1 grows to the launcher's size while the launcher
// shows and gets its own size and place back at close; an own-size window,
// a large enough one and a fullscreen one are left as they are.
TEST_F(DummyVideo, SmallAttachedWindowGrowsAndIsPutBack) {
  // A stated area of 1920 x 1080 has room for 640 x 420 at 40,30, whatever display size the driver
  // reports.
  ScopedEnv bounds("REZ_FORCE_USABLE_BOUNDS", "1920x1080");
  SDL_Window* w = windows_[0];
  SDL_SetWindowSize(w, 320, 240);
  SDL_SetWindowPosition(w, 40, 30);
  // The host's own minimum is unlike both 0 and the grown size, so the check after close can tell
  // a restored value from a cleared or a leftover one.
  SDL_SetWindowMinimumSize(w, 100, 80);
  LauncherPlatform p = {};
  ASSERT_TRUE(launcher_platform_attach_sdl2(&p, w, renderers_[0]));
  EXPECT_EQ(p.logical_width, 320);
  // The needed size is in logical units; at scale 1 these equal window units, so the expected
  // window size is the same 640 x 420.
  EXPECT_TRUE(launcher_platform_grow_attached(&p, 640.0f, 420.0f));
  int ww = 0, wh = 0;
  SDL_GetWindowSize(w, &ww, &wh);
  EXPECT_EQ(ww, 640);
  EXPECT_EQ(wh, 420);
  EXPECT_EQ(p.logical_width, 640) << "the metrics follow at once";
  EXPECT_EQ(p.logical_height, 420);
  int min_w = 0, min_h = 0;
  SDL_GetWindowMinimumSize(w, &min_w, &min_h);
  EXPECT_EQ(min_w, 640) << "not made smaller while the launcher shows";
  EXPECT_EQ(min_h, 420);
  EXPECT_FALSE(launcher_platform_grow_attached(&p, 640.0f, 420.0f)) << "large enough now";
  EXPECT_TRUE(launcher_platform_grow_attached(&p, 700.0f, 420.0f)) << "a wider frame";
  // The window has grown twice by now. Close must return to the 320 x 240 from before the first
  // growth, so the second one must not save 640 x 420 over it.
  launcher_platform_close(&p);
  SDL_GetWindowSize(w, &ww, &wh);
  int x = 0, y = 0;
  SDL_GetWindowPosition(w, &x, &y);
  EXPECT_EQ(ww, 320);
  EXPECT_EQ(wh, 240);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 30);
  SDL_GetWindowMinimumSize(w, &min_w, &min_h);
  EXPECT_EQ(min_w, 100) << "the host's least size again";
  EXPECT_EQ(min_h, 80);

  // Large enough: nothing asked, nothing put back.
  SDL_SetWindowSize(w, 800, 600);
  // The struct is used again after close. A call that had nothing to grow must leave no saved size
  // behind, or this close would resize the host's window.
  ASSERT_TRUE(launcher_platform_attach_sdl2(&p, w, renderers_[0]));
  EXPECT_FALSE(launcher_platform_grow_attached(&p, 640.0f, 420.0f));
  launcher_platform_close(&p);
  SDL_GetWindowSize(w, &ww, &wh);
  EXPECT_EQ(ww, 800);
  EXPECT_EQ(wh, 600);
}

TEST_F(DummyVideo, AttachedMetricsFollowTheForcedScale) {
  // The switch is read at attach, so it has to be set earlier. A 640 x 480 window at scale 2 has
  // 320 x 240 logical units, each two window units wide.
  ScopedEnv scale("REZ_FORCE_SCALE", "2");
  LauncherPlatform p = {};
  ASSERT_TRUE(launcher_platform_attach_sdl2(&p, windows_[0], renderers_[0]));
  EXPECT_EQ(p.ui_scale, 2.0f);
  EXPECT_EQ(p.logical_width, 320);
  EXPECT_EQ(p.logical_height, 240);
  EXPECT_EQ(p.window_ratio, 2.0f);
  SDL_SetWindowSize(windows_[0], 800, 600);
  // After a resize the struct is brought up to date by this call: 800 / 2 = 400 and 600 / 2 = 300.
  launcher_platform_refresh_metrics(&p);
  EXPECT_EQ(p.logical_width, 400);
  EXPECT_EQ(p.logical_height, 300);
  launcher_platform_close(&p);
}

// ---- pictures and SDL textures -------------------------------------------------

Rgba solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  Rgba px;
  for (int i = 0; i < w * h; ++i) px.insert(px.end(), {r, g, b, 255});
  return px;
}

// Five cells: the key colour, the same again, off by 1, off by exactly 24
// and off by 25 in one channel.
const Rgba kKeyCells = {100, 150, 200, 255, 100, 150, 200, 255, 100, 151,
                        200, 255, 100, 150, 176, 255, 125, 150, 200, 255};
// The background of the colour key test. It is far from all five cells, so a cell that lets it
// through cannot be taken for a drawn one.
const uint8_t kMagenta[3] = {255, 0, 255};

TEST(LauncherImage, DecodesPngJpegAndTga) {
  // Red, green, blue and half-transparent white. An exact comparison then finds swapped channels,
  // a changed row order and a lost alpha value.
  const Rgba px = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
  struct Case {
    std::string path;
    bool exact;  // JPEG is lossy and has no alpha
  } cases[] = {{write_png("two.png", 2, 2, px), true},
               {write_tga("two.tga", 2, 2, px), true},
               {write_jpg("two.jpg", 16, 8, solid(16, 8, 40, 160, 220)), false}};
  for (const Case& c : cases) {
    int w = 0, h = 0;
    unsigned char* out = launcher_image_load_rgba(c.path.c_str(), &w, &h);
    ASSERT_NE(out, nullptr) << c.path;
    if (c.exact) {
      EXPECT_EQ(w, 2);
      EXPECT_EQ(h, 2);
      EXPECT_EQ(0, memcmp(out, px.data(), px.size())) << c.path;
    } else {
      EXPECT_EQ(w, 16);
      EXPECT_EQ(h, 8);
      // One flat colour survives lossy compression almost unchanged, so 3 steps of tolerance are
      // enough. JPEG stores no alpha, which the loader has to supply as 255.
      EXPECT_NEAR(out[0], 40, 3);
      EXPECT_NEAR(out[1], 160, 3);
      EXPECT_NEAR(out[2], 220, 3);
      EXPECT_EQ(out[3], 255);
    }
    // The caller owns the decoded pixels and gives them back through the launcher's own function.
    launcher_image_free(out);
  }
  // The size outputs may be left out.
  unsigned char* out = launcher_image_load_rgba(cases[0].path.c_str(), nullptr, nullptr);
  EXPECT_NE(out, nullptr);
  launcher_image_free(out);
  // An empty path, a missing file, text under a picture's name and a file of no bytes must each
  // give null.
  for (const std::string& bad : {std::string(), fixture_path("missing.png"),
                                 write_bytes("text.png", "not a picture at all"), write_bytes("empty.png", "")})
    EXPECT_EQ(launcher_image_load_rgba(bad.c_str(), nullptr, nullptr), nullptr) << bad;
  EXPECT_EQ(launcher_image_load_rgba(nullptr, nullptr, nullptr), nullptr);
}

TEST_F(DummyVideo, SdlTextureLoadsWithItsSizeAndIsDestroyedByFree) {
  const std::string path = write_png("pair.png", 2, 2, solid(2, 2, 1, 2, 3));
  launcher_texture_set_sdl_renderer(renderers_[0]);
  // SDL counts its own live allocations. The count is taken after the renderer was chosen and
  // before the load, so that equality after the free means the texture left nothing behind.
  const int live = SDL_GetNumAllocations();
  LauncherTexture t;
  ASSERT_TRUE(launcher_texture_load(&t, path.c_str()));
  EXPECT_NE(t.handle, 0u);
  EXPECT_EQ(t.width, 2);
  EXPECT_EQ(t.height, 2);
  EXPECT_EQ(t.renderer, renderers_[0]);
  // On the SDL path the handle is the texture pointer stored as an integer. The renderer field,
  // set here and null otherwise, tells which kind of handle it is.
  SDL_Texture* tex = reinterpret_cast<SDL_Texture*>(uintptr_t(t.handle));
  Uint32 format = 0;
  int access = -1, w = 0, h = 0;
  ASSERT_EQ(SDL_QueryTexture(tex, &format, &access, &w, &h), 0);
  // On a little-endian machine this packed format has the bytes R, G, B, A in memory, the order
  // the decoder delivers, so no conversion is needed.
  EXPECT_EQ(format, Uint32(SDL_PIXELFORMAT_ABGR8888));
  EXPECT_EQ(access, int(SDL_TEXTUREACCESS_STATIC));
  SDL_BlendMode blend;
  SDL_GetTextureBlendMode(tex, &blend);
  EXPECT_EQ(blend, SDL_BLENDMODE_BLEND);
  SDL_ScaleMode scale;
  SDL_GetTextureScaleMode(tex, &scale);
  EXPECT_EQ(scale, SDL_ScaleModeLinear);
  EXPECT_GT(SDL_GetNumAllocations(), live);

  // Free clears handle and renderer but keeps the size. The cleared handle is what makes the
  // second call below do nothing instead of destroying the texture twice.
  launcher_texture_free(&t);
  EXPECT_EQ(SDL_GetNumAllocations(), live) << "the SDL texture is destroyed";
  EXPECT_EQ(t.handle, 0u);
  EXPECT_EQ(t.renderer, nullptr);
  EXPECT_EQ(t.width, 2) << "the size stays";
  launcher_texture_free(&t);  // empty: nothing happens
  launcher_texture_free(nullptr);
}

TEST_F(DummyVideo, SdlTextureRefusals) {
  // 4097 x 4097 is 16,785,409 pixels. Decoding it directly first shows that the later refusal
  // comes from its size and not from a damaged file.
  launcher_texture_set_sdl_renderer(renderers_[0]);
  // Over the pixel limit by its header alone, yet a picture that decodes.
  const std::string big = write_large_png("big.png", 4097, 4097);
  int w = 0, h = 0;
  unsigned char* px = launcher_image_load_rgba(big.c_str(), &w, &h);
  ASSERT_NE(px, nullptr) << "the fixture is a valid picture";
  EXPECT_EQ(w, 4097);
  launcher_image_free(px);
  // A wide picture of few pixels is no trouble on this path.
  const std::string wide = write_png("wide.png", 16385, 1, solid(16385, 1, 5, 5, 5));
  struct Case {
    std::string path;
    bool loads;
  } cases[] = {{big, false},
               {wide, true},
               {fixture_path("missing.png"), false},
               {write_bytes("junk.png", "\x89PNG but not really"), false},
               {write_bytes("header_only.png", std::string("\x89PNG\r\n\x1a\n", 8)), false},
               {std::string(), false}};
  for (const Case& c : cases) {
    LauncherTexture t;
    // A failed load must overwrite this pattern with zeros throughout, so that the caller can pass
    // the struct to free. This differs from a refused attach, which leaves its struct alone.
    memset(&t, 0x77, sizeof t);
    EXPECT_EQ(launcher_texture_load(&t, c.path.c_str()), c.loads) << c.path;
    if (!c.loads) {
      const LauncherTexture empty = {};
      EXPECT_EQ(0, memcmp(&t, &empty, sizeof t)) << c.path;
    }
    launcher_texture_free(&t);
  }
  EXPECT_FALSE(launcher_texture_load(nullptr, wide.c_str()));
}

// No SDL renderer chosen and no GL context current: nothing to upload to.
TEST(LauncherTexture, GlPathWithoutContextGivesTheEmptyTexture) {
  // The null renderer selects the GL path, whichever renderer an earlier test had chosen. The
  // result has to be the same zeroed struct as after a failed SDL load.
  launcher_texture_set_sdl_renderer(nullptr);
  LauncherTexture t;
  memset(&t, 0x11, sizeof t);
  EXPECT_FALSE(launcher_texture_load(&t, write_png("no_context.png", 2, 2, solid(2, 2, 9, 9, 9)).c_str()));
  const LauncherTexture empty = {};
  EXPECT_EQ(0, memcmp(&t, &empty, sizeof t));
}

// The keyed cells drawn over magenta, 1:1 and enlarged with linear scaling,
// read back from the renderer.
TEST_F(DummyVideo, SdlColourKeyDrawnAndReadBack) {
  SDL_Renderer* r = renderers_[0];
  launcher_texture_set_sdl_renderer(r);
  const std::string path = write_png("keyed.png", 5, 1, kKeyCells);
  struct Case {
    const char* name;
    int tolerance;  // -2: launcher_texture_load
    // One flag per cell of kKeyCells. The key is not passed in, so it has to come from the
    // picture. At tolerance 24 the fourth cell is cleared, since 200 - 176 = 24 is still inside,
    // while the fifth stays with 125 - 100 = 25. A negative tolerance acts like 0.
    bool cleared[5];
  } cases[] = {{"no key", -2, {false, false, false, false, false}},
               {"tolerance 0", 0, {true, true, false, false, false}},
               {"negative", -9, {true, true, false, false, false}},
               {"tolerance 24", 24, {true, true, true, true, false}}};
  int row = 0;
  // Four rows of 60 pixels and a border of 10 make the height of 250; 10 + 5 cells of 50 make the
  // width of 260.
  SDL_Texture* frame = SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, 260, 250);
  ASSERT_NE(frame, nullptr);
  SDL_SetRenderTarget(r, frame);
  SDL_SetRenderDrawColor(r, 255, 0, 255, 255);
  SDL_RenderClear(r);
  for (const Case& c : cases) {
    LauncherTexture t;
    ASSERT_TRUE(c.tolerance == -2 ? launcher_texture_load(&t, path.c_str())
                                  : launcher_texture_load_colorkey(&t, path.c_str(), c.tolerance));
    SDL_Texture* tex = reinterpret_cast<SDL_Texture*>(uintptr_t(t.handle));
    // Each row holds a strip at original size and, five pixels lower, one enlarged to 50 x 50 per
    // cell. Row 2 has them at y 125 and 130, and the enlarged one ends before the next row's strip
    // at 185.
    const SDL_Rect one = {5, 5 + row * 60, 5, 1}, big = {10, 10 + row * 60, 250, 50};
    SDL_RenderCopy(r, tex, nullptr, &one);
    SDL_RenderCopy(r, tex, nullptr, &big);
    launcher_texture_free(&t);
    ++row;
  }
  Rgba px(260 * 250 * 4);
  // SDL reads from the current target, so this has to happen while the frame is still set.
  ASSERT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ABGR8888, px.data(), 260 * 4), 0);
  save_frame("colour_key_sdl.png", 260, 250, px);
  row = 0;
  for (const Case& c : cases) {
    for (int cell = 0; cell < 5; ++cell) {
      // The exact pixel, and the middle of the enlarged cell.
      const int points[2][2] = {{5 + cell, 5 + row * 60}, {10 + cell * 50 + 25, 10 + row * 60 + 25}};
      for (const auto& pt : points) {
        const uint8_t* q = &px[(size_t(pt[1]) * 260 + pt[0]) * 4];
        // A cleared cell must show the pure background. If its old colour bled in through the
        // enlarging, the centre would miss magenta by more than the tolerance of 2.
        const uint8_t* want = c.cleared[cell] ? kMagenta : &kKeyCells[cell * 4];
        for (int ch = 0; ch < 3; ++ch)
          EXPECT_NEAR(q[ch], want[ch], 2) << c.name << " cell " << cell << " at " << pt[0] << "," << pt[1];
      }
    }
    ++row;
  }
  // The frame is taken off the renderer before it is destroyed.
  SDL_SetRenderTarget(r, nullptr);
  SDL_DestroyTexture(frame);
}

// There is nothing to compare: the calls return no result, and the test passes if each one comes
// back. They cover a good picture, a missing file, an empty and a null path, a struct without a
// window and a null struct.
TEST_F(DummyVideo, IconFromPictureSilentOnFailure) {
  LauncherPlatform p = {};
  // The window is filled in by hand, without an attach, so there is no close to call either.
  p.window = windows_[0];
  launcher_platform_set_icon(&p, write_png("icon.png", 4, 4, solid(4, 4, 10, 20, 30)).c_str());
  launcher_platform_set_icon(&p, fixture_path("missing.png").c_str());
  launcher_platform_set_icon(&p, "");
  launcher_platform_set_icon(&p, nullptr);
  LauncherPlatform none = {};
  launcher_platform_set_icon(&none, fixture_path("icon.png").c_str());
  launcher_platform_set_icon(nullptr, fixture_path("icon.png").c_str());
}

// ---- gamepads on virtual joysticks --------------------------------------------

class LauncherPads : public ::testing::Test {
 protected:
  // The tests count pads and slots exactly, so a real joystick would upset the numbers; they are
  // skipped in that case.
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is attached";
  }
  // The launcher lets go of its pads first, then the test closes its own handles, and only then
  // are the virtual devices removed and SDL shut down. TearDown runs after a skip too, when there
  // is nothing to release.
  void TearDown() override {
    launcher_input_shutdown();
    for (SDL_Joystick* j : held_) SDL_JoystickClose(j);
    while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
    SDL_Quit();
  }
  // Returns the instance id, which stays with the pad. Device indexes shift when another pad is
  // unplugged, so pad_index() looks the index up anew for each use.
  SDL_JoystickID attach(const char* name = "Virtual Pad") {
    VirtualPadSpec spec;
    spec.name = name;
    const SDL_JoystickID id = attach_pad(spec);
    EXPECT_GE(id, 0) << SDL_GetError();
    return id;
  }
  // The test's own handle on a pad, for driving it whether or not the
  // launcher has it open.
  SDL_Joystick* hold(SDL_JoystickID id) {
    SDL_Joystick* j = SDL_JoystickOpen(pad_index(id));
    EXPECT_NE(j, nullptr);
    held_.push_back(j);
    return j;
  }
  // Values set on a virtual pad take effect at the next update, so this must run between setting a
  // button and checking it. The events are thrown away, as the tests look at state and not at the
  // queue.
  static void settle() {
    SDL_GameControllerUpdate();
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  // Settles first, so that pads attached or detached since the last poll are seen by this one.
  int poll(LauncherGamepadInfo* list, int capacity = LAUNCHER_GAMEPAD_SLOTS, bool gyro = false) {
    settle();
    return launcher_input_poll(list, capacity, gyro);
  }
  std::vector<SDL_Joystick*> held_;
};

// n must be the count that poll returned; entries after it do not describe pads.
bool listed(const LauncherGamepadInfo* list, int n, SDL_JoystickID id) {
  for (int i = 0; i < n; ++i)
    if (list[i].instance_id == id) return true;
  return false;
}

TEST_F(LauncherPads, PollListsAndLogsEachPadOnce) {
  const SDL_JoystickID a = attach("Pad One");
  const SDL_JoystickID b = attach("Pad Two");
  char guid[40];
  // Read through the device index before the launcher opens the pad, which gives a value to
  // compare with that does not depend on the launcher.
  SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(pad_index(a)), guid, sizeof guid);

  LauncherGamepadInfo list[LAUNCHER_GAMEPAD_SLOTS];
  // The capture starts right before the poll, so the text holds only what opening the pads wrote.
  StderrCapture err;
  ASSERT_EQ(poll(list), 2);
  const std::string log = err.text();
  // SDL finds a controller by instance id only while it is open, so a result here proves that the
  // poll opened it.
  SDL_GameController* opened = SDL_GameControllerFromInstanceID(a);
  ASSERT_NE(opened, nullptr);
  char* mapping = SDL_GameControllerMapping(opened);
  ASSERT_NE(mapping, nullptr);
  const std::string first_line = "[launcher] gamepad opened: id=" + std::to_string(a) + " name=\"" +
                                 SDL_GameControllerName(opened) + "\" guid=" + guid + " mapping=\"" + mapping + "\"\n";
  // SDL allocates the mapping text for the caller, who has to release it after the last use.
  SDL_free(mapping);
  // Position 0 means that the first pad's line opens the log. The second search starts with a
  // newline, so that entry must begin a line of its own.
  EXPECT_EQ(log.find(first_line), 0u) << log;
  EXPECT_NE(log.find("\n[launcher] gamepad opened: id=" + std::to_string(b) + " "), std::string::npos) << log;
  EXPECT_EQ(list[0].instance_id, a);
  EXPECT_STREQ(list[0].name, "Pad One");
  EXPECT_STREQ(list[0].guid, guid);
  EXPECT_EQ(list[0].gyro_valid, 0);
  EXPECT_EQ(list[1].instance_id, b);

  StderrCapture again;
  // Asking for the gyroscope must neither open the pads again nor mark a reading as valid on a pad
  // that has none.
  ASSERT_EQ(poll(list, LAUNCHER_GAMEPAD_SLOTS, true), 2);
  EXPECT_EQ(again.text(), "") << "already open";
  EXPECT_EQ(list[0].gyro_valid, 0) << "no gyroscope";

  LauncherGamepadInfo sentinel[12];
  // Two pads are attached, so entries 0 and 1 are filled, 2 to 7 are cleared, and 8 to 11 must
  // keep the pattern, which read as an integer is 0x33333333.
  memset(sentinel, 0x33, sizeof sentinel);
  EXPECT_EQ(poll(sentinel, 12), 2) << "capacity capped at 8";
  EXPECT_EQ(sentinel[2].instance_id, 0) << "entries up to the capacity cleared";
  EXPECT_EQ(sentinel[8].instance_id, 0x33333333) << "nothing beyond 8";
  EXPECT_EQ(poll(nullptr), 0);
  EXPECT_EQ(poll(list, 0), 0);
}

TEST_F(LauncherPads, ButtonsAndAxesAtRest) {
  const SDL_JoystickID id = attach();
  LauncherGamepadInfo list[LAUNCHER_GAMEPAD_SLOTS];
  ASSERT_EQ(poll(list), 1);
  // This lookup works because the poll above opened the pad; the test holds no handle of its own
  // here.
  SDL_Joystick* j = SDL_JoystickFromInstanceID(id);
  ASSERT_NE(j, nullptr);
  settle();
  EXPECT_TRUE(launcher_input_gamepad_at_rest(id));
  EXPECT_EQ(launcher_input_gamepad_button_mask(id), 0u);

  const int stick_axes[] = {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_AXIS_RIGHTX,
                            SDL_CONTROLLER_AXIS_RIGHTY};
  struct Case {
    int value;
    bool rest;
  } cases[] = {{7999, true}, {-7999, true}, {8000, false}, {-8000, false}, {0, true}, {32767, false}};
  // One axis at a time, each put back to 0 before the next, so that a deflected axis cannot hide
  // one that is not looked at. The limit is the same in both directions: 7999 is at rest, 8000 is
  // not.
  for (int axis : stick_axes) {
    for (const Case& c : cases) {
      SDL_JoystickSetVirtualAxis(j, axis, Sint16(c.value));
      settle();
      EXPECT_EQ(launcher_input_gamepad_at_rest(id), c.rest) << "axis " << axis << " at " << c.value;
      EXPECT_EQ(launcher_input_gamepad_button_mask(id), 0u);
    }
    SDL_JoystickSetVirtualAxis(j, axis, 0);
  }
  settle();
  const int buttons[] = {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
  uint32_t mask = 0;
  // The buttons stay down while more are added, so the mask grows by the bit of each SDL button
  // number: 1, then 1 + 64, then 1 + 64 + 16384 for A, Start and right.
  for (int b : buttons) {
    SDL_JoystickSetVirtualButton(j, b, 1);
    mask |= 1u << b;
    settle();
    EXPECT_EQ(launcher_input_gamepad_button_mask(id), mask);
    EXPECT_FALSE(launcher_input_gamepad_at_rest(id));
  }
  for (int b : buttons) SDL_JoystickSetVirtualButton(j, b, 0);
  settle();
  EXPECT_TRUE(launcher_input_gamepad_at_rest(id));
  // An unknown id counts as at rest with no buttons, so code waiting for a pad's release does not
  // hang on one that was unplugged.
  EXPECT_TRUE(launcher_input_gamepad_at_rest(id + 1000)) << "a pad not open is at rest";
  EXPECT_EQ(launcher_input_gamepad_button_mask(id + 1000), 0u);

  launcher_input_shutdown();
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_A, 1);
  settle();
  EXPECT_EQ(launcher_input_gamepad_button_mask(id), 0u) << "closed by shutdown";
}

// Eight slots: a ninth pad waits; one unplugged and another plugged in
// within one frame lists the new pad unopened until the next poll.
TEST_F(LauncherPads, EightSlotsAndAFrameOfUnplugAndPlug) {
  std::vector<SDL_JoystickID> ids;
  for (int i = 0; i < 9; ++i) ids.push_back(attach());
  const SDL_JoystickID ninth = ids[8];
  // The ninth pad's A goes down before the first poll. The button then works as a probe: its bit
  // appears in the mask only once the launcher has opened the pad.
  SDL_JoystickSetVirtualButton(hold(ninth), SDL_CONTROLLER_BUTTON_A, 1);
  LauncherGamepadInfo list[LAUNCHER_GAMEPAD_SLOTS];
  ASSERT_EQ(poll(list), 8);
  EXPECT_FALSE(listed(list, 8, ninth));
  EXPECT_EQ(launcher_input_gamepad_button_mask(ninth), 0u);
  EXPECT_TRUE(launcher_input_gamepad_at_rest(ninth));

  // The first pad goes, the ninth now fits the list: listed, not opened.
  detach_pad(ids[0]);
  StderrCapture err;
  // Eight pads remain attached, so the ninth is listed. Its opening has to wait, because the slot
  // of the unplugged pad is given up during this same poll.
  ASSERT_EQ(poll(list), 8);
  EXPECT_EQ(err.text(), "") << "nothing opened while the unplugged pad held its slot";
  EXPECT_TRUE(listed(list, 8, ninth));
  EXPECT_FALSE(listed(list, 8, ids[0]));
  EXPECT_EQ(launcher_input_gamepad_button_mask(ninth), 0u);
  EXPECT_TRUE(launcher_input_gamepad_at_rest(ninth)) << "its A is down, but it is not open";

  StderrCapture next;
  ASSERT_EQ(poll(list), 8);
  // The space after the number keeps a longer id with the same first digits from matching.
  EXPECT_NE(next.text().find("id=" + std::to_string(ninth) + " "), std::string::npos);
  EXPECT_EQ(launcher_input_gamepad_button_mask(ninth), 1u << SDL_CONTROLLER_BUTTON_A);
  EXPECT_FALSE(launcher_input_gamepad_at_rest(ninth));

  // Unplug and plug within one frame with all eight open.
  detach_pad(ids[1]);
  // The number of attached pads is eight before and after, so a check of the count alone would
  // miss the exchange; the pads have to be told apart by instance id.
  const SDL_JoystickID fresh = attach();
  SDL_JoystickSetVirtualButton(hold(fresh), SDL_CONTROLLER_BUTTON_B, 1);
  ASSERT_EQ(poll(list), 8);
  EXPECT_TRUE(listed(list, 8, fresh));
  EXPECT_EQ(launcher_input_gamepad_button_mask(fresh), 0u);
  EXPECT_TRUE(launcher_input_gamepad_at_rest(fresh));
  // The previous poll freed the slot and this one opens the new pad in it, so B, held all along,
  // is reported only now.
  ASSERT_EQ(poll(list), 8);
  EXPECT_EQ(launcher_input_gamepad_button_mask(fresh), 1u << SDL_CONTROLLER_BUTTON_B);

  // A smaller list closes the pads it no longer holds.
  ASSERT_EQ(poll(list, 1), 1);
  // A and B are still held down on these two pads, so empty masks mean that the pads were closed
  // and not that the buttons were released.
  EXPECT_EQ(launcher_input_gamepad_button_mask(ninth), 0u);
  EXPECT_EQ(launcher_input_gamepad_button_mask(fresh), 0u);
}

}  // namespace

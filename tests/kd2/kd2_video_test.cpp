// Game 2's video table on a hand-made VDP state and work RAM, without a
// machine: the visor frame, the view and the integer canvas, which rows are
// captured, the scene observer, the HUD layout at the capture, the title
// test, the rows of screens that are not battles, and the frame machine
// (accepted, held, native) with its traces; the title rows without the
// parked logo's sprites, through the renderer. The frame machine's acceptance
// is reached through the module state (ready set, rejected clear after the
// rows), the one seam these tests use until battle rows are composed.
#include <gtest/gtest.h>

#include "tests/support/stb_png_reader.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "games/kd2/kd2_video.h"
#include "games/kd2/kd2_video_internal.h"
#include "games/kd2/kd2_visor.h"
#include "games/kd2/kd2_wide_menu.h"
#include "runtime/cpu/glue.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/game_video.h"
#include "runtime/host/runner_screenshot.h"
#include "runtime/machine/color_lut.h"
#include "runtime/machine/vdp_render.h"
#include "tests/machine/render_fixture.h"

namespace {

using kd2v::s;

// PITCH counts pixels, not bytes, and equals the widest view the layout accepts, so a row of any
// tested width fits. ROWS is 480, the tallest canvas canvas_complete fills.
enum : int { PITCH = 768, ROWS = 480 };

GenesisVdp g_vdp;
GvdpCapturedRow g_capture;

const GameVideo& video(void) { return kd2_video; }

// The mask wraps the offset into the 64 KB work RAM. The wider helpers go through this one byte by
// byte, so a value that starts at the last byte wraps too.
void ram8(uint32_t offset, uint8_t v) { g_ram[offset & 0xFFFF] = v; }
// Big-endian, as the 68000 stores words: 0x442C puts 0x44 at the offset and 0x2C after it.
void ram16(uint32_t offset, uint16_t v) {
  ram8(offset, uint8_t(v >> 8));
  ram8(offset + 1, uint8_t(v));
}
void ram32(uint32_t offset, uint32_t v) {
  ram16(offset, uint16_t(v >> 16));
  ram16(offset + 2, uint16_t(v));
}
// Big-endian like ram16, but the address is not wrapped here, so it must leave room for both bytes
// inside VRAM.
void vram16(uint32_t at, uint16_t v) {
  g_vdp.vram[at] = uint8_t(v >> 8);
  g_vdp.vram[at + 1] = uint8_t(v);
}

// The row callback passed to scanline. The context is the finished native row itself, so it is
// returned unchanged.
const uint32_t* fetch(void* context) { return static_cast<const uint32_t*>(context); }

// A composed index's ARGB colour.
uint32_t argb(const GenesisVdp* vdp, uint8_t index) {
  // The ranges are tested from the top down, because a highlighted index is also above the shadow
  // limit. Black needs no colour entry; for the rest the low six bits pick one of the 64 CRAM
  // colours.
  if (index >= GVDP_INDEX_BLACK) return 0xFF000000u;
  const int table = index >= GVDP_INDEX_HIGHLIGHT ? GENESIS_DAC_HIGHLIGHT
                    : index >= GVDP_INDEX_SHADOW  ? GENESIS_DAC_SHADOW
                                                  : GENESIS_DAC_NORMAL;
  return genesis_dac_colors[table][genesis_dac_index(vdp->cram[index & 0x3F])];
}

// The title screen's VDP state.
void title_state(void) {
  // Display on, plane B's name table at $E000 and planes 64 by 32 cells. At 128 bytes a row, the
  // three words are row 11, columns 0, 31 and 63. 0x2075 is tile 0x75 in palette 1, whose pattern
  // starts at 0x75 * 32 = 0x0EA0, the byte set last.
  g_vdp.regs[1] = 0x44;
  g_vdp.regs[4] = 0x07;
  g_vdp.regs[16] = 0x01;
  for (uint32_t at : {0xE580u, 0xE5BEu, 0xE5FEu}) vram16(at, 0x2075);
  g_vdp.vram[0x0EA0] = 0x44;
}

// The producer keeps its state in one module-wide structure, so SetUp restores by hand what the
// tests read or change. A test then draws a frame with rows(), which hands over the lines, and
// end(), which lets the producer decide what the canvas shows.
class Kd2Video : public ::testing::Test {
 protected:
  std::vector<uint32_t> canvas = std::vector<uint32_t>(size_t(PITCH) * ROWS);

  void SetUp() override {
    unsetenv("VASK_KD2_VIDEO_TRACE");
    memset(&g_vdp, 0, sizeof g_vdp);
    memset(g_ram, 0, GLUE_RAM_SIZE);
    memset(&g_capture, 0, sizeof g_capture);
    g_capture.display_enabled = 1;
    // The reset comes first and the assignments after it, so each test starts with the view on at
    // 398 columns and visor offset 0 regardless of the test before.
    kd2_video_reset();
    s.view = {1, 398, 0};
    s.visor_offset = 0;
    s.free_hud = 0;
    s.hud_on_left = 0;
    s.prev_camera_long = 0;
    s.prev_modal = 0;
    s.plane_w = s.plane_h = 0;
    s.trace_accepted_once = 0;
    s.trace_frames = s.trace_ok_frames = s.trace_fallback_frames = 0;
    memset(s.trace_reasons, 0, sizeof s.trace_reasons);
    // Register 7 names colour 5 as the backdrop; backdrop() below uses the same 0x0E00, so the two
    // must change together.
    g_vdp.regs[7] = 0x05;
    g_vdp.cram[5] = 0x0E00;  // blue backdrop
  }

  // One frame's rows at the given width: native row pixels from the seed.
  void rows(int width, uint32_t seed, int native_w = 320) {
    std::vector<uint32_t> native(static_cast<size_t>(native_w));
    for (int line = 0; line < 224; ++line) {
      for (int x = 0; x < native_w; ++x) native[size_t(x)] = native_px(seed, x, line);
      // The last argument is null: these rows carry no captured row, so they end as native rows in
      // every scene. Tests that need a capture call scanline themselves.
      video().scanline(&g_vdp, line, native_w, &canvas[size_t(line) * PITCH], width, fetch, native.data(), nullptr);
    }
  }
  void end(int width, int height = 224, int top = 0, int rows_out = 224) {
    video().frame_complete(&g_vdp, canvas.data(), PITCH, width, height, top, rows_out);
  }
  // A frame the producer accepted.
  void accepted(int width, uint32_t seed, int height = 224) {
    // The order matters: drawing the rows marks the frame rejected, so the two fields are set
    // after them and before end() reads them.
    rows(width, seed);
    s.ready = 1;
    s.rejected = 0;
    end(width, height);
  }
  uint32_t px(int x, int y) const { return canvas[size_t(y) * PITCH + size_t(x)]; }
  // Within one frame no two pixels are equal, because a row spans fewer than 1000 columns. Seed
  // 0x100 at (319, 100) gives 256 + 100000 + 319 = 100575, with alpha on top, so a shifted or
  // swapped row shows.
  static uint32_t native_px(uint32_t seed, int x, int y) {
    return 0xFF000000u | (seed + uint32_t(y) * 1000u + uint32_t(x));
  }
  uint32_t backdrop(void) const { return genesis_dac_colors[GENESIS_DAC_NORMAL][genesis_dac_index(0x0E00)]; }
  // The canvas shows the native frame of seed centred at 398 over the backdrop.
  bool shows_native(uint32_t seed, int width) const {
    // At 398 the picture starts at 199 - 160 = 39, at 400 at 40. Every pixel of the 224 rows is
    // compared, margins included.
    const int x0 = width / 2 - 160;
    for (int y = 0; y < 224; ++y)
      for (int x = 0; x < width; ++x) {
        const uint32_t want = x >= x0 && x < x0 + 320 ? native_px(seed, x - x0, y) : backdrop();
        if (px(x, y) != want) return false;
      }
    return true;
  }
};

// ---- The visor frame -------------------------------------------------------------------

TEST(Kd2Visor, FrameForWidthAndOffset) {
  // With offset 0 the visor is centred in the space left of the HUD panel: (398 - 104 - 192) / 2 =
  // 51. One offset step moves it 8 pixels, so 5 gives 91. The limits keep a margin of 8: (51 - 8)
  // / 8 allows 5 steps, and width 320 allows none.
  struct Case {
    int32_t width, requested, offset, visor_x, world_shift, smallest, largest;
  } cases[] = {
      {398, 0, 0, 51, 35, -5, 5},   {398, 9, 5, 91, 75, -5, 5},     {398, -9, -5, 11, -5, -5, 5},
      {320, 3, 0, 12, -4, 0, 0},    {320, -3, 0, 12, -4, 0, 0},     {768, 64, 28, 460, 444, -28, 28},
      {768, -64, -28, 12, -4, -28, 28}, {480, 0, 0, 92, 76, -10, 10},
  };
  for (const Case& c : cases) {
    Kd2VisorFrame f = {};
    ASSERT_EQ(kd2_visor_layout(c.width, c.requested, &f), 1) << c.width;
    EXPECT_EQ(f.offset, c.offset) << c.width << " " << c.requested;
    EXPECT_EQ(f.visor_x, c.visor_x) << c.width << " " << c.requested;
    EXPECT_EQ(f.world_shift, c.world_shift) << c.width << " " << c.requested;
    EXPECT_EQ(f.offset_min, c.smallest) << c.width;
    EXPECT_EQ(f.offset_max, c.largest) << c.width;
    EXPECT_EQ(f.visor_y, 16);
    EXPECT_EQ(f.visor_w, 192);
    EXPECT_EQ(f.visor_h, 192);
    EXPECT_EQ(f.hud_x, c.width - 104);
    EXPECT_EQ(f.hud_sprite_shift, c.width - 320);
    // The visor and the HUD panel stay apart and inside the canvas.
    EXPECT_GE(f.visor_x, 8);
    // Tightest at the far right of the widest view: 460 + 192 = 652, against a panel that starts
    // at 768 - 104 = 664.
    EXPECT_LE(f.visor_x + 192, f.hud_x) << c.width << " " << c.requested;
  }
  Kd2VisorFrame f = {};
  // Widths run from 320 to 768 inclusive; one step outside either end, or a null result pointer,
  // is refused with 0.
  EXPECT_EQ(kd2_visor_layout(319, 0, &f), 0);
  EXPECT_EQ(kd2_visor_layout(769, 0, &f), 0);
  EXPECT_EQ(kd2_visor_layout(398, 0, nullptr), 0);
}

TEST(Kd2Visor, CanvasAndNativeColumnsSaturate) {
  Kd2VisorFrame f = {};
  ASSERT_EQ(kd2_visor_layout(398, 0, &f), 1);
  // With world_shift 35, native column 16 maps to canvas column 51 and back again.
  EXPECT_EQ(kd2_visor_canvas_x(&f, 16), 51);
  EXPECT_EQ(kd2_visor_native_x(&f, 51), 16);
  // Adding 35 to INT32_MAX - 1 would overflow a 32-bit int, so the result stops at the limit. The
  // way back subtracts and stops at INT32_MIN.
  EXPECT_EQ(kd2_visor_canvas_x(&f, INT32_MAX - 1), INT32_MAX);
  EXPECT_EQ(kd2_visor_native_x(&f, INT32_MIN + 1), INT32_MIN);
  // A negative shift swaps the ends: now the canvas mapping can pass the lower limit and the
  // native mapping the upper one.
  f.world_shift = -5;
  EXPECT_EQ(kd2_visor_canvas_x(&f, INT32_MIN + 2), INT32_MIN);
  EXPECT_EQ(kd2_visor_native_x(&f, INT32_MAX - 2), INT32_MAX);
  EXPECT_EQ(kd2_visor_canvas_x(nullptr, 77), 77);
  EXPECT_EQ(kd2_visor_native_x(nullptr, -77), -77);
}

// ---- View and canvas -------------------------------------------------------------------

TEST_F(Kd2Video, DescriptorSlotAndTableShape) {
  EXPECT_EQ(g_game_spec.video, &kd2_video);
  const GameVideo& v = video();
  // Both lists pin the table's shape. Filling or clearing a slot changes which hooks the runner
  // can call, so this test must be changed along with the table.
  EXPECT_TRUE(v.configure && v.enabled && v.width && v.overlay_scanline && v.raster_enabled && v.scanline &&
              v.canvas_geometry && v.canvas_complete && v.frame_complete);
  EXPECT_FALSE(v.transform_row || v.plain_scanline || v.wants_rows || v.set_interpolation || v.interp_scanline ||
               v.interp_frame || v.state_restored || v.save_producer || v.load_producer || v.reserved);
  EXPECT_EQ(v.allow_integer_scale, 1);
}

TEST_F(Kd2Video, ConfigureTextsAndWidths) {
  EXPECT_EQ(video().enabled(), 1);
  EXPECT_EQ(video().width(1920, 1080, 320, 224), 398) << "starts on at 398";
  // The rows run in order and share state. Rejected texts leave the previous view alone: after
  // "off", "bad" still reports disabled with the 768 of "32:9". Widths follow 224 rows times the
  // aspect, held to 320..768: 21:9 gives 523, 4:3 would give 299 and is raised to 320, and 32:9
  // would give 796.
  struct Case {
    const char* mode;
    int accepted, enabled, width_1920x1080, width_1280x1024;
  } cases[] = {
      {"fit", 1, 1, 398, 320},
      {"stage", 1, 1, 398, 398},
      {"21:9", 1, 1, 523, 523},
      {"4:3", 1, 1, 320, 320},
      {"32:9", 1, 1, 768, 768},
      {"off", 1, 0, 768, 768},
      {"bad", 0, 0, 768, 768},
      {"16:0", 0, 0, 768, 768},
      {"16:9", 1, 1, 398, 398},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(video().configure(c.mode), c.accepted) << c.mode;
    EXPECT_EQ(video().enabled(), c.enabled) << c.mode;
    EXPECT_EQ(video().width(1920, 1080, 320, 224), c.width_1920x1080) << c.mode;
    EXPECT_EQ(video().width(1280, 1024, 320, 224), c.width_1280x1024) << c.mode;
  }
}

TEST_F(Kd2Video, CanvasGeometryTable) {
  // The scale is the largest whole factor that fits the view, and the canvas is the window divided
  // by it: 1920x1080 at 4 is 480x270, 2560x1440 at 6 is 427x240. A window smaller than the view
  // gets scale 1 and the view's own size.
  struct Case {
    const char* mode;
    int w, h, native_w, native_h, scale, cw, ch;
  } cases[] = {
      {"fit", 1920, 1080, 320, 224, 4, 480, 270},
      {"fit", 2560, 1440, 320, 224, 6, 427, 240},
      {"16:9", 1920, 1080, 320, 224, 4, 480, 270},
      {"16:9", 398, 224, 320, 224, 1, 398, 224},
      {"16:9", 300, 200, 320, 224, 1, 398, 224},
      {"16:9", 1920, 1080, 256, 224, 0, -1, -1},
      {"16:9", 1920, 1080, 320, 240, 0, -1, -1},
      {"off", 1920, 1080, 320, 224, 0, -1, -1},
      {"16:9", 0, 1080, 320, 224, 0, -1, -1},
      {"32:9", 4000, 600, 320, 224, 0, 2000, 300},
      {"16:9", 800, 1000, 320, 224, 0, 400, 500},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(video().configure(c.mode), 1);
    int cw = -1, ch = -1;
    EXPECT_EQ(video().canvas_geometry(c.w, c.h, c.native_w, c.native_h, &cw, &ch), c.scale)
        << c.mode << " " << c.w << "x" << c.h;
    // -1 marks rows where only the return value is compared. The last two rows return 0 and still
    // report a size: 2000 is wider than 768 and 500 is taller than 480.
    if (c.cw >= 0) {
      EXPECT_EQ(cw, c.cw) << c.mode << " " << c.w << "x" << c.h;
      EXPECT_EQ(ch, c.ch) << c.mode << " " << c.w << "x" << c.h;
    }
  }
  int cw = 0;
  EXPECT_EQ(video().canvas_geometry(1920, 1080, 320, 224, &cw, nullptr), 0);
}

// ---- Captured rows ----------------------------------------------------------------------

TEST_F(Kd2Video, RasterEnabledOverScenesAndRam) {
  // In scene 1 the 0x08 bit alone stops the capture, even with the words 0 and 0x442C. With 0x80
  // set those words are needed, or an active effect, which counts in scene 1 but not in scene 2.
  // In scene 3 0x08 alone changes nothing.
  struct Case {
    int scene, effect;
    uint8_t g286;
    uint16_t w6c, w6e;
    int want;
  } cases[] = {
      {3, 0, 0x00, 1, 1, 1},          {3, 0, 0x08, 1, 1, 1},      {3, 0, 0x80, 0, 0x442C, 1},
      {3, 0, 0x80, 1, 0x442C, 0},     {3, 0, 0x88, 0, 0x442D, 0}, {1, 0, 0x00, 1, 1, 1},
      {1, 0, 0x08, 0, 0x442C, 0},     {1, 0, 0x80, 0, 0x442C, 1}, {1, 0, 0x88, 0, 0x442C, 1},
      {1, 0, 0x80, 0, 0, 0},          {1, 1, 0x80, 0, 0, 1},      {1, 1, 0x08, 0, 0, 0},
      {2, 0, 0x00, 1, 1, 1},          {2, 1, 0x80, 0, 0, 0},      {2, 0, 0x80, 0, 0x442C, 1},
      {0, 0, 0x00, 0, 0, 0},
  };
  for (const Case& c : cases) {
    s.world_scene = c.scene;
    s.actor_effect_active = c.effect;
    ram8(kd2v::RAM_MODAL, c.g286);
    ram16(0x6C, c.w6c);
    ram16(0x6E, c.w6e);
    // Both sides are reduced to zero or nonzero, so the slot may return any nonzero value for yes.
    EXPECT_EQ(video().raster_enabled(&g_vdp) != 0, c.want != 0)
        << "scene " << c.scene << " g286 " << int(c.g286) << " words " << c.w6c << "," << c.w6e;
  }
  s.world_scene = 0;
  title_state();
  EXPECT_EQ(video().raster_enabled(&g_vdp), 1) << "the title screen";
}

TEST_F(Kd2Video, TitleTestEachConditionBrokenInTurn) {
  title_state();
  // Without this check of the unbroken state, the zeros below could come from a setup that never
  // passed as the title.
  ASSERT_EQ(kd2_video_title_active(&g_vdp), 1);
  const std::vector<std::pair<const char*, std::function<void()>>> breaks = {
      {"display off", [] { g_vdp.regs[1] = 0x04; }},
      {"a battle", [] { s.world_scene = 1; }},
      {"the demo", [] { s.world_scene = 2; }},
      {"a briefing", [] { s.briefing_scene = 1; }},
      {"plane B elsewhere", [] { g_vdp.regs[4] = 0x06; }},
      {"planes 32 cells", [] { g_vdp.regs[16] = 0x00; }},
      {"planes 128 cells", [] { g_vdp.regs[16] = 0x03; }},
      {"$E580", [] { vram16(0xE580, 0x2076); }},
      {"$E5BE", [] { vram16(0xE5BE, 0x0000); }},
      {"$E5FE", [] { vram16(0xE5FE, 0x2074); }},
      {"$0EA0", [] { g_vdp.vram[0x0EA0] = 0x45; }},
  };
  for (const auto& [name, breaker] : breaks) {
    // Undoes the previous break. title_state() rewrites the registers and VRAM but not the scene
    // flags, so those are cleared separately.
    title_state();
    s.world_scene = s.briefing_scene = 0;
    breaker();
    EXPECT_EQ(kd2_video_title_active(&g_vdp), 0) << name;
  }
  title_state();
  s.world_scene = s.briefing_scene = 0;
  // The height bits of register 16 may differ; the two broken cases above change the width bits.
  g_vdp.regs[16] = 0x11;  // 64 x 64: the width is what counts
  EXPECT_EQ(kd2_video_title_active(&g_vdp), 1);
  EXPECT_EQ(kd2_video_title_active(nullptr), 0);
}

// ---- The scene observer ------------------------------------------------------------------

struct Flags {
  // A snapshot of what the observer may change, compared as a whole, so a side effect on an
  // unrelated flag fails as well. held stands for three fields at once.
  int world, briefing, results, pause, effect, sky, held;
  uint32_t epoch, dirty;
  bool operator==(const Flags&) const = default;
};

Flags flags_now(void) {
  // held is 1 when the held frame, the correction and the pending heal are all set, 0 when all are
  // clear and -1 for a mixture. The tables expect only 0 or 1, so dropping just one of the three
  // fails.
  return {s.world_scene, s.briefing_scene, s.results_scene, s.pause_active, s.actor_effect_active, s.title_sky,
          s.held_valid && s.have_k && s.heal_pending ? 1 : s.held_valid || s.have_k || s.heal_pending ? -1 : 0,
          s.producer_epoch, s.producer_dirty_since_epoch};
}

void flags_set(const Flags& f) {
  s.world_scene = f.world;
  s.briefing_scene = f.briefing;
  s.results_scene = f.results;
  s.pause_active = f.pause;
  s.actor_effect_active = f.effect;
  s.title_sky = f.sky;
  // The three fields are set together, so flags_now() reads back the same 0 or 1.
  s.held_valid = s.have_k = s.heal_pending = f.held;
  s.producer_epoch = f.epoch;
  s.producer_dirty_since_epoch = f.dirty;
}

TEST_F(Kd2Video, ObserverAtEachWatchedPc) {
  // Everything set, or everything clear, with a scene 7 no PC sets.
  const Flags on = {7, 1, 1, 1, 1, 1, 1, 5, 1}, off = {7, 0, 0, 0, 0, 0, 1, 5, 0};
  // At $00C158 the effect is set only when neither bit of 0x88 is in the modal byte: 0x00 and 0x77
  // set it, 0x08 and 0x80 do not. $015220 raises the epoch only if an update was open. The last
  // two rows use near addresses, so the whole PC must match.
  struct Case {
    uint32_t pc;
    uint8_t g286;
    Flags from, want;
  } cases[] = {
      {0x003B64, 0, off, {7, 1, 0, 0, 0, 0, 1, 5, 0}},
      {0x003B64, 0, on, {7, 1, 1, 1, 1, 0, 1, 5, 1}},
      {0x003B66, 0, on, {7, 0, 1, 1, 1, 1, 1, 5, 1}},
      {0x003BB0, 0, on, {1, 0, 0, 0, 0, 0, 0, 5, 1}},
      {0x003BB4, 0, on, {0, 1, 1, 1, 1, 1, 1, 5, 1}},
      {0x003C70, 0, off, {7, 0, 1, 0, 0, 0, 1, 5, 0}},
      {0x003C78, 0, on, {7, 1, 0, 1, 1, 1, 1, 5, 1}},
      {0x00425C, 0, off, {7, 0, 0, 1, 0, 0, 1, 5, 0}},
      {0x004422, 0, on, {7, 1, 1, 0, 1, 1, 1, 5, 1}},
      {0x007308, 0, on, {0, 1, 1, 1, 1, 1, 1, 5, 1}},
      {0x00734E, 0, on, {3, 1, 1, 1, 1, 1, 0, 5, 1}},
      {0x00C158, 0x00, off, {7, 0, 0, 0, 1, 0, 1, 5, 0}},
      {0x00C158, 0x08, off, {7, 0, 0, 0, 0, 0, 1, 5, 0}},
      {0x00C158, 0x80, on, {7, 1, 1, 1, 0, 1, 1, 5, 1}},
      {0x00C158, 0x77, off, {7, 0, 0, 0, 1, 0, 1, 5, 0}},
      {0x00C298, 0, on, {7, 1, 1, 1, 0, 1, 1, 5, 1}},
      {0x00F728, 0, on, {0, 1, 1, 1, 1, 1, 1, 5, 1}},
      {0x00F794, 0, on, {2, 1, 1, 1, 1, 1, 1, 5, 1}},
      {0x0146C0, 0, off, {7, 0, 0, 0, 0, 0, 1, 5, 1}},
      {0x015220, 0, on, {7, 1, 1, 1, 1, 1, 1, 6, 0}},
      {0x015220, 0, off, {7, 0, 0, 0, 0, 0, 1, 5, 0}},
      {0x003B65, 0xFF, on, on},
      {0x013BB0, 0xFF, off, off},
  };
  for (const Case& c : cases) {
    flags_set(c.from);
    ram8(kd2v::RAM_MODAL, c.g286);
    // The modal byte is written before the call because the observer reads work RAM at that
    // moment.
    kd2_video_observe(c.pc);
    EXPECT_TRUE(flags_now() == c.want) << std::hex << "pc $" << c.pc;
    EXPECT_EQ(kd2_video_producer_epoch(), c.want.epoch);
    EXPECT_EQ(kd2_video_producer_dirty(), c.want.dirty);
  }
}

// ---- The HUD layout at the capture ---------------------------------------------------------

void hud_words(const uint16_t* w) {
  // The four words lie next to each other, two bytes apart, which is how the layout check reads
  // them.
  for (uint32_t i = 0; i < 4; ++i) ram16(kd2v::RAM_HUD_WORDS + 2 * i, w[i]);
}

TEST_F(Kd2Video, HudLayoutTransitions) {
  // "other" differs from "standard" in the last word only, 0x0011 against 0x0010, so a check that
  // skips a word would take it for known.
  const uint16_t standard[4] = {0xE036, 0xE004, 0x00D8, 0x0010}, left[4] = {0xE002, 0xE01C, 0x0008, 0x0070},
                 other[4] = {0xE036, 0xE004, 0x00D8, 0x0011};
  // The steps depend on each other: each is judged against the camera and layout the previous one
  // left, so inserting or moving a step changes the expected values after it.
  struct Step {
    int scene;
    const uint16_t* words;
    uint32_t camera;
    int known, on_left, dropped;
  } steps[] = {
      {1, standard, 0xFF1000, 1, 0, 0},  // a new camera outside scene 3 drops nothing
      {3, standard, 0xFF1000, 1, 0, 0},
      {3, standard, 0xFF1002, 1, 0, 1},  // a new camera in scene 3
      {3, left, 0xFF1002, 1, 1, 1},      // entering the left layout
      {3, left, 0xFF1002, 1, 1, 0},
      {3, left, 0xFF1004, 1, 1, 1},      // a new camera while on the left
      {3, standard, 0xFF1004, 1, 0, 1},  // leaving it
      {3, other, 0xFF1004, 0, 0, 0},     // unknown words
      {3, left, 0xFF1004, 1, 1, 1},
      {1, left, 0xFF1004, 0, 0, 1},      // another scene ends the left layout
      {1, left, 0xFF1006, 0, 0, 0},      // the left words count only in scene 3
      {2, standard, 0xFF1008, 1, 0, 0},
  };
  int n = 0;
  for (const Step& st : steps) {
    s.world_scene = st.scene;
    hud_words(st.words);
    ram32(kd2v::RAM_CAMERA, st.camera);
    // Set again before every step, so that dropped describes this step alone.
    s.heal_pending = s.have_k = s.held_valid = 1;
    EXPECT_EQ(kd2v::hud_layout_step(), st.known) << "step " << n;
    EXPECT_EQ(s.hud_on_left, st.on_left) << "step " << n;
    // The sum is 0 when all three were dropped and 3 when none was; a partial drop gives 1 or 2
    // and fails either way.
    EXPECT_EQ(s.heal_pending + s.have_k + s.held_valid, st.dropped ? 0 : 3) << "step " << n;
    ++n;
  }
}

TEST_F(Kd2Video, CaptureWithoutAKnownLayoutIsNotReady) {
  const uint16_t other[4] = {0, 0, 0, 0};
  hud_words(other);
  s.world_scene = 1;
  // Set beforehand so that the refusal is seen to clear it. The two marker bytes below show that
  // RAM and VDP state are copied even when the layout is unknown.
  s.ready = 1;
  g_ram[0x1234] = 0x5A;
  g_vdp.vram[0x4321] = 0xA5;
  kd2v::capture(&g_vdp);
  EXPECT_EQ(s.ready, 0);
  EXPECT_EQ(s.frame_reasons & kd2v::REASON_CAMERA, kd2v::REASON_CAMERA);
  EXPECT_EQ(kd2v::ram[0x1234], 0x5A) << "RAM copied";
  EXPECT_EQ(kd2v::snapshot.vram[0x4321], 0xA5) << "VDP copied";
}

TEST_F(Kd2Video, CaptureDuringAnObjectUpdateIsReported) {
  s.world_scene = 1;
  // This PC opens an object update; 0x015220 further down closes it. A capture between the two is
  // the case that gets reported.
  kd2_video_observe(0x0146C0);
  testing::internal::CaptureStderr();
  kd2v::capture(&g_vdp);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "diagnostics off";
  s.trace_enabled = 1;
  s.producer_epoch = 7;
  // The trace prints the low 24 bits of the PC, the 68000's address width, so the leading 01 must
  // not appear.
  g_cpu.pc = 0x01ABCDEF;
  testing::internal::CaptureStderr();
  kd2v::capture(&g_vdp);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[kd2-video] capture during dirty producer epoch=7 pc=ABCDEF\n");
  kd2_video_observe(0x015220);
  testing::internal::CaptureStderr();
  kd2v::capture(&g_vdp);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// ---- Rows of other screens ----------------------------------------------------------------

TEST_F(Kd2Video, MenuRowsCentreTheNativeRowOverTheBackdrop) {
  // The margin is (398 - 320) / 2 = 39, so columns 39 to 358 hold the picture and the probes sit
  // on both sides of each edge.
  rows(398, 0x100);
  for (int y : {0, 100, 223}) {
    EXPECT_EQ(px(0, y), backdrop());
    EXPECT_EQ(px(38, y), backdrop());
    EXPECT_EQ(px(39, y), native_px(0x100, 0, y));
    EXPECT_EQ(px(358, y), native_px(0x100, 319, y));
    EXPECT_EQ(px(359, y), backdrop());
    EXPECT_EQ(px(397, y), backdrop());
    EXPECT_EQ(s.native_valid[y], 1);
    EXPECT_EQ(s.wide_valid[y], 1);
    // The stored wide row must match the canvas over all 398 pixels of 4 bytes, margins included.
    EXPECT_EQ(memcmp(kd2v::wide_image[y], &canvas[size_t(y) * PITCH], 398 * 4), 0);
  }
  EXPECT_EQ(s.wide_w, 398);
  // Equality, not a mask: no other reason may be set on a plain menu frame.
  EXPECT_EQ(s.frame_reasons, kd2v::REASON_NOT_WORLD);
  EXPECT_EQ(s.rejected, 1);
  EXPECT_EQ(s.title_sky, 0);
}

TEST_F(Kd2Video, H32RowsAreCentredWithoutWideRows) {
  // A row of 256 pixels is centred at (398 - 256) / 2 = 71 and ends at 326. It is drawn but not
  // stored, so both valid marks stay 0.
  rows(398, 0x200, 256);
  for (int y : {0, 111}) {
    EXPECT_EQ(px(70, y), backdrop());
    EXPECT_EQ(px(71, y), native_px(0x200, 0, y));
    EXPECT_EQ(px(326, y), native_px(0x200, 255, y));
    EXPECT_EQ(px(327, y), backdrop());
    EXPECT_EQ(s.wide_valid[y], 0);
    EXPECT_EQ(s.native_valid[y], 0);
  }
  EXPECT_EQ(s.frame_reasons, kd2v::REASON_NOT_WORLD);
}

TEST_F(Kd2Video, BattleRowsWithoutACameraAreNotComposed) {
  s.world_scene = 1;
  std::vector<uint32_t> native(320, 0xFF123456u);
  // A captured row is passed this time, so the battle path runs. SetUp left the HUD words at zero,
  // which match no known layout, and the row falls back to the native pixels at column 39.
  video().scanline(&g_vdp, 0, 320, canvas.data(), 398, fetch, native.data(), &g_capture);
  EXPECT_EQ(s.frame_reasons, kd2v::REASON_CAMERA) << "captured, then not composed";
  EXPECT_EQ(s.rejected, 1);
  EXPECT_EQ(canvas[39], 0xFF123456u);
  EXPECT_EQ(canvas[0], backdrop());
}

TEST_F(Kd2Video, TitleFrameSetsTheSky) {
  title_state();
  // The sky colour is taken from the title's cells: palette 1, pixel value 4, which is CRAM entry
  // 16 + 4 = 20.
  g_vdp.cram[20] = 0x00EE;
  rows(398, 0x300);
  EXPECT_EQ(s.title_sky, 1);
  EXPECT_EQ(s.sky_base, genesis_dac_colors[GENESIS_DAC_NORMAL][genesis_dac_index(0x00EE)]);
  // A battle scene alone ends the title state, though the VDP still holds the title's registers
  // and cells.
  s.world_scene = 1;
  rows(398, 0x300);
  EXPECT_EQ(s.title_sky, 0);
}

// The title screen through the renderer with the logo parked (sprites 20
// and 24 at screen x -68) and its chain reaching into the picture: the
// stored native rows lose the logo's sprites (the planes alone, by the
// renderer with those sprites unlinked), other sprites stay; the widened
// row carries the rebuilt row; without the parked logo nothing changes.
TEST_F(Kd2Video, TitleRowsLoseTheParkedLogosSprites) {
  RenderFixture f;
  // Varies the colours within each palette line and between lines, so that a wrong sprite or plane
  // pixel is likely to show as a different colour.
  for (int i = 0; i < 64; ++i) f.cram(i, uint16_t(0x0222 * (i % 7) + 0x0020 * (i / 16)));
  f.pattern_solid(1, 3);
  f.pattern_row(2, 0, 0x01230123u);
  f.pattern_fill(2, 0x01230123u);
  for (int cx = 0; cx < 64; ++cx)
    for (int cy = 0; cy < 32; ++cy) {
      if ((cx + cy) % 3 == 0) f.name(Plane::A, cx, cy, tile(2, 1, cx % 2 == 0));
      if (cy != 28) f.name(Plane::B, cx, cy, tile(1, 2));
    }
  // Written after the loops, because they also fill row 11 of plane B and would overwrite these
  // three cells.
  for (uint32_t at : {0xE580u, 0xE5BEu, 0xE5FEu}) f.word(at, 0x2075);
  f.vdp->vram[0x0EA0] = 0x44;
  // The two tile ranges cover the patterns the chain uses. A 4 by 4 sprite takes 16 tiles, so
  // attribute 0x26E8 reaches from 0x6E8 to 0x6F7.
  for (uint32_t t = 0x4A0; t < 0x4F0; ++t) f.pattern_fill(int(t), 0x56789ABCu + t);
  for (uint32_t t = 0x6A0; t < 0x700; ++t) f.pattern_fill(int(t), 0x0DEF0DEFu + (t << 12));
  f.pattern_solid(5, 9);
  // Sprite 0 -> 20 .. 25 -> 1: the logo row from x -68, sprite 1 elsewhere.
  struct Sprite {
    // Each sprite is 32 pixels wide and the next starts 32 further right. From -68 the third one
    // starts at -4 and the fourth at 28, so the logo covers screen columns 0 to 59.
    int index, x, next;
    uint16_t attr;
  } chain[] = {{20, -68, 21, 0x24B5}, {21, -36, 22, 0x24C5}, {22, -4, 23, 0x26A0},
               {23, 28, 24, 0x26B0},  {24, -68, 25, 0x26D8}, {25, -36, 1, 0x26E8}};
  // Both variants write the same sprite entries; only sprite 0's link differs. Linked to 1 it
  // skips the logo's chain, which gives the reference picture without touching tiles or planes.
  auto link = [&](bool logo) {
    f.sprite(0, -100, 0, 1, 1, logo ? 20 : 1, 0);
    for (const Sprite& s : chain) f.sprite(s.index, s.x, 40, 4, 4, s.next, s.attr);
    // Sprite 1 covers columns 200 to 215 and rows 44 to 59, away from the logo, and must survive
    // in both pictures.
    f.sprite(1, 200, 44, 2, 2, 0, tile(5, 3, true));
  };
  // Runs one frame as the runner would: capture the row, compose it, turn it into colours and hand
  // both to scanline. left_bar skips the columns before the picture. The stored rows are copied
  // out because the next frame overwrites them.
  auto frame = [&](std::vector<std::vector<uint32_t>>* stored) {
    for (int line = 0; line < 224; ++line) {
      GvdpCapturedRow r;
      memset(&r, 0, sizeof r);
      gvdp_capture_scanline(f.vdp, line, &r);
      uint8_t idx[GVDP_ROW_MAX];
      gvdp_compose_captured(&r, idx);
      std::vector<uint32_t> native(320);
      for (int x = 0; x < 320; ++x) native[size_t(x)] = argb(f.vdp, idx[r.left_bar + uint32_t(x)]);
      video().scanline(f.vdp, line, 320, &canvas[size_t(line) * PITCH], 398, fetch, native.data(), &r);
      stored->push_back(std::vector<uint32_t>(kd2v::native_image[line], kd2v::native_image[line] + 320));
    }
  };
  link(false);
  std::vector<std::vector<uint32_t>> planes_only, rebuilt, kept;
  frame(&planes_only);
  link(true);
  // Both conditions must hold before the frame is drawn; otherwise the rows would pass through
  // unrebuilt and the comparison would test something else.
  ASSERT_EQ(kd2_video_title_active(f.vdp), 1);
  ASSERT_EQ(kd2_wide_menu_parked_title_logo(f.vdp), 1);
  frame(&rebuilt);
  for (int y = 0; y < 224; ++y) {
    ASSERT_EQ(rebuilt[size_t(y)], planes_only[size_t(y)]) << "row " << y;
    // The canvas must carry the rebuilt row too, not the pixels that came in through the callback.
    for (int x = 0; x < 320; ++x) ASSERT_EQ(px(39 + x, y), rebuilt[size_t(y)][size_t(x)]) << x << "," << y;
  }
  // Row 50 lies inside sprite 1 and row 30 above it, in the same column, so the sprite must make
  // them differ.
  EXPECT_NE(px(39 + 205, 50), px(39 + 205, 30)) << "sprite 1 stays";
  // Without the parked logo (sprite 24 moved) the logo stays in the row.
  f.sprite(24, -67, 40, 4, 4, 25, 0x26D8);
  ASSERT_EQ(kd2_wide_menu_parked_title_logo(f.vdp), 0);
  frame(&kept);
  int differing = 0;
  // Row 50 is inside the logo's rows 40 to 71 and the 60 columns are those its sprites reach. More
  // than 30 is asked for, not all 60, since a sprite pixel may match the plane behind it.
  for (int x = 0; x < 60; ++x) differing += kept[50][size_t(x)] != planes_only[50][size_t(x)];
  EXPECT_GT(differing, 30) << "the logo's sprites are drawn";
}

TEST_F(Kd2Video, CanvasRowsOutsideThePictureKeepTheBackground) {
  // The rows go first because the fill takes its colours from the backdrops recorded line by line.
  // The canvas is then painted with a marker to show what the call touches.
  rows(480, 1);
  std::fill(canvas.begin(), canvas.end(), 0xFF0000FFu);
  // The picture takes canvas rows 23 to 23 + 224 - 1 = 246, so the bands are rows 0 to 22 and 247
  // to 269.
  video().canvas_complete(&g_vdp, canvas.data(), PITCH, 480, 270, 23, 224);
  EXPECT_EQ(px(0, 0), backdrop());
  EXPECT_EQ(px(479, 22), backdrop());
  EXPECT_EQ(px(479, 23), 0xFF0000FFu) << "the picture is left";
  EXPECT_EQ(px(0, 246), 0xFF0000FFu) << "the picture's last row is left";
  EXPECT_EQ(px(0, 247), backdrop()) << "line 224 is below the picture";
  EXPECT_EQ(px(200, 248), backdrop());
  EXPECT_EQ(px(480, 0), 0xFF0000FFu) << "nothing past the width";
  std::fill(canvas.begin(), canvas.end(), 0xFF0000FFu);
  // Three calls that must write nothing: a height of 481, a pitch of 400 below the width of 480,
  // and a picture ending at 47 + 224 = 271 in a canvas of 270 rows.
  video().canvas_complete(&g_vdp, canvas.data(), PITCH, 480, 481, 0, 224);
  video().canvas_complete(&g_vdp, canvas.data(), 400, 480, 270, 23, 224);
  video().canvas_complete(&g_vdp, canvas.data(), PITCH, 480, 270, 47, 224);
  for (uint32_t p : canvas) ASSERT_EQ(p, 0xFF0000FFu);
}

// A fallback frame whose backdrop changes at line 100 (16:9 on a 270-row
// integer canvas, the margins faded): every row's margin and band takes its
// own line's backdrop, not the last line's.
TEST_F(Kd2Video, FallbackMarginsUseEachRowsOwnBackdrop) {
  g_vdp.cram[6] = 0x000E;  // red
  std::vector<uint32_t> native(320);
  for (int line = 0; line < 224; ++line) {
    g_vdp.regs[7] = line < 100 ? 0x05 : 0x06;
    for (int x = 0; x < 320; ++x) native[size_t(x)] = native_px(7, x, line);
    video().scanline(&g_vdp, line, 320, &canvas[size_t(line) * PITCH], 398, fetch, native.data(), nullptr);
  }
  end(398, 270, 23);
  const uint32_t blue = backdrop(), red = genesis_dac_colors[GENESIS_DAC_NORMAL][genesis_dac_index(0x000E)];
  ASSERT_NE(blue, red);
  EXPECT_EQ(px(0, 0), blue) << "above the picture: line 0's";
  EXPECT_EQ(px(0, 23 + 50), blue);
  EXPECT_EQ(px(397, 23 + 99), blue);
  EXPECT_EQ(px(0, 23 + 100), red);
  EXPECT_EQ(px(397, 23 + 223), red);
  EXPECT_EQ(px(200, 269), red) << "below the picture: line 223's";
}

// ---- The frame machine ----------------------------------------------------------------------

TEST_F(Kd2Video, HeldFrameFiveTimesThenNativeCentred) {
  s.world_scene = 1;
  accepted(398, 0x1000);
  // A copy of the accepted canvas. Each later frame draws new pixels first, so equality with this
  // copy shows that the held frame was put back over them.
  const std::vector<uint32_t> kept(canvas);
  EXPECT_EQ(s.held_valid, 1);
  for (int n = 1; n <= 6; ++n) {
    // A new seed per frame, so the native picture after the sixth rejection can be told from the
    // five before it.
    rows(398, 0x2000 + uint32_t(n));
    end(398);
    if (n <= 5) {
      EXPECT_EQ(canvas, kept) << "re-presentation " << n;
    } else {
      EXPECT_TRUE(shows_native(0x2000 + uint32_t(n), 398)) << "the sixth rejection";
      EXPECT_EQ(s.held_valid, 0);
    }
  }
}

TEST_F(Kd2Video, WidthChangeEndsTheHeldFrame) {
  s.world_scene = 1;
  accepted(398, 0x1000);
  // The held frame was kept at 398 columns and would not fit 400, so this one rejection already
  // shows native rows, now starting at column 40.
  rows(400, 0x3000);
  end(400);
  EXPECT_TRUE(shows_native(0x3000, 400));
}

TEST_F(Kd2Video, ModalFramesAreNotHeldInScene1) {
  s.world_scene = 1;
  accepted(398, 0x1000);
  // The modal byte blocks the re-presentation but does not drop the held frame, so it is still
  // there once the byte clears.
  ram8(kd2v::RAM_MODAL, 0x08);
  rows(398, 0x3100);
  end(398);
  EXPECT_TRUE(shows_native(0x3100, 398));
  EXPECT_EQ(s.held_valid, 1) << "kept while modal";
}

TEST_F(Kd2Video, PausedScene3HoldsUntilTheCameraBytesChange) {
  s.world_scene = 3;
  s.pause_active = 1;
  ram8(kd2v::RAM_MODAL, 0x80);
  ram32(kd2v::RAM_CAMERA, 0xFF1234);
  accepted(398, 0x1000);
  const std::vector<uint32_t> kept(canvas);
  rows(398, 0x4000);
  end(398);
  EXPECT_EQ(canvas, kept);
  rows(398, 0x4001);
  // The bytes are noted at the frame's first row and compared again at its end, so the change must
  // fall between rows() and end().
  ram8(kd2v::RAM_CAMERA + 11, 0x01);  // the 12th byte changes after the first row
  end(398);
  EXPECT_TRUE(shows_native(0x4001, 398));
  // Not paused and not on the pause screen: no re-presentation in scene 3.
  s.pause_active = 0;
  rows(398, 0x4002);
  end(398);
  EXPECT_TRUE(shows_native(0x4002, 398));
  // The pause screen's words stand for the pause flag.
  ram16(0x6C, 0);
  ram16(0x6E, 0x442C);
  rows(398, 0x4003);
  end(398);
  EXPECT_EQ(canvas, kept);
}

TEST_F(Kd2Video, AnOutputOf240RowsIsLeftAsDrawn) {
  s.world_scene = 1;
  accepted(398, 0x1000);
  rows(398, 0x5000);
  const std::vector<uint32_t> drawn(canvas);
  // Read before the call, because a frame that is left alone must not use up one of the five
  // re-presentations either.
  const int misses = s.held_misses;
  video().frame_complete(&g_vdp, canvas.data(), PITCH, 398, 240, 0, 240);
  EXPECT_EQ(canvas, drawn);
  EXPECT_EQ(s.held_misses, misses);
}

TEST_F(Kd2Video, AFrameWithoutTheProducersRowsIsLeftAsDrawn) {
  s.world_scene = 1;
  accepted(398, 0x1000);
  rows(398, 0x5100);
  end(398);  // held
  std::fill(canvas.begin(), canvas.end(), 0xFF445566u);
  const std::vector<uint32_t> drawn(canvas);
  // No rows came in since the last end(), so neither call has a frame to decide on. The canvas
  // keeps its marker and the miss count stays at 1.
  end(320);  // the view switched off: the runner's native rows only
  end(398);
  EXPECT_EQ(canvas, drawn);
  EXPECT_EQ(s.held_misses, 1);
}

TEST_F(Kd2Video, BadFrameArgumentsChangeNothing) {
  s.world_scene = 1;
  accepted(398, 0x1000);
  rows(398, 0x6000);
  const std::vector<uint32_t> drawn(canvas);
  // Each case breaks one rule: width below 320, width above 768, pitch below the width, a negative
  // top, 17 + 224 rows in a canvas of 240, a canvas shorter than the picture, and 223 rows instead
  // of 224.
  struct Case {
    int width, pitch, height, top, rows;
  } cases[] = {
      {319, PITCH, 224, 0, 224}, {769, 800, 224, 0, 224}, {398, 397, 224, 0, 224},
      {398, PITCH, 224, -1, 224}, {398, PITCH, 240, 17, 224}, {398, PITCH, 223, 0, 224},
      {398, PITCH, 224, 0, 223},
  };
  for (const Case& c : cases) {
    video().frame_complete(&g_vdp, canvas.data(), c.pitch, c.width, c.height, c.top, c.rows);
    EXPECT_EQ(canvas, drawn) << c.width << " " << c.pitch << " " << c.height << " " << c.top << " " << c.rows;
    EXPECT_EQ(s.held_misses, 0);
    EXPECT_EQ(s.held_valid, 1);
  }
  video().frame_complete(nullptr, canvas.data(), PITCH, 398, 224, 0, 224);
  video().frame_complete(&g_vdp, nullptr, PITCH, 398, 224, 0, 224);
  EXPECT_EQ(s.held_misses, 0);
}

// A canvas taller than the held frame: only its first 480 rows are kept and
// shown again (the sanitizer build watches the held frame's end).
TEST_F(Kd2Video, TallCanvasKeepsAtMost480Rows) {
  std::vector<uint32_t> tall(size_t(PITCH) * 600);
  // Each pixel holds its own index, so a row put back in the wrong place is noticed.
  for (size_t i = 0; i < tall.size(); ++i) tall[i] = uint32_t(i);
  s.world_scene = 1;
  for (int line = 0; line < 224; ++line) {
    std::vector<uint32_t> native(320, 7);
    video().scanline(&g_vdp, line, 320, &tall[size_t(line) * PITCH], 398, fetch, native.data(), nullptr);
  }
  s.ready = 1;
  s.rejected = 0;
  video().frame_complete(&g_vdp, tall.data(), PITCH, 398, 600, 0, 224);
  // The full height is remembered although fewer rows are stored, so the next canvas still matches
  // in size; the copy loop is what has to stop at 480.
  EXPECT_EQ(s.held_h, 600);
  EXPECT_EQ(kd2v::held[479][397], tall[479 * PITCH + 397]);
  std::vector<uint32_t> again(size_t(PITCH) * 600, 0xABCDEF01u);
  // Prepares a rejected frame by hand: frame_rows must be nonzero, or the call would leave the
  // canvas alone as a frame without rows.
  s.rejected = 1;
  s.frame_rows = 1;
  video().frame_complete(&g_vdp, again.data(), PITCH, 398, 600, 0, 224);
  EXPECT_EQ(again[479 * PITCH + 397], tall[479 * PITCH + 397]);
  EXPECT_EQ(again[480 * PITCH], 0xABCDEF01u) << "rows past 480 are not written";
}

TEST_F(Kd2Video, AcceptanceLearnsTheCorrectionWhenPlanesAreKnown) {
  s.world_scene = 1;
  // The expected corrections follow as offset plus model minus display: 3 + 100 + 20 = 123 across
  // and -2 + 40 - 8 = 30 down.
  s.off_x = 3;
  s.model_x = 100;
  s.disp_x = -20;
  s.off_y = -2;
  s.model_y = 40;
  s.disp_y = 8;
  accepted(398, 1);
  EXPECT_EQ(s.have_k, 0) << "plane sizes unknown";
  s.plane_w = 512;
  s.plane_h = 256;
  accepted(398, 1);
  EXPECT_EQ(s.have_k, 1);
  EXPECT_EQ(s.kx, 123);
  EXPECT_EQ(s.ky, 30);
}

// ---- Reset and traces -------------------------------------------------------------------------

TEST_F(Kd2Video, ResetClearsAndReadsTheTraceSwitch) {
  s.world_scene = 1;
  s.held_valid = s.have_k = s.heal_pending = 1;
  s.off_x = 9;
  s.producer_epoch = 4;
  setenv("VASK_KD2_VIDEO_TRACE", "2", 1);
  // Returns 1 only for level 2, as the loop below shows: level 1 switches traces on but still
  // returns 0.
  EXPECT_EQ(kd2_video_reset(), 1);
  EXPECT_EQ(s.trace_enabled, 2);
  EXPECT_TRUE(flags_now() == (Flags{0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(s.off_x, 0);
  EXPECT_EQ(s.trace_budget, 32);
  EXPECT_EQ(s.trace_signature, -1);
  // The whole text must be one known digit, so "12" gives 0 and not level 1.
  for (const char* v : {"1", "12", "", "0"}) {
    setenv("VASK_KD2_VIDEO_TRACE", v, 1);
    EXPECT_EQ(kd2_video_reset(), 0) << v;
    EXPECT_EQ(s.trace_enabled, std::string(v) == "1" ? 1 : 0) << v;
  }
  unsetenv("VASK_KD2_VIDEO_TRACE");
}

TEST_F(Kd2Video, OptionSetters) {
  // The request is stored as given, beyond the -5 that a 398 view allows; the limit is applied in
  // kd2_visor_layout. The HUD switch, in contrast, is reduced to 0 or 1.
  kd2_video_visor_offset(-7);
  EXPECT_EQ(kd2_video_visor_requested(), -7);
  EXPECT_EQ(kd2_video_free_hud(5), 1);
  EXPECT_EQ(s.free_hud, 1);
  EXPECT_EQ(kd2_video_free_hud(0), 0);
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // Moves on by one character after a match, so overlapping matches would be counted too.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(Kd2Video, TraceLines) {
  setenv("VASK_KD2_VIDEO_TRACE", "2", 1);
  // The reset reads the environment, so it must come after setenv; the scene is set after the
  // reset, which clears it.
  kd2_video_reset();
  testing::internal::CaptureStderr();
  for (int n = 0; n < 3; ++n) {
    rows(398, 1);
    end(398);
  }
  std::string err = testing::internal::GetCapturedStderr();
  // Level 2 prints a frame line for each of the three frames, while the fallback line below
  // appears once because its signature does not change.
  EXPECT_EQ(count(err, "[kd2-frame] "), 3u) << err;
  EXPECT_NE(err.find("[kd2-frame] g286=00 n=1 ok=0 reasons=20 ready=0 scene=0 ramscroll=0,0 vdp_hs=0,0 vs=0,0 "
                     "ring=0,0 cell=0,0\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(
      count(err, "[kd2-video] native fallback reasons=20 scene=0 flags=00 planes=00/00 ready=0 actors=0 undecoded=0\n"),
      1u)
      << err;

  setenv("VASK_KD2_VIDEO_TRACE", "1", 1);
  kd2_video_reset();
  testing::internal::CaptureStderr();
  s.world_scene = 1;
  accepted(398, 1);
  accepted(398, 1);
  rows(398, 1);
  end(398);
  // The signature includes the plane registers, so a new value prints a second fallback line, this
  // time with planes=30/00.
  g_vdp.regs[2] = 0x30;  // a new signature
  rows(398, 1);
  end(398);
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count(err, "[kd2-frame]"), 0u) << err;
  EXPECT_EQ(
      count(err, "[kd2-video] accepted canvas=398x224 scene=battle terrain=B actors=0 undecoded=0 frame=51,16,192,192\n"),
      1u)
      << err;
  EXPECT_NE(err.find("[kd2-video] native fallback reasons=20 scene=1 flags=00 planes=00/00"), std::string::npos) << err;
  EXPECT_NE(err.find("[kd2-video] native fallback reasons=20 scene=1 flags=00 planes=30/00"), std::string::npos) << err;

  // The totals every 600 decided frames; at most 32 fallback lines a run.
  testing::internal::CaptureStderr();
  for (int n = 0; n < 600; ++n) {
    // A new plane register each time gives a new signature, so only the run's limit can stop the
    // fallback lines.
    g_vdp.regs[4] = uint8_t(n);
    // Sets up a rejected frame directly instead of drawing 224 rows 600 times; frame_rows marks
    // that rows were seen.
    s.frame_reasons = kd2v::REASON_NOT_WORLD;
    s.rejected = 1;
    s.frame_rows = 1;
    end(398);
  }
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count(err, "[kd2-video] totals "), 1u) << err;
  // Four frames were decided before the loop, two accepted and two not. The total falls due at the
  // 596th pass, with 2 + 596 = 598 fallbacks, and the last four passes start a new count.
  EXPECT_NE(err.find("[kd2-video] totals accepted=2 fallback=598 r01=0 r02=0 r04=0 r08=0 r10=0 r20=598\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(count(err, "native fallback"), 30u) << "32 a run, 2 printed before";
  unsetenv("VASK_KD2_VIDEO_TRACE");
}

// ---- Artefacts ----------------------------------------------------------------------------------

// The native and the widened frame of each scene side by side as PNG, read
// back by probes.
TEST_F(Kd2Video, NativeAndWidenedFramesAsPng) {
  for (int scene : {0, 1, 2, 3}) {
    kd2_video_reset();
    s.world_scene = scene;
    rows(398, 0x10000u * uint32_t(scene + 1));
    end(398);
    // The native picture, a black gap of 8 columns and the wide picture: 726 columns, with the
    // wide part starting at 328.
    const int w = 320 + 8 + 398;
    std::vector<uint32_t> side(size_t(w) * 224, 0xFF000000u);
    for (int y = 0; y < 224; ++y) {
      memcpy(&side[size_t(y) * w], kd2v::native_image[y], 320 * 4);
      memcpy(&side[size_t(y) * w + 328], &canvas[size_t(y) * PITCH], 398 * 4);
    }
    const std::string path = std::string(VASK_KD2_TEST_DIR) + "/kd2_video_scene" + std::to_string(scene) + ".png";
    ASSERT_EQ(png_write_argb(path.c_str(), side.data(), w, 224, w), 0);
    int pw = 0, ph = 0, n = 0;
    // Asks for three channels, so alpha is dropped and the colours below are compared as 24-bit
    // values.
    uint8_t* rgb = stbi_load(path.c_str(), &pw, &ph, &n, 3);
    ASSERT_NE(rgb, nullptr);
    ASSERT_EQ(pw, w);
    ASSERT_EQ(ph, 224);
    auto at = [&](int x, int y) {
      const uint8_t* p = rgb + (size_t(y) * size_t(pw) + size_t(x)) * 3;
      return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    };
    // Native column x must appear at 328 + 39 + x: the start of the wide part plus its left
    // margin.
    for (int y : {0, 57, 223})
      for (int x : {0, 160, 319}) EXPECT_EQ(at(328 + 39 + x, y), at(x, y)) << scene << " " << x << "," << y;
    EXPECT_EQ(at(328, 10), backdrop() & 0xFFFFFF);
    EXPECT_EQ(at(328 + 397, 10), backdrop() & 0xFFFFFF);
    stbi_image_free(rgb);
  }
}

}  // namespace

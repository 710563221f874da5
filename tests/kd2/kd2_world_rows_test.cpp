// Game 2's battle rows on the battle fixture: whole frames through the
// producer's scanline and frame_complete with the renderer's own capture
// records and native rows, the wide band checked against the native picture
// column by column; the faults that reject a frame; the sprite ownership
// table; the row mix against the renderer's composition; the plane
// occupancy probe; and frames through the machine's frame loop with the
// runner's row producer (no guest running): held and native fallback
// frames, the integer canvas's rows outside the picture, actors in view,
// with PNG artefacts of each case's native and wide frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "games/kd2/kd2_objects_internal.h"
#include "games/kd2/kd2_video.h"
#include "games/kd2/kd2_video_internal.h"
#include "games/kd2/kd2_visor.h"
#include "games/kd2/kd2_wide_menu.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/game_video.h"
#include "runtime/host/runner_present.h"
#include "runtime/host/runner_present_internal.h"
#include "runtime/host/runner_screenshot.h"
#include "runtime/machine/color_lut.h"
#include "runtime/machine/machine.h"
#include "runtime/machine/vdp_render.h"
#include "tests/kd2/kd2_battle_fixture.h"
#include "tests/kd2/kd2_battle_scene.h"
#include "tests/kd2/kd2_objects_fixture.h"

namespace {

using kd2v::s;

enum : int { PITCH = 768, ROWS = 480, HUD_TILE = 0x7F0 };

uint32_t colour(const GenesisVdp* vdp, uint8_t index) {
  const int mode = index & GVDP_INDEX_HIGHLIGHT ? GENESIS_DAC_HIGHLIGHT
                   : index & GVDP_INDEX_SHADOW  ? GENESIS_DAC_SHADOW
                                                : GENESIS_DAC_NORMAL;
  return genesis_dac_colors[mode][genesis_dac_index(vdp->cram[index & 0x3F])];
}

const uint32_t* fetch(void* context) { return static_cast<const uint32_t*>(context); }

class Kd2WorldRows : public ::testing::Test {
 protected:
  std::vector<uint32_t> canvas = std::vector<uint32_t>(size_t(PITCH) * ROWS);
  uint32_t native[224][320];
  std::vector<GvdpCapturedRow> records = std::vector<GvdpCapturedRow>(224);

  void SetUp() override {
    unsetenv("VASK_KD2_VIDEO_TRACE");
    kd2_video_reset();
    s.view = {1, 398, 0};
    s.visor_offset = 0;
    s.free_hud = 0;
    s.hud_on_left = 0;
    s.prev_camera_long = 0;
    s.camera = {};
    s.world_scene = 1;
    s.trace_accepted_once = 0;
  }

  // The HUD plane covered by an opaque high tile over the HUD columns.
  static void hud_panel(Kd2Battle& b, bool left) {
    b.vdp.pattern_solid(HUD_TILE, 7);
    for (int cy = 0; cy < 32; ++cy)
      for (int c = 0; c < 13; ++c) b.hud_name((left ? 0 : 27) + c, cy, tile(HUD_TILE, 2, true));
    if (left) {
      const uint16_t words[4] = {0xE002, 0xE01C, 0x0008, 0x0070};
      for (uint32_t i = 0; i < 4; ++i) {
        b.ram[0x2A5A + 2 * i] = uint8_t(words[i] >> 8);
        b.ram[0x2A5B + 2 * i] = uint8_t(words[i]);
      }
    }
  }

  // One frame of the fixture at width: every line's capture and native row
  // from the renderer, then frame_complete. between runs before each line.
  void frame(Kd2Battle& b, int width, void (*between)(Kd2Battle&, int) = nullptr) {
    b.install_ram();
    for (int y = 0; y < 224; ++y) {
      if (between) between(b, y);
      records[size_t(y)] = b.capture(y);
      uint8_t idx[GVDP_ROW_MAX];
      gvdp_compose_captured(&records[size_t(y)], idx);
      for (int x = 0; x < 320; ++x) native[y][x] = colour(b.vdp.vdp, idx[records[size_t(y)].left_bar + uint32_t(x)]);
      kd2_video.scanline(b.vdp.vdp, y, 320, &canvas[size_t(y) * PITCH], width, fetch, native[y], &records[size_t(y)]);
    }
  }
  uint32_t px(int x, int y) const { return canvas[size_t(y) * PITCH + size_t(x)]; }

  // The fixture's native picture from the renderer, into native.
  void native_rows(Kd2Battle& b) {
    for (int y = 0; y < 224; ++y) {
      GvdpCapturedRow r = b.capture(y);
      uint8_t idx[GVDP_ROW_MAX];
      gvdp_compose_captured(&r, idx);
      for (int x = 0; x < 320; ++x) native[y][x] = colour(b.vdp.vdp, idx[r.left_bar + uint32_t(x)]);
    }
  }

  // One frame through the machine's frame loop with the runner's row
  // producer, as the host runs it for a window of the given size: the
  // fixture's VDP state and RAM in the machine, the frame's video decision,
  // the frame, then the host's layout calls (canvas_complete on an integer
  // canvas, frame_complete). The frame lands in the runner's frame buffer,
  // copied into canvas (its width and height into loop_w, loop_h).
  void loop_frame(Kd2Battle& b, int window_w, int window_h, bool integer) {
    static const bool machine_ready = (machine_init(), true);
    (void)machine_ready;
    memcpy(&g_machine.vdp, b.vdp.vdp, offsetof(GenesisVdp, dma_read));
    for (int i = 0; i < 64; ++i) g_machine.vdp.cram_changed(nullptr, i, g_machine.vdp.cram[i]);
    b.install_ram();
    WsFrameInputs in = {};
    in.video = &kd2_video;
    in.out_w = window_w;
    in.out_h = window_h;
    in.have_renderer = 1;
    in.max_texture_w = in.max_texture_h = 4096;
    in.integer_scale = integer;
    widescreen_decide(&in, &s_video_frame);
    widescreen_apply(&g_game_layout);
    machine_run_frame_ex(genesis_indexed_sink_adapter, &s_direct_pixels, &s_custom_producer);
    const HostVideoFrame& f = s_video_frame;
    loop_w = f.wide_width;
    loop_h = f.integer_canvas ? f.canvas_height[0] : 224;
    const int top = f.integer_canvas ? f.top : 0;
    if (f.integer_canvas) kd2_video.canvas_complete(&g_machine.vdp, s_framebuf, s_frame_stride, loop_w, loop_h, top, 224);
    kd2_video.frame_complete(&g_machine.vdp, s_framebuf, s_frame_stride, loop_w, loop_h, top, 224);
    ASSERT_LE(loop_w, PITCH);
    for (int y = 0; y < loop_h; ++y)
      memcpy(&canvas[size_t(y) * PITCH], s_framebuf + size_t(y) * size_t(s_frame_stride), size_t(loop_w) * 4);
  }
  int loop_w = 0, loop_h = 0;

  // The native picture (native) and the canvas side by side as PNG in this
  // test's folder.
  void artefact(const std::string& name) {
    const int w = 320 + 8 + loop_w;
    std::vector<uint32_t> side(size_t(w) * size_t(loop_h), 0xFF000000u);
    const int top = (loop_h - 224) / 2;
    for (int y = 0; y < 224; ++y) memcpy(&side[size_t(y + top) * size_t(w)], native[y], 320 * 4);
    for (int y = 0; y < loop_h; ++y) memcpy(&side[size_t(y) * size_t(w) + 328], &canvas[size_t(y) * PITCH], size_t(loop_w) * 4);
    const std::string path = std::string(VASK_KD2_TEST_DIR) + "/kd2_battle_" + name + ".png";
    EXPECT_EQ(png_write_argb(path.c_str(), side.data(), w, loop_h, w), 0) << path;
  }

  // Rows whose world band or HUD panel differ from the native picture; the
  // first in *where.
  int differing(int width, std::string* where) {
    Kd2VisorFrame f;
    if (!kd2_visor_layout(width, s.visor_offset, &f)) return -1;
    const int band = s.hud_on_left ? 104 : 0, hud_first = s.hud_on_left ? 0 : 216;
    const int hud_dest = s.hud_on_left ? 0 : f.hud_x;
    int bad = 0;
    for (int y = 0; y < 224; ++y) {
      for (int x = band; x < band + 216; ++x) {
        const int X = x + f.world_shift;
        if (X < 0 || X >= width || px(X, y) == native[y][x]) continue;
        if (bad++ == 0) *where = "band " + std::to_string(x) + "," + std::to_string(y);
      }
      // The fixture's terrain plane runs on under the panel with high tiles;
      // with the terrain on plane A those cover the panel (natively and in
      // the canvas, at other columns), so only the band is compared there.
      if (s.world_is_a) continue;
      for (int c = 0; c < 104; ++c)
        if (px(hud_dest + c, y) != native[y][hud_first + c] && bad++ == 0)
          *where = "hud " + std::to_string(c) + "," + std::to_string(y);
    }
    return bad;
  }
};

// ---- Accepted frames ---------------------------------------------------------------

TEST_F(Kd2WorldRows, DifferentialBandAndHudEqualTheNativePicture) {
  struct Case {
    bool left, terrain_a;
    int width, offset;
  } cases[] = {
      {false, true, 398, 0}, {false, false, 398, -5}, {false, true, 398, 5}, {true, true, 398, 0},
      {true, false, 398, 5}, {false, true, 768, 0},   {true, true, 768, -5}, {false, false, 768, 5},
      {true, false, 768, -5},
  };
  int n = 0;
  for (const Case& c : cases) {
    SetUp();
    Kd2BattleSpec spec;
    spec.terrain_a = c.terrain_a;
    spec.seed = uint32_t(40 + n);
    Kd2Battle b(spec);
    hud_panel(b, c.left);
    s.visor_offset = c.offset;
    s.world_scene = c.left ? 3 : 1;
    frame(b, c.width);
    EXPECT_EQ(s.ready, 1) << "case " << n;
    EXPECT_EQ(s.rejected, 0) << "case " << n << " reasons " << s.frame_reasons;
    std::string where;
    EXPECT_EQ(differing(c.width, &where), 0) << "case " << n << " first at " << where;
    ++n;
  }
}

TEST_F(Kd2WorldRows, AcceptedFrameIsPresentedAndTraced) {
  Kd2Battle b({});
  hud_panel(b, false);
  setenv("VASK_KD2_VIDEO_TRACE", "1", 1);
  kd2_video_reset();
  s.world_scene = 1;
  s.hud_on_left = 0;
  testing::internal::CaptureStderr();
  frame(b, 398);
  const std::vector<uint32_t> rows(canvas);
  kd2_video.frame_complete(b.vdp.vdp, canvas.data(), PITCH, 398, 224, 0, 224);
  const std::string err = testing::internal::GetCapturedStderr();
  unsetenv("VASK_KD2_VIDEO_TRACE");
  EXPECT_NE(err.find("[kd2-video] accepted canvas=398x224 scene=battle"), std::string::npos) << err;
  EXPECT_EQ(canvas, rows) << "the composed rows are the frame";
  EXPECT_EQ(s.held_valid, 1);
}

// ---- Faults ----------------------------------------------------------------------------

TEST_F(Kd2WorldRows, FaultsRejectWithTheirReason) {
  struct Case {
    const char* name;
    void (*change)(Kd2Battle&);
    uint32_t reason;
  } cases[] = {
      {"a terrain cell changed", [](Kd2Battle& b) {
         for (int cx = 0; cx < 64; ++cx) b.vdp.word(b.plane_base(true) + 2 * (64 * 12 + cx), 0x0001);
       },
       kd2v::REASON_TERRAIN},
      {"a looping sprite table",
       [](Kd2Battle& b) {
         b.vdp.sprite(0, -100, -100, 1, 1, 1, 0);
         b.vdp.sprite(1, -100, -100, 1, 1, 0, 0);
         b.vdp.vdp->vram[RenderFixture::kSprites + 8 + 3] = 1;
       },
       kd2v::REASON_SPRITES},
      {"a sprite link above 79", [](Kd2Battle& b) { b.vdp.sprite(0, -100, -100, 1, 1, 90, 0); }, kd2v::REASON_SPRITES},
      {"a looping draw list",
       [](Kd2Battle& b) {
         b.ram[0x9D3A] = 0;
         b.ram[0x9D3B] = 8;
         b.ram[0x9D3A + 8] = 0;
         b.ram[0x9D3B + 8] = 8;
       },
       kd2v::REASON_OBJECTS},
      {"an unknown HUD", [](Kd2Battle& b) { b.ram[0x2A5B] = 0x37; }, kd2v::REASON_CAMERA},
  };
  for (const Case& c : cases) {
    SetUp();
    Kd2Battle b({});
    hud_panel(b, false);
    c.change(b);
    frame(b, 398);
    EXPECT_EQ(s.rejected, 1) << c.name;
    EXPECT_EQ(s.frame_reasons & c.reason, c.reason) << c.name << " reasons " << s.frame_reasons;
  }
}

TEST_F(Kd2WorldRows, AllBackdropRowIsBlankNotAMismatch) {
  // Row 50's native picture is all backdrop with both planes transparent.
  Kd2Battle c({});
  hud_panel(c, false);
  c.install_ram();
  for (int y = 0; y < 224; ++y) {
    records[size_t(y)] = c.capture(y);
    GvdpCapturedRow& r = records[size_t(y)];
    uint8_t idx[GVDP_ROW_MAX];
    if (y == 50) {
      std::memset(r.plane_a, 0, sizeof r.plane_a);
      std::memset(r.plane_b, 0, sizeof r.plane_b);
    }
    gvdp_compose_captured(&r, idx);
    for (int x = 0; x < 320; ++x) native[y][x] = colour(c.vdp.vdp, idx[r.left_bar + uint32_t(x)]);
    kd2_video.scanline(c.vdp.vdp, y, 320, &canvas[size_t(y) * PITCH], 398, fetch, native[y], &r);
  }
  EXPECT_EQ(s.rejected, 0) << "reasons " << s.frame_reasons;
  const uint32_t bg = colour(c.vdp.vdp, c.vdp.vdp->regs[7] & 0x3F);
  for (int X = 0; X < 398 - 104; ++X) ASSERT_EQ(px(X, 50), bg) << X;
}

TEST_F(Kd2WorldRows, H32MakesNoWorldRows) {
  Kd2Battle b({});
  hud_panel(b, false);
  b.install_ram();
  std::vector<uint32_t> row(256, 0xFF010203u);
  for (int y = 0; y < 224; ++y) {
    GvdpCapturedRow r = b.capture(y);
    kd2_video.scanline(b.vdp.vdp, y, 256, &canvas[size_t(y) * PITCH], 398, fetch, row.data(), &r);
  }
  EXPECT_EQ(s.frame_reasons, kd2v::REASON_NOT_WORLD);
  EXPECT_EQ(px(71, 100), 0xFF010203u);
  EXPECT_EQ(px(70, 100), s.background);
}

TEST_F(Kd2WorldRows, FreeHudShowsTheBattlefieldInTheTopRows) {
  Kd2BattleSpec spec;
  spec.terrain_a = false;  // the HUD plane (A) over the terrain
  Kd2Battle b(spec);
  hud_panel(b, false);
  frame(b, 398);
  ASSERT_EQ(s.rejected, 0);
  const std::vector<uint32_t> fixed(canvas);
  SetUp();
  s.free_hud = 1;
  frame(b, 398);
  ASSERT_EQ(s.rejected, 0);
  Kd2VisorFrame f;
  ASSERT_EQ(kd2_visor_layout(398, 0, &f), 1);
  auto at = [&](const std::vector<uint32_t>& c, int x, int y) { return c[size_t(y) * PITCH + size_t(x)]; };
  int top_differs = 0;
  for (int c = 0; c < 104; ++c)
    for (int y = 0; y <= 12; ++y) top_differs += at(canvas, f.hud_x + c, y) != at(fixed, f.hud_x + c, y);
  EXPECT_GT(top_differs, 13 * 104 * 8 / 10) << "rows 0..12 show the battlefield";
  for (int c = 4; c < 94; ++c) EXPECT_EQ(at(canvas, f.hud_x + c, 100), at(fixed, f.hud_x + c, 100)) << c;
  int edge_differs = 0;
  for (int c : {0, 1, 2, 3, 94, 95, 100, 103})
    edge_differs += at(canvas, f.hud_x + c, 100) != at(fixed, f.hud_x + c, 100);
  EXPECT_GE(edge_differs, 5) << "the panel's outer columns show the battlefield";
}

TEST_F(Kd2WorldRows, RowsOutsideThePictureRepeatTheHudEdges) {
  Kd2BattleSpec spec;
  spec.terrain_a = false;  // the HUD plane (A) over the terrain
  Kd2Battle b(spec);
  hud_panel(b, false);
  b.vdp.pattern_row(HUD_TILE, 3, 0x12345678u);  // a distinct row 3 of the panel
  for (int free_hud : {0, 1}) {
    SetUp();
    s.free_hud = free_hud;
    frame(b, 398);
    ASSERT_EQ(s.rejected, 0);
    std::vector<uint32_t> outside(size_t(PITCH) * 270, 0xFF0000FFu);
    kd2_video.canvas_complete(b.vdp.vdp, outside.data(), PITCH, 398, 270, 23, 224);
    Kd2VisorFrame f;
    ASSERT_EQ(kd2_visor_layout(398, 0, &f), 1);
    int same_above = 0, same_below = 0;
    for (int c = 0; c < 104; ++c) {
      // Row 20 is line -3 (edge row 5), row 250 line 227 (edge row 8 + 3: picture row 219).
      same_above += outside[size_t(20) * PITCH + size_t(f.hud_x + c)] == px(f.hud_x + c, 5);
      same_below += outside[size_t(250) * PITCH + size_t(f.hud_x + c)] == px(f.hud_x + c, 219);
    }
    if (!free_hud) {
      EXPECT_EQ(same_above, 104);
      EXPECT_EQ(same_below, 104);
    } else {
      EXPECT_LT(same_above, 90) << "with free_hud the battlefield continues";
    }
    EXPECT_NE(outside[size_t(20) * PITCH], 0xFF0000FFu) << "the world row is drawn";
  }
}

TEST_F(Kd2WorldRows, RamWriteMidFrameCapturesAgain) {
  Kd2Battle b({});
  hud_panel(b, false);
  frame(b, 398, [](Kd2Battle& f, int y) {
    if (y == 100) g_ram[0x2C08] = uint8_t(f.ram[0x2C08] + 1);  // the fine x changes
  });
  EXPECT_EQ(kd2v::ram[0x2C08], b.ram[0x2C08] + 1) << "the RAM copy is the new one";
  EXPECT_EQ(s.frame_reasons & kd2v::REASON_TERRAIN, kd2v::REASON_TERRAIN)
      << "the moved camera no longer predicts the plane";
}

// A battle frame that falls back late shows, in the rebuilt frame, the
// menu-style wide row of every line as the VDP stood at that line: here the
// colours change through a port event at line 80 and plane row 20 of the
// terrain breaks the prediction further down.
TEST_F(Kd2WorldRows, FallbackFrameHasEveryLinesMenuStyleRow) {
  Kd2Battle b({});
  hud_panel(b, false);
  for (int cx = 0; cx < 64; ++cx) b.vdp.word(b.plane_base(true) + 2 * (64 * 20 + cx), 0x0001);
  b.install_ram();
  std::vector<uint32_t> want(size_t(224) * 398);
  for (int y = 0; y < 224; ++y) {
    if (y == 80) {
      for (int c = 0; c < 64; ++c) b.vdp.vdp->cram[c] = uint16_t((b.vdp.vdp->cram[c] + 0x0222) & 0x0EEE);
      ++g_gvdp_event_seq;
    }
    records[size_t(y)] = b.capture(y);
    uint8_t idx[GVDP_ROW_MAX];
    gvdp_compose_captured(&records[size_t(y)], idx);
    for (int x = 0; x < 320; ++x) native[y][x] = colour(b.vdp.vdp, idx[records[size_t(y)].left_bar + uint32_t(x)]);
    kd2_video.scanline(b.vdp.vdp, y, 320, &canvas[size_t(y) * PITCH], 398, fetch, native[y], &records[size_t(y)]);
    // The row as the live VDP gives it now.
    uint32_t* row = &want[size_t(y) * 398];
    for (int x = 0; x < 398; ++x) row[x] = s.background;
    memcpy(row + 39, native[y], 320 * 4);
    kd2_wide_menu_row(b.vdp.vdp, y, row, 398, 39, 1);
  }
  ASSERT_EQ(s.frame_reasons & kd2v::REASON_TERRAIN, kd2v::REASON_TERRAIN);
  kd2_video.frame_complete(b.vdp.vdp, canvas.data(), PITCH, 398, 224, 0, 224);
  int differing_rows = 0, margin_pixels = 0;
  for (int y = 0; y < 224; ++y) {
    ASSERT_EQ(s.wide_valid[y], 1) << y;
    differing_rows += memcmp(kd2v::wide_image[y], &want[size_t(y) * 398], 398 * 4) != 0;
    for (int x = 0; x < 39; ++x) margin_pixels += want[size_t(y) * 398 + size_t(x)] != s.background;
  }
  EXPECT_EQ(differing_rows, 0);
  EXPECT_GT(margin_pixels, 224 * 10) << "the widened menu draws the margins";
}

// ---- Ownership --------------------------------------------------------------------------

TEST_F(Kd2WorldRows, OwnershipTable) {
  struct Case {
    const char* name;
    uint32_t record;  // RAM list record the entry matches (32: none)
    uint16_t attr;
    uint8_t size;
    int screen_x;
    uint8_t hud_mode, hud_flags;
    uint8_t want;
  } cases[] = {
      {"HUD digits", 3, 0x86E7, 0, 10, 0, 0, 2},
      {"HUD digits at another size", 3, 0x86E7, 1, 10, 0, 0, 0},
      {"record 6, mode below 3", 6, 0x82F4, 10, 10, 2, 0, 2},
      {"record 6, flag set", 6, 0x82F4, 10, 10, 2, 4, 0},
      {"record 6, mode 3 in the band", 6, 0x82F4, 10, 250, 3, 4, 2},
      {"record 6, mode 5 outside", 6, 0x82F4, 10, 100, 5, 0, 1},
      {"cursor", 9, 0x8EE8, 5, 10, 0, 0, 1},
      {"record 12", 12, 0x86E1, 5, 10, 0, 0, 2},
      {"record 13", 13, 0x8372, 5, 10, 0, 0, 2},
      {"records 22..30", 25, 0x8364, 9, 10, 0, 0, 2},
      {"record 22, big", 22, 0xE7E9, 15, 10, 0, 0, 2},
      {"record 31", 31, 0x032F, 15, 10, 0, 0, 1},
      {"size $0D record 14", 14, 0x836A, 0x0D, 10, 0, 0, 2},
      {"size $0D elsewhere", 16, 0x836A, 0x0D, 10, 0, 0, 0},
      {"attribute 0", 32, 0x0000, 0, 10, 0, 0, 1},
      {"a marker tile the host drew no marker at", 32, 0x06EC, 0, 10, 0, 0, 0},
      {"empty tiles", 32, 0x0001 | 0x7A0, 0, 10, 0, 0, 3},
      {"4x4 palette 1 at $370", 32, 0x2370, 15, 10, 0, 0, 1},
      {"4x4 palette 1 at $480", 32, 0x2480, 15, 10, 0, 0, 0},
      {"4x4 palette 0 at $370", 32, 0x0370, 15, 10, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    memset(&kd2v::snapshot, 0, sizeof kd2v::snapshot);
    memset(kd2v::ram, 0, sizeof kd2v::ram);
    kd2v::snapshot.regs[5] = 0x7F;  // the table at $FE00, entries wrapping
    // Tiles non-zero except $7A0.., so only the empty case is blank.
    for (uint32_t t = 0; t < 0x7A0; ++t) kd2v::snapshot.vram[t * 32] = 0x11;
    const uint32_t base = 0xFE00, x = uint32_t(c.screen_x + 128), y = 100 + 128;
    auto put = [&](uint32_t at, uint16_t v) {
      kd2v::snapshot.vram[at & 0xFFFF] = uint8_t(v >> 8);
      kd2v::snapshot.vram[(at + 1) & 0xFFFF] = uint8_t(v);
    };
    // Entry 0 links to entry 70 (past $FFFF: wraps to $0030).
    kd2v::snapshot.vram[base + 3] = 70;
    const uint32_t e = base + 8 * 70;
    put(e, uint16_t(y));
    kd2v::snapshot.vram[(e + 2) & 0xFFFF] = c.size;
    put(e + 4, c.attr);
    put(e + 6, uint16_t(x));
    if (c.record < 32) {
      uint8_t* r = kd2v::ram + 0x2752 + 8 * c.record;
      r[0] = 0, r[1] = 100, r[2] = c.size, r[4] = uint8_t(c.attr >> 8), r[5] = uint8_t(c.attr);
      r[6] = uint8_t(c.screen_x >> 8), r[7] = uint8_t(c.screen_x);
    }
    kd2v::ram[0x2A88] = c.hud_mode;
    kd2v::ram[0x2A89] = c.hud_flags;
    kd2v::actors.count = 0;
    kd2v::host_drawn_build();
    kd2v::ownership_walk();
    EXPECT_EQ(s.rejected, 0) << c.name;
    EXPECT_EQ(kd2v::owner_kind[70], c.want) << c.name;
  }
}

// ---- The mix -------------------------------------------------------------------------------

TEST_F(Kd2WorldRows, MixEqualsTheRenderersComposition) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    SetUp();
    Kd2Battle b({});
    // Two rounds in three change a colour: the row's colours follow the CRAM.
    if (round % 3) b.vdp.vdp->cram[rng() % 64] = uint16_t(rng() & 0x0EEE);
    memcpy(&kd2v::snapshot, b.vdp.vdp, sizeof kd2v::snapshot);
    GvdpCapturedRow r;
    memset(&r, 0, sizeof r);
    r.row_width = r.active_width = 320;
    r.display_enabled = 1;
    r.shadow_highlight = uint8_t(round & 1);
    r.backdrop = uint8_t(rng() & 0x3F);
    for (int x = 0; x < 320; ++x) {
      r.plane_a[x] = uint8_t(rng());
      r.plane_b[x] = uint8_t(rng());
      if (!(r.plane_a[x] & 0x0F)) r.plane_a[x] &= 0xBF;
      if (!(r.plane_b[x] & 0x0F)) r.plane_b[x] &= 0xBF;
      if (rng() % 3 == 0) {
        r.sprite_owner[x] = 1;
        const uint32_t k = rng() % 4;
        if (k == 0 && r.shadow_highlight) r.shadow_ops[x] = 1;
        else if (k == 1 && r.shadow_highlight) r.highlight_ops[x] = 1;
        else r.sprite_color[x] = uint8_t(1 + rng() % 63), r.sprite_opaque[x] = 1;
        r.sprite_priority[x] = uint8_t(rng() & 1);
      }
    }
    // The band verified against the prediction: make the native terrain
    // plane the predicted one and the world shift 0 (320 canvas columns).
    s.ready = 1;
    kd2v::actors.count = 0;
    s.effect_count = 0;
    s.world_is_a = 1;
    s.hud_on_left = 0;
    kd2v::owner_kind[0] = 1;
    const Kd2WorldContext ctx = kd2v::world_context();
    kd2v::terrain_row(&ctx, 0, 10, 320, r.plane_a);
    std::vector<uint32_t> out(320);
    Kd2VisorFrame f;
    ASSERT_EQ(kd2_visor_layout(320, 0, &f), 1);
    // The expected record: the canvas layers (terrain and sprites by the
    // world shift, the HUD plane's panel in place) composed by the renderer.
    kd2v::world_row(10, 320, &r, out.data());
    uint8_t idx[GVDP_ROW_MAX];
    GvdpCapturedRow want = r;
    const int l = f.world_shift;
    for (int X = 0; X < 320; ++X) {
      const int x = X - l;
      const bool hud = X >= 216;
      const int src = x;
      want.sprite_color[X] = want.sprite_opaque[X] = want.sprite_priority[X] = 0;
      want.shadow_ops[X] = want.highlight_ops[X] = 0;
      if (src >= 0 && src < 320) {
        want.sprite_color[X] = r.sprite_color[src], want.sprite_opaque[X] = r.sprite_opaque[src];
        want.sprite_priority[X] = r.sprite_priority[src], want.shadow_ops[X] = r.shadow_ops[src];
        want.highlight_ops[X] = r.highlight_ops[src];
      }
      want.plane_b[X] = x >= 0 && x < 216 ? r.plane_b[x] : 0;
      if (hud) want.plane_b[X] = r.plane_b[X];
      want.plane_a[X] = kd2v::terrain_pixel(&ctx, x, 10);
    }
    gvdp_compose_captured(&want, idx);
    for (int X = 0; X < 320; ++X)
      ASSERT_EQ(out[size_t(X)], colour(b.vdp.vdp, idx[X])) << "round " << round << " column " << X;
  }
}

// ---- The plane occupancy probe --------------------------------------------------------------

TEST_F(Kd2WorldRows, IntroProbeEveryThirtiethDemoFrameFallsBack) {
  Kd2Battle b({});
  hud_panel(b, false);
  setenv("VASK_KD2_VIDEO_TRACE", "2", 1);
  for (int scene : {2, 1}) {
    kd2_video_reset();
    s.world_scene = scene;
    s.hud_on_left = 0;
    s.trace_ok_frames = s.trace_fallback_frames = 0;
    testing::internal::CaptureStderr();
    for (int n = 1; n <= 60; ++n) {
      frame(b, 398);
      kd2_video.frame_complete(b.vdp.vdp, canvas.data(), PITCH, 398, 224, 0, 224);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    size_t probes = 0;
    for (size_t at = err.find("[kd2-introprobe]"); at != std::string::npos; at = err.find("[kd2-introprobe]", at + 1))
      ++probes;
    if (scene == 2) {
      EXPECT_EQ(probes, 2u) << err;
      EXPECT_EQ(s.trace_fallback_frames, 2u) << "the probed frames fall back";
      EXPECT_EQ(s.trace_ok_frames, 58u);
      // Plane size in cells, line 100's scrolls, the mode, then both planes'
      // columns: the terrain plane (A) full, the HUD plane (B) full over
      // its 13 panel columns only.
      const std::string a(64, '#'), hud = std::string(27, '.') + std::string(13, '#') + std::string(24, '.');
      const std::string want = "[kd2-introprobe] size=64x32 hsA=" + std::to_string(b.hs) + " hsB=0 vsA=" +
                               std::to_string(b.vs) + " vsB=0 hmode=0\n A:" + a + "\n B:" + hud + "\n";
      EXPECT_NE(err.find(want), std::string::npos) << err;
    } else {
      EXPECT_EQ(probes, 0u) << "battle frames are not probed";
      EXPECT_EQ(s.trace_ok_frames, 60u);
    }
  }
  unsetenv("VASK_KD2_VIDEO_TRACE");
}

// ---- Through the frame loop -----------------------------------------------------------------------

// A perturbed frame (a terrain cell the camera does not predict) shows the
// last accepted frame again, five times; the sixth shows the native
// picture centred.
TEST_F(Kd2WorldRows, LoopHeldThenNativeFallback) {
  Kd2Battle b({});
  hud_panel(b, false);
  native_rows(b);
  loop_frame(b, 398, 224, false);
  ASSERT_EQ(loop_w, 398);
  EXPECT_EQ(s.held_valid, 1) << "reasons " << s.frame_reasons;
  std::string where;
  EXPECT_EQ(differing(398, &where), 0) << where;
  artefact("accepted");
  const std::vector<uint32_t> kept(canvas);

  Kd2Battle bad({});
  hud_panel(bad, false);
  for (int cx = 0; cx < 64; ++cx) bad.vdp.word(bad.plane_base(true) + 2 * (64 * 12 + cx), 0x0001);
  native_rows(bad);
  for (int n = 1; n <= 6; ++n) {
    loop_frame(bad, 398, 224, false);
    EXPECT_EQ(s.frame_reasons & kd2v::REASON_TERRAIN, kd2v::REASON_TERRAIN) << n;
    if (n <= 5) {
      EXPECT_EQ(canvas, kept) << "re-presentation " << n;
      continue;
    }
    EXPECT_NE(canvas, kept) << "the sixth";
    for (int y = 0; y < 224; ++y)
      for (int x = 0; x < 320; ++x) ASSERT_EQ(px(39 + x, y), native[y][x]) << "native at " << x << "," << y;
    artefact("native_fallback");
  }
}

// An integer canvas (a 1920 x 1080 window at 398: 480 x 270, the picture
// at row 23): the rows above and below are world rows that continue the HUD
// panel's edge rows, or the battlefield with free_hud.
TEST_F(Kd2WorldRows, LoopIntegerCanvasRepeatsTheHudEdges) {
  Kd2BattleSpec spec;
  spec.terrain_a = false;  // the HUD plane (A) over the terrain
  Kd2Battle b(spec);
  hud_panel(b, false);
  b.vdp.pattern_row(HUD_TILE, 3, 0x12345678u);
  native_rows(b);
  for (int free_hud : {0, 1}) {
    SetUp();
    s.free_hud = free_hud;
    loop_frame(b, 1920, 1080, true);
    ASSERT_EQ(loop_w, 480);
    ASSERT_EQ(loop_h, 270);
    EXPECT_EQ(s.held_valid, 1) << "reasons " << s.frame_reasons;
    Kd2VisorFrame f;
    ASSERT_EQ(kd2_visor_layout(480, 0, &f), 1);
    int same_above = 0, same_below = 0;
    for (int c = 0; c < 104; ++c) {
      // Row 20 is line -3 (edge row 5), row 250 line 227 (edge row 8 + 3: picture row 219).
      same_above += px(f.hud_x + c, 20) == px(f.hud_x + c, 23 + 5);
      same_below += px(f.hud_x + c, 250) == px(f.hud_x + c, 23 + 219);
    }
    if (!free_hud) {
      EXPECT_EQ(same_above, 104);
      EXPECT_EQ(same_below, 104);
    } else {
      EXPECT_LT(same_above, 90) << "with free_hud the battlefield continues";
    }
    artefact(free_hud ? "integer_free_hud" : "integer");
  }
}

// Actors in view (the synthetic battle of the program's battle mode): the
// host draws the actor bodies (its own patterns from the image's scripts and
// streams) at the world shift, and the band and HUD panel still equal the
// native picture, where the VDP drew the uploaded bodies (398 through the
// frame loop, 768 through the entry points).
TEST_F(Kd2WorldRows, LoopActorsInViewKeepTheDifferential) {
  static Kd2BattleScene scene;
  ASSERT_EQ(scene.actors, 3u);
  memcpy(g_rom, scene.rom.rom.data(), scene.rom.rom.size());
  Kd2Battle& b = scene.battle;
  native_rows(b);
  for (int width : {398, 768}) {
    SetUp();
    s.view = {1, width, 0};
    // The runner's buffers grow past 512 columns only with a renderer: 768
    // goes through the producer's entry points directly.
    if (width <= 512) {
      loop_frame(b, width, 224, false);
    } else {
      frame(b, width);
      kd2_video.frame_complete(b.vdp.vdp, canvas.data(), PITCH, width, 224, 0, 224);
      loop_w = width;
      loop_h = 224;
    }
    ASSERT_EQ(loop_w, width);
    EXPECT_EQ(s.actor_count, 3u);
    EXPECT_EQ(s.held_valid, 1) << "reasons " << s.frame_reasons;
    std::string where;
    EXPECT_EQ(differing(loop_w, &where), 0) << "first at " << where;
    artefact("actors_" + std::to_string(width));
  }
  memset(g_rom, 0, scene.rom.rom.size());
}

// An object the host cannot decode (its script stops at $F0, or its overlay
// selector is above 1) with its body in the VDP's sprite table, and a
// marker-tile sprite where no object's markers are: both are composed from
// the VDP as usual, so the band still equals the native picture where they
// stand. A marker the host draws at its sprite's place leaves that sprite
// to the host. The trace line counts the undecodable object.
TEST_F(Kd2WorldRows, UndecodableActorAndOrphanMarkerKeepTheirSprites) {
  using namespace kd2obj;
  struct Case {
    const char* name;
    bool overlay;
  } cases[] = {{"a script stopping at $F0", false}, {"overlay selector 2", true}};
  for (const Case& c : cases) {
    SetUp();
    static Kd2BattleScene* scene;
    delete scene;
    scene = new Kd2BattleScene();
    ASSERT_EQ(scene->actors, 3u);
    Kd2Battle& b = scene->battle;
    Kd2ObjectRam r(b.ram);
    // Object 10 beside the three: no cache pattern and a $F0 script, or an
    // overlay the selector cannot name.
    uint8_t* rec = r.record(10);
    memset(rec, 0, RECORD_BYTES);
    rec[REC_TYPE] = 7;
    rec[REC_CELL_X] = uint8_t(b.spec.cell_x);
    rec[REC_CELL_Y] = uint8_t(b.spec.cell_y + 1);
    rec[REC_SELECTOR] = c.overlay ? 0 : 2;
    if (c.overlay) {
      rec[REC_FLAGS] = 0x40;
      b.ram[RAM_OVERLAY_K] = 2;
    } else {
      scene->rom.script_entry(Kd2ObjectRom::SCRIPTS_LOW, 2, 0, scene->rom.script({0xF0}));
    }
    std::vector<Kd2ObjectRam::Node> nodes;
    std::vector<Kd2ObjectRam::CacheNode> cache;
    for (uint32_t i = 0; i < 3; ++i) {
      nodes.push_back({uint8_t(7 + i), 0, int16_t(10 * i)});
      cache.push_back({uint8_t(7 + i), 0x0105, uint16_t(0x10 + 0x10 * i), 0, 0, 0, 0, 0});
    }
    nodes.push_back({10, 0, 40});
    cache.push_back({10, uint16_t(c.overlay ? 0x0105 : 0xFFFF), 0x50, 0, 0, 0, 0, 0});
    r.draw_list(nodes);
    r.cache(cache);
    // Object 7 shows marker 4 (tile $6EC at +4, -4).
    r.record(7)[REC_MARKERS] = 0x10;
    const Kd2WorldContext ctx = {scene->rom.rom.data(), uint32_t(scene->rom.rom.size()), b.ram.data(),
                                 uint32_t(b.ram.size()), reinterpret_cast<const uint8_t*>(b.vdp.vdp),
                                 uint32_t(sizeof(GenesisVdp))};
    static Kd2ActorSet set;
    ASSERT_EQ(kd2_actors_collect(&ctx, &set), 1);
    ASSERT_EQ(set.count, 3u) << c.name;
    ASSERT_EQ(set.undecoded, 1u) << c.name;
    int32_t mx = 0, my = 0;
    for (uint32_t i = 0; i < set.count; ++i)
      if (set.actors[i].id == 7) mx = set.actors[i].x + 4, my = set.actors[i].y - 4;
    // The VDP's sprites: the host's marker first (in front of the bodies, as
    // the host draws it), the scene's bodies (its sprite 0 moved to 6), then
    // object 10's body (its tiles at base + $37E) and an orphan marker tile.
    std::mt19937 rng(5);
    const uint32_t body = 0x50 + BODY_TILE_BIAS;
    for (uint32_t i = 0; i < KD2_PART_BYTES; ++i)
      b.vdp.vdp->vram[32 * body + i] = uint8_t((1 + rng() % 15) << 4 | (1 + rng() % 15));
    for (int t : {0x6EC, 0x6ED})
      for (int y = 0; y < 8; ++y) b.vdp.pattern_row(t, y, 0x12345678u + uint32_t(y * 0x11111111u));
    uint8_t* table = b.vdp.vdp->vram + RenderFixture::kSprites;
    memcpy(table + 8 * 6, table, 8);
    b.vdp.sprite(0, mx, my, 1, 1, 6, 0x06EC);
    table[8 * 2 + 3] = 3;
    b.vdp.sprite(3, 100, 120, 4, 4, 5, uint16_t(0x2000 | body));
    b.vdp.sprite(5, 60, 80, 1, 1, 0, 0x06ED);
    memcpy(g_rom, scene->rom.rom.data(), scene->rom.rom.size());
    setenv("VASK_KD2_VIDEO_TRACE", "1", 1);
    kd2_video_reset();
    s.world_scene = 1;
    testing::internal::CaptureStderr();
    frame(b, 398);
    kd2_video.frame_complete(b.vdp.vdp, canvas.data(), PITCH, 398, 224, 0, 224);
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("VASK_KD2_VIDEO_TRACE");
    memset(g_rom, 0, scene->rom.rom.size());
    EXPECT_EQ(s.rejected, 0) << c.name << " reasons " << s.frame_reasons;
    EXPECT_EQ(s.actor_count, 3u) << c.name;
    EXPECT_NE(err.find("actors=3 undecoded=1 "), std::string::npos) << err;
    EXPECT_NE(kd2v::owner_kind[3], 3) << c.name << ": the undecodable body is the VDP's";
    EXPECT_EQ(kd2v::owner_kind[0], 3) << c.name << ": the host draws this marker";
    EXPECT_NE(kd2v::owner_kind[5], 3) << c.name << ": no marker of the host there";
    // The sprites are in the native picture, and the band equals it.
    int body_pixels = 0, orphan_pixels = 0;
    for (int y = 0; y < 224; ++y)
      for (int x = 0; x < 216; ++x) {
        const uint8_t owner = records[size_t(y)].sprite_owner[records[size_t(y)].left_bar + uint32_t(x)];
        body_pixels += owner == 4;
        orphan_pixels += owner == 6;
      }
    EXPECT_GT(body_pixels, 500) << c.name;
    EXPECT_GT(orphan_pixels, 30) << c.name;
    std::string where;
    EXPECT_EQ(differing(398, &where), 0) << c.name << " first at " << where;
    loop_w = 398, loop_h = 224;
    if (!c.overlay) artefact("undecodable_and_orphan");
  }
}

// 4:3 in a 1280 x 1024 window with integer scaling: a 320 x 256 canvas with
// the picture at row 16, no wider than the picture, so no battle rows and
// no margins: the canvas rows are the native rows and the bands keep the
// backdrop.
TEST_F(Kd2WorldRows, LoopFourThreeIntegerCanvasIsTheNativePicture) {
  Kd2BattleSpec spec;
  spec.structured = true;
  Kd2Battle b(spec);
  hud_panel(b, false);
  native_rows(b);
  ASSERT_EQ(kd2_video.configure("4:3"), 1);
  loop_frame(b, 1280, 1024, true);
  ASSERT_EQ(loop_w, 320);
  ASSERT_EQ(loop_h, 256);
  for (int y = 0; y < 224; ++y)
    for (int x = 0; x < 320; ++x) ASSERT_EQ(px(x, 16 + y), native[y][x]) << x << "," << y;
  const uint32_t backdrop = colour(b.vdp.vdp, b.vdp.vdp->regs[7] & 0x3F);
  for (int r : {0, 15, 240, 255})
    for (int x : {0, 15, 160, 319}) EXPECT_EQ(px(x, r), backdrop) << x << "," << r;
  artefact("four_three_integer");
}

// The collection refreshed after some records changed (an actor moved, one
// gone, one new, the draw list reordered) equals a new collection: the
// flagged objects decoded again, the others kept.
TEST_F(Kd2WorldRows, ActorRefreshEqualsANewCollection) {
  using namespace kd2obj;
  Kd2BattleScene scene;
  Kd2Battle& b = scene.battle;
  const Kd2WorldContext ctx = {scene.rom.rom.data(), uint32_t(scene.rom.rom.size()), b.ram.data(),
                               uint32_t(b.ram.size()), reinterpret_cast<const uint8_t*>(b.vdp.vdp),
                               uint32_t(sizeof(GenesisVdp))};
  static Kd2ActorSet kept, fresh;
  ASSERT_EQ(kd2_actors_collect(&ctx, &kept), 1);
  ASSERT_EQ(kept.count, 3u);
  Kd2ObjectRam r(b.ram);
  r.record(8)[REC_FINE_X] = 20;
  r.record(9)[REC_TYPE] = 0;
  memcpy(r.record(12), r.record(7), RECORD_BYTES);
  r.record(12)[REC_CELL_Y] = uint8_t(b.spec.cell_y + 2);
  r.draw_list({{12, 0, 0}, {9, 0, 0}, {8, 0, 0}, {7, 0, 0}});
  uint8_t changed[KD2_ACTOR_MAX + 1] = {};
  changed[8] = changed[9] = changed[12] = 1;
  ASSERT_EQ(kd2_actors_refresh(&ctx, &kept, changed), 1);
  ASSERT_EQ(kd2_actors_collect(&ctx, &fresh), 1);
  ASSERT_EQ(kept.count, 3u);
  ASSERT_EQ(kept.count, fresh.count);
  for (uint32_t i = 0; i < fresh.count; ++i) {
    const Kd2Actor &a = kept.actors[i], &f = fresh.actors[i];
    EXPECT_EQ(a.id, f.id) << i;
    EXPECT_EQ(a.x, f.x) << i;
    EXPECT_EQ(a.y, f.y) << i;
    EXPECT_EQ(a.depth, f.depth) << i;
    ASSERT_EQ(a.part_count, f.part_count) << i;
    for (uint32_t p = 0; p < f.part_count; ++p) EXPECT_EQ(memcmp(&a.parts[p], &f.parts[p], sizeof f.parts[p]), 0) << i;
  }
  EXPECT_EQ(memcmp(kept.rank, fresh.rank, sizeof fresh.rank), 0);
  // A draw list that loops empties the set, as the collection does.
  r.draw_list({{7, 0, 0}, {8, 0, 0}});
  r.put16(RAM_DRAW_LIST + 4, 4);
  EXPECT_EQ(kd2_actors_refresh(&ctx, &kept, changed), 0);
  EXPECT_EQ(kept.count, 0u);
}

// A row whose work RAM changed only where the capture does not read keeps
// the capture; a changed record decodes that object again (its actor moves),
// a changed sprite list is only copied.
TEST_F(Kd2WorldRows, RowRefreshComparesOnlyTheRamTheCaptureReads) {
  using namespace kd2obj;
  static Kd2BattleScene scene;
  memcpy(g_rom, scene.rom.rom.data(), scene.rom.rom.size());
  Kd2Battle& b = scene.battle;
  b.install_ram();
  kd2v::capture(b.vdp.vdp);
  ASSERT_EQ(s.ready, 1);
  ASSERT_EQ(kd2v::actors.count, 3u);
  g_ram[0x0100] ^= 0x5A;
  g_ram[0xD000] ^= 0x5A;
  EXPECT_EQ(kd2v::refresh_capture(b.vdp.vdp), 0) << "nothing the capture reads changed";
  int32_t x8 = 0;
  for (uint32_t i = 0; i < kd2v::actors.count; ++i)
    if (kd2v::actors.actors[i].id == 8) x8 = kd2v::actors.actors[i].x;
  g_ram[RAM_RECORDS + RECORD_BYTES * 8 + REC_FINE_X] = uint8_t(b.ram[RAM_RECORDS + RECORD_BYTES * 8 + REC_FINE_X] + 3);
  EXPECT_EQ(kd2v::refresh_capture(b.vdp.vdp), 2);
  ASSERT_EQ(kd2v::actors.count, 3u);
  int32_t moved = 0;
  for (uint32_t i = 0; i < kd2v::actors.count; ++i)
    if (kd2v::actors.actors[i].id == 8) moved = kd2v::actors.actors[i].x;
  EXPECT_EQ(moved, x8 + 3) << "object 8 decoded again";
  EXPECT_EQ(kd2v::refresh_capture(b.vdp.vdp), 0) << "the copy took the change";
  g_ram[0x2752 + 3] ^= 1;
  EXPECT_EQ(kd2v::refresh_capture(b.vdp.vdp), 2);
  EXPECT_EQ(kd2v::ram[0x2752 + 3], g_ram[0x2752 + 3]);
  EXPECT_EQ(s.ready, 1);
  memset(g_rom, 0, scene.rom.rom.size());
}

}  // namespace

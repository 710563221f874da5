// Presentation: the view-text grammar and following widths, the logical-size
// rule, the row sinks against a fake video table, the frame decision over
// fake texture limits, the runner's side columns over a test layout, and the
// present path in a real window: pixels read back before the present with
// SDL's software renderer and, under Xvfb, its OpenGL renderer (Mesa).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "launcher/core/ferrox_runtime_ui.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/host/app_config.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/game_video.h"
#include "runtime/host/host_run_internal.h"
#include "runtime/host/host_services.h"
#include "runtime/host/runner_present_internal.h"
#include "runtime/machine/machine.h"
#include "runtime/machine/vdp_render.h"
#include "runtime/state/diagnostic_replay.h"
#include "runtime/state/local_states.h"

// ---- The test's descriptor: no video table, no aspect, a game UI ---------------

namespace {

int s_ui_active;
// Counts calls to game_ui_render, so a test can tell one draw of the game's UI from two.
int s_ui_renders;
constexpr uint32_t kUiMark = 0xFF123456u;

int game_ui_active(void) { return s_ui_active; }
// Marks the picture's first pixel.
void game_ui_render(uint32_t* pixels, int32_t, int32_t, int32_t) {
  ++s_ui_renders;
  pixels[0] = kUiMark;
}
void entry(void) {}

GameSpec make_spec(void) {
  GameSpec s = {};
  s.title = "present test";
  s.game_ui_active = game_ui_active;
  s.game_ui_render = game_ui_render;
  s.entry = entry;
  return s;
}

}  // namespace

// Filled by a function call, so it may only get its values during dynamic initialisation;
// namespace-scope code in another source file must not rely on it before then.
const GameSpec g_game_spec = make_spec();
// All zero: no side columns are offered and no guest address is set. The side-column table uses it
// as its "not offered" case, and the window tests pass it where the layout should play no part.
const GameLayout g_game_layout = {};

namespace {

// Everything the presentation keeps between frames, back to its start.
void reset_presentation(void) {
  // The release comes first because the two clears below cover only the starting stride of each
  // row. A buffer grown by an earlier test has to be gone by then.
  present_buffers_release();
  memset(s_framebuf, 0, size_t(PRESENT_START_STRIDE) * PRESENT_ROWS * 4);
  memset(s_present_buf, 0, size_t(PRESENT_START_STRIDE) * PRESENT_ROWS * 4);
  s_video_frame = {};
  s_screen_width = 320;
  s_screen_height = 224;
  s_ws_user_on = 0;
  s_ws_user_cells = 8;
  s_prev_ws_extra = 0;
  s_color_lut_on = 0;
  s_hd_requested = 0;
  g_app_config = {};
  s_ui_active = 0;
  s_ui_renders = 0;
  s_runtime_ui = {};
  runner_present_render_reset();
}

// The presentation state is global, so it is reset before and after each test; a table or setting
// left by one test would otherwise steer the next. The machine is set up once for the whole suite.
class Presentation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { machine_init(); }
  void SetUp() override { reset_presentation(); }
  void TearDown() override { reset_presentation(); }
};

// ---- View texts and following widths ------------------------------------------------

TEST(ViewportText, RatiosAndNamesSetTheRecordAndEverythingElseLeavesIt) {
  // The expected width is 224 x w / h, rounded and held to 320..768. For 21:9 that is 522.7, so
  // 523; for 4:3 it is 298.7, raised to 320; for 32:9 it is 796.4, cut to 768.
  struct Case {
    const char* text;
    VaskViewport want;
  } accepted[] = {
      {"16:9", {1, 398, 0}},  {"21:9", {1, 523, 0}},   {"32:9", {1, 768, 0}},  // 796 clamped
      {"4:3", {1, 320, 0}},   {"16:10", {1, 358, 0}},  {"fit", {1, 398, 1}},
      {"stage", {1, 398, 0}}, {"10000:5600", {1, 400, 0}}, {"off", {0, 500, 1}},  // width and follow kept
  };
  for (const Case& c : accepted) {
    // Starts with a width none of the ratios produce and with following on, so a field left
    // unwritten shows up. "off" must clear only `enabled`, which is why its row expects 500 and 1.
    VaskViewport v = {1, 500, 1};
    EXPECT_EQ(vask_viewport_configure(&v, c.text), 1) << c.text;
    EXPECT_EQ(v.enabled, c.want.enabled) << c.text;
    EXPECT_EQ(v.width, c.want.width) << c.text;
    EXPECT_EQ(v.follow_window, c.want.follow_window) << c.text;
  }
  // Both sides must be whole numbers from 1 to 10000 with nothing before or after them, and names
  // must match in case. A refused text must leave the record exactly as it was, hence the odd 444
  // below.
  const char* refused[] = {"0:9",  "16:0",   ":9",       "16:",  "16:9x", "16:9 ", "10001:9", "16:10001",
                           "99999999999:1", "fit ", "", "16", "-16:9", "16/9", "Fit", "bad"};
  for (const char* text : refused) {
    VaskViewport v = {0, 444, 1};
    EXPECT_EQ(vask_viewport_configure(&v, text), 0) << text;
    EXPECT_EQ(v.enabled, 0) << text;
    EXPECT_EQ(v.width, 444) << text;
    EXPECT_EQ(v.follow_window, 1) << text;
  }
  EXPECT_EQ(vask_viewport_configure(nullptr, "16:9"), 0);
  VaskViewport v = {};
  EXPECT_EQ(vask_viewport_configure(&v, nullptr), 0);
}

TEST(ViewportWidth, FollowsTheWindowAt224LinesOrKeepsItsWidth) {
  const VaskViewport follow = {1, 398, 1};
  struct Case {
    // The width is 224 x w / h with the same limits as the texts: 3440 x 1440 gives 535.1, so 535;
    // 5120 x 1080 gives 1061.9, cut to 768; a square window gives 224, raised to 320. A zero side
    // cannot form a ratio, so the record's own 398 stays.
    int w, h, want;
  } cases[] = {{1920, 1080, 398}, {3440, 1440, 535}, {5120, 1080, 768}, {1000, 1000, 320}, {0, 1080, 398},
               {1920, 0, 398}};
  for (const Case& c : cases)
    EXPECT_EQ(vask_viewport_width(&follow, c.w, c.h, 224), c.want) << c.w << "x" << c.h;
  // Zero lines are treated like a zero window side: the stored width is returned.
  EXPECT_EQ(vask_viewport_width(&follow, 1920, 1080, 0), 398);
  const VaskViewport fixed = {0, 523, 0};  // also while switched off
  EXPECT_EQ(vask_viewport_width(&fixed, 5120, 1080, 224), 523);
  EXPECT_EQ(vask_viewport_width(nullptr, 1920, 1080, 224), 0);
}

// ---- The logical-size rule ------------------------------------------------------------

TEST(LogicalSize, PictureAspectInterlaceAndColumns) {
  // Heights come from the width and the aspect: 320 x 3 / 4 is 240. With side columns the width is
  // 320 plus 16 a cell, so 8 cells give 448 and 4 give 384. The box is then 448 x 9 / 16 = 252
  // high, or 448 x 3 / 4 = 336 with the integer setting. Interlaced heights are halved and rounded
  // up, 481 to 241, unless raw lines are asked for.
  struct Case {
    const char* what;
    LogicalInputs in;
    LogicalPlan want;
  } cases[] = {
      {"4:3 descriptor, native 320x224", {0, 0, 0, 320, 224, 0, 0, 0, 8, 4, 3}, {0, 320, 240, 0}},
      {"256 counts as 320", {0, 0, 0, 256, 224, 0, 0, 0, 8, 4, 3}, {0, 320, 240, 0}},
      {"no aspect", {0, 0, 0, 320, 224, 0, 1, 0, 8, 0, 0}, {0, 320, 224, 1}},
      {"448 lines halved", {0, 0, 0, 320, 448, 0, 0, 0, 8, 4, 3}, {0, 320, 224, 0}},
      {"448 lines raw", {0, 0, 0, 320, 448, 1, 0, 0, 8, 4, 3}, {0, 320, 448, 0}},
      {"481 lines round up", {0, 0, 0, 320, 481, 0, 0, 0, 8, 0, 0}, {0, 320, 241, 0}},
      {"wide", {0, 1, 1, 398, 224, 0, 0, 0, 8, 4, 3}, {0, 398, 224, 0}},
      {"wide, integer setting, producer allows", {0, 1, 1, 398, 224, 0, 1, 0, 8, 4, 3}, {0, 398, 224, 1}},
      {"wide, integer setting, producer refuses", {0, 1, 0, 398, 224, 0, 1, 0, 8, 4, 3}, {0, 398, 224, 0}},
      {"wide 256 interlaced", {0, 1, 1, 256, 448, 0, 0, 0, 8, 4, 3}, {0, 320, 224, 0}},
      {"integer canvas", {1, 1, 1, 480, 270, 0, 1, 0, 8, 4, 3}, {1, 0, 0, 0}},
      {"columns, a 16:9 box", {0, 0, 0, 448, 224, 0, 0, 1, 8, 4, 3}, {0, 448, 252, 0}},
      {"columns, integer: the aspect height", {0, 0, 0, 448, 224, 0, 1, 1, 8, 4, 3}, {0, 448, 336, 1}},
      {"columns, integer, interlaced", {0, 0, 0, 448, 448, 0, 1, 1, 4, 4, 3}, {0, 384, 224, 1}},
  };
  for (const Case& c : cases) {
    const LogicalPlan p = render_logical_plan(&c.in);
    EXPECT_EQ(p.reset, c.want.reset) << c.what;
    EXPECT_EQ(p.width, c.want.width) << c.what;
    EXPECT_EQ(p.height, c.want.height) << c.what;
    EXPECT_EQ(p.integer, c.want.integer) << c.what;
  }
}

// ---- A fake video table -----------------------------------------------------------------

struct FakeTable {
  int enabled = 1;
  int width = 398;
  int wants = -1;  // -1: no wants_rows entry
  int raster = -1; // -1: no raster_enabled entry
  int scale = 0;   // canvas_geometry's answer
  int cw = 0, ch = 0;
  // One counter for each kind of row entry, so a test can prove which entry was chosen and that
  // the others stayed idle.
  int scanline_calls = 0, plain_calls = 0, transform_calls = 0, overlay_calls = 0, interp_calls = 0;
  int last_line = -1, last_native_w = -1, last_out_w = -1, overlay_width = -1;
  const GvdpCapturedRow* last_capture = nullptr;
  // What canvas_geometry found in its two in-out arguments, kept because the fake overwrites them
  // with its own answer.
  int geometry_in_cw = -1, geometry_in_ch = -1;
};
// The table's entries are plain functions without a context argument, so they share this record.
// Tests assign {} to it before counting, which also brings back the defaults above.
FakeTable s_fake;

// Output pixel x of line: recognisable and never the native pattern.
uint32_t produced(int line, int x) { return 0xFF800000u | uint32_t(line) << 10 | uint32_t(x); }
// The row sits above bit 10 and the column below it, so pixels are unique for widths up to 1024.
// Bit 23 stays clear for the 480 buffer rows, while produced() sets it, so the two patterns cannot
// be confused.
uint32_t native_pixel(int row, int x) { return 0xFF000000u | uint32_t(row) << 10 | uint32_t(x); }

void fill_produced(int line, uint32_t* out, int out_w) {
  for (int x = 0; x < out_w; ++x) out[x] = produced(line, x);
}
void note(int line, int native_w, int out_w) {
  s_fake.last_line = line;
  s_fake.last_native_w = native_w;
  s_fake.last_out_w = out_w;
}
int fake_enabled(void) { return s_fake.enabled; }
int fake_width(int, int, int, int) { return s_fake.width; }
int fake_wants(void) { return s_fake.wants; }
int fake_raster(const GenesisVdp*) { return s_fake.raster; }
// Acts as a full producer: it checks that the fetch callback yields the native row of this very
// line, then overwrites the whole output with its own pattern.
void fake_scanline(const GenesisVdp*, int line, int native_w, uint32_t* out, int out_w, GameVideoRowFetch fetch,
                   void* context, const GvdpCapturedRow* capture) {
  ++s_fake.scanline_calls;
  note(line, native_w, out_w);
  s_fake.last_capture = capture;
  EXPECT_EQ(fetch(context)[0], native_pixel(line, 0)) << "the fetch gives the native row";
  fill_produced(line, out, out_w);
}
void fake_plain(const GenesisVdp*, int line, int native_w, uint32_t* out, int out_w, GameVideoRowFetch fetch,
                void* context) {
  ++s_fake.plain_calls;
  note(line, native_w, out_w);
  EXPECT_EQ(fetch(context)[0], native_pixel(line, 0));
  fill_produced(line, out, out_w);
}
// Unlike the two entries above, this one is handed a finished native row and has no fetch
// callback.
void fake_transform(const GenesisVdp*, int line, const uint32_t* native, int native_w, uint32_t* out, int out_w) {
  ++s_fake.transform_calls;
  note(line, native_w, out_w);
  EXPECT_EQ(native[0], native_pixel(line, 0));
  fill_produced(line, out, out_w);
}
void fake_overlay(const GenesisVdp*, int, uint32_t*, int row_width) {
  ++s_fake.overlay_calls;
  s_fake.overlay_width = row_width;
}
void fake_interp(const GenesisVdp*, int, uint32_t*, int, int, const GvdpCapturedRow*) { ++s_fake.interp_calls; }
int fake_geometry(int, int, int, int, int* cw, int* ch) {
  // The incoming sizes are saved first, because the same two variables carry the answer back.
  s_fake.geometry_in_cw = *cw;
  s_fake.geometry_in_ch = *ch;
  *cw = s_fake.cw;
  *ch = s_fake.ch;
  return s_fake.scale;
}
void fake_canvas_complete(const GenesisVdp*, uint32_t*, int, int, int, int, int) {}

// One bit for each optional entry of the table, combined to build tables with some entries
// missing.
enum : unsigned { SCANLINE = 1, PLAIN = 2, TRANSFORM = 4, WANTS = 8, RASTER = 16, CANVAS = 32, INTERP = 64 };

// Entries whose bit is absent stay null, which is how the code under test sees that a producer
// lacks them. The enabled, width and overlay entries are always present.
GameVideo fake_table(unsigned entries) {
  GameVideo v = {};
  v.enabled = fake_enabled;
  v.width = fake_width;
  v.overlay_scanline = fake_overlay;
  if (entries & SCANLINE) v.scanline = fake_scanline;
  if (entries & PLAIN) v.plain_scanline = fake_plain;
  if (entries & TRANSFORM) v.transform_row = fake_transform;
  if (entries & WANTS) v.wants_rows = fake_wants;
  if (entries & RASTER) v.raster_enabled = fake_raster;
  if (entries & CANVAS) {
    v.canvas_geometry = fake_geometry;
    v.canvas_complete = fake_canvas_complete;
  }
  if (entries & INTERP) v.interp_scanline = fake_interp;
  v.allow_integer_scale = 1;
  return v;
}

// The frame as widescreen_decide would leave it with this producer.
void produce(const GameVideo* table, int wide_width) {
  s_video_frame = {};
  s_video_frame.video = table;
  s_video_frame.producer = table;
  s_video_frame.width_answer = wide_width;
  s_video_frame.wide_width = wide_width;
  // Wide starts at 320 pixels; the frame decision is tested at the same edge, with 319 expected to
  // be not wide.
  s_video_frame.wide = wide_width > 319;
}

// Reads the current stride on each call. A returned pointer must not be kept across a call that
// may replace or grow the buffer.
uint32_t* buffer_row(int row) { return s_framebuf + size_t(row) * size_t(s_frame_stride); }

std::vector<uint32_t> native_row(int row, int width) {
  std::vector<uint32_t> px(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) px[size_t(x)] = native_pixel(row, x);
  return px;
}

// A native row handed to the custom producer as the VDP hands it.
struct VdpRow {
  // `nr.argb` points into this vector, so it is declared first and built before the constructor
  // body uses it. A copied VdpRow would still point at the original's pixels.
  std::vector<uint32_t> px;
  NativeRow nr;
  explicit VdpRow(int row, int width) : px(native_row(row, width)), nr() {
    nr.row = row;
    nr.count = width;
    nr.argb = px.data();
    nr.argb_ready = 1;
  }
};
// The fetch callback given to the custom producer. The pixels are prepared in advance, so nothing
// is converted here.
const uint32_t* fetch_row(NativeRow* nr) { return nr->argb; }

// Sends one row through the producer sink as the VDP would. The row lives on this stack frame, so
// the sink must be done with it on return.
void custom_row(int row, int width, const GvdpCapturedRow* capture = nullptr) {
  VdpRow r(row, width);
  s_custom_producer.presenter(nullptr, &g_machine.vdp, row, width, fetch_row, &r.nr, capture);
}
// Sends one finished row through the native sink, which has no capture argument to pass on.
void argb_row(int row, int width) {
  const std::vector<uint32_t> px = native_row(row, width);
  s_direct_pixels.argb(nullptr, row, px.data(), width);
}

// ---- Row sinks ----------------------------------------------------------------------------

TEST_F(Presentation, NativeRowsLandUnchangedAndSetTheWidth) {
  uint32_t palette[256];
  // Multiplying by 0x010101 repeats the index in red, green and blue, giving 256 different greys,
  // so a wrong index always shows as a wrong colour.
  for (int i = 0; i < 256; ++i) palette[i] = 0xFF000000u | uint32_t(i) * 0x010101u;
  for (int width : {320, 256}) {
    SCOPED_TRACE(width);
    argb_row(5, width);
    EXPECT_EQ(s_screen_width, width);
    const std::vector<uint32_t> want = native_row(5, width);
    EXPECT_EQ(memcmp(buffer_row(5), want.data(), size_t(width) * 4), 0);
    std::vector<uint8_t> indices(static_cast<size_t>(width));
    // Seven is odd, so x * 7 modulo 256 passes through every palette index once in the first 256
    // pixels.
    for (int x = 0; x < width; ++x) indices[size_t(x)] = uint8_t(x * 7);
    ASSERT_TRUE(s_direct_pixels.predicate(nullptr, 6, width));
    // Cleared so that the width checked below must have been set by the indexed sink, not left
    // over from the ARGB row.
    s_screen_width = 0;
    s_direct_pixels.indexed(nullptr, 6, indices.data(), width, palette);
    EXPECT_EQ(s_screen_width, width);
    for (int x = 0; x < width; ++x) ASSERT_EQ(buffer_row(6)[x], palette[uint8_t(x * 7)]) << x;
  }
  // A row the buffer cannot hold writes nothing and leaves no width.
  argb_row(7, 513);
  // The stride is 512, so a row of 513 cannot fit. The width drops to 0 where the loop had left
  // 256.
  EXPECT_EQ(s_screen_width, 0);
  argb_row(480, 320);  // past the buffer: ignored
  EXPECT_EQ(s_screen_width, 0);
}

TEST_F(Presentation, IndexedRowsOnlyWithoutAProducer) {
  // The accepted calls sit on the limits, the last row 479 and the full width 512; the refused
  // ones are one step past them or have no width at all.
  EXPECT_TRUE(s_direct_pixels.predicate(nullptr, 0, 320));
  EXPECT_TRUE(s_direct_pixels.predicate(nullptr, 479, 512));
  EXPECT_FALSE(s_direct_pixels.predicate(nullptr, 480, 320));
  EXPECT_FALSE(s_direct_pixels.predicate(nullptr, 0, 513));
  EXPECT_FALSE(s_direct_pixels.predicate(nullptr, 0, 0));
  // A producer needs ARGB rows to work on, so indexed rows must be refused on every line while one
  // is set.
  const GameVideo table = fake_table(SCANLINE);
  produce(&table, 398);
  for (int row : {0, 100, 479}) EXPECT_FALSE(s_direct_pixels.predicate(nullptr, row, 320)) << row;
  produce(&table, 0);  // a producer without a wide width still takes every row
  EXPECT_FALSE(s_direct_pixels.predicate(nullptr, 0, 320));
}

TEST_F(Presentation, IntegerCanvasMovesRowsDownByItsTop) {
  const GameVideo table = fake_table(SCANLINE);
  produce(&table, 398);
  s_video_frame.integer_canvas = 1;
  // Game row n lands on buffer row n + 28. Row 451 therefore fills the last one, 479, and row 452
  // would be row 480, which does not exist.
  s_video_frame.top = 28;
  s_video_frame.canvas_height[0] = s_video_frame.canvas_height[1] = 480;
  s_fake = {};
  for (int row : {0, 451, 452}) custom_row(row, 320);
  EXPECT_EQ(s_fake.scanline_calls, 2) << "row 452 lands below the buffer and is not built";
  EXPECT_EQ(buffer_row(28)[0], produced(0, 0));
  EXPECT_EQ(buffer_row(479)[397], produced(451, 397));
  EXPECT_EQ(buffer_row(0)[0], 0u) << "nothing above the top";
  // The native sink places its rows the same way.
  s_fake = {};
  argb_row(451, 320);
  argb_row(452, 320);
  EXPECT_EQ(s_fake.scanline_calls, 1);
  EXPECT_EQ(s_fake.last_line, 451) << "the producer gets the game line";
  EXPECT_EQ(s_fake.last_out_w, 398);
}

TEST_F(Presentation, AWideWidthTheStrideCannotHoldFallsBackToNativeCopies) {
  const GameVideo table = fake_table(SCANLINE);
  // 523 pixels do not fit the starting stride of 512. The sinks must notice this themselves and
  // copy the native row, since writing the wide one would run into the next row.
  produce(&table, 523);
  ASSERT_EQ(s_frame_stride, 512);
  s_fake = {};
  custom_row(10, 320);
  argb_row(11, 320);
  EXPECT_EQ(s_fake.scanline_calls, 0);
  EXPECT_EQ(s_screen_width, 320);
  const std::vector<uint32_t> want = native_row(10, 320);
  EXPECT_EQ(memcmp(buffer_row(10), want.data(), 320 * 4), 0);
  EXPECT_EQ(buffer_row(11)[319], native_pixel(11, 319));
  // One overlay call for each of the two rows: the overlay still runs although the producer was
  // bypassed.
  EXPECT_EQ(s_fake.overlay_calls, 2);
  EXPECT_EQ(s_fake.overlay_width, 320) << "the overlay gets the width written";
}

TEST_F(Presentation, ProducerEntriesInTheirOrderOfChoice) {
  struct Case {
    unsigned entries;
    int scanline, plain, transform;
  } cases[] = {
      {SCANLINE | PLAIN | TRANSFORM, 1, 0, 0},
      {PLAIN | TRANSFORM, 0, 1, 0},
      {TRANSFORM, 0, 0, 1},
  };
  // A pointer made up only for its address. The fakes store or ignore it, so nothing may read
  // through it.
  GvdpCapturedRow* capture = reinterpret_cast<GvdpCapturedRow*>(&s_fake);  // only passed on
  // With several entries present the order is scanline, then plain_scanline, then transform_row,
  // and exactly one of them runs for a row.
  for (const Case& c : cases) {
    const GameVideo table = fake_table(c.entries);
    produce(&table, 398);
    s_fake = {};
    custom_row(3, 320, capture);
    EXPECT_EQ(s_fake.scanline_calls, c.scanline) << c.entries;
    EXPECT_EQ(s_fake.plain_calls, c.plain) << c.entries;
    EXPECT_EQ(s_fake.transform_calls, c.transform) << c.entries;
    EXPECT_EQ(s_fake.last_native_w, 320);
    EXPECT_EQ(s_fake.last_out_w, 398);
    EXPECT_EQ(s_screen_width, 398);
    EXPECT_EQ(buffer_row(3)[397], produced(3, 397));
    EXPECT_EQ(s_fake.overlay_width, 398);
    if (c.scanline) {
      EXPECT_EQ(s_fake.last_capture, capture) << "the VDP's capture record";
    }
    // The native sink offers no capture record.
    s_fake = {};
    argb_row(4, 320);
    EXPECT_EQ(s_fake.scanline_calls + s_fake.plain_calls + s_fake.transform_calls, 1);
    EXPECT_EQ(s_fake.last_capture, nullptr);
  }
}

TEST_F(Presentation, CustomRowAnswersNoneRowsOrRowsWithCapture) {
  // The answer is 0 for no custom rows, 1 for rows and 3 for rows with a capture record. A plain
  // entry gets 1 even with raster on, as it has no capture argument. A transform alone gets 0, as
  // it works from the finished native row. A presentation rate counts only together with an
  // in-between entry.
  struct Case {
    const char* what;
    unsigned entries;
    int producer;
    int raster;
    int rate;
    int ws_user_on;
    int want;
  } cases[] = {
      {"no producer", SCANLINE, 0, -1, 0, 0, 0},
      {"scanline", SCANLINE, 1, -1, 0, 0, 1},
      {"scanline, raster on", SCANLINE | RASTER, 1, 1, 0, 0, 3},
      {"scanline, raster off", SCANLINE | RASTER, 1, 0, 0, 0, 1},
      {"plain only", PLAIN | RASTER, 1, 1, 0, 0, 1},
      {"transform only", TRANSFORM, 1, -1, 0, 0, 0},
      {"rate, interp, producer", TRANSFORM | INTERP, 1, -1, 120, 1, 3},
      {"rate, interp, no producer, columns off", SCANLINE | INTERP, 0, -1, 120, 0, 3},
      {"rate, interp, no producer, columns on", SCANLINE | INTERP, 0, -1, 120, 1, 0},
      {"rate without interp", SCANLINE, 1, -1, 144, 0, 1},
  };
  for (const Case& c : cases) {
    const GameVideo table = fake_table(c.entries);
    produce(&table, 398);
    // produce() sets the producer in each case; clearing it here leaves the table itself in
    // `video`, which is what the cases without a producer need.
    if (!c.producer) s_video_frame.producer = nullptr;
    s_fake = {};
    s_fake.raster = c.raster;
    g_app_config.presentation_rate = c.rate;
    s_ws_user_on = c.ws_user_on;
    EXPECT_EQ(s_custom_producer.decide(nullptr), c.want) << c.what;
  }
  // With a higher presentation rate the in-between row entry runs last.
  const GameVideo table = fake_table(SCANLINE | INTERP);
  // The loop's last table is gone by now, so the frame has to be pointed at this one before a row
  // is sent.
  produce(&table, 398);
  g_app_config.presentation_rate = 120;
  s_fake = {};
  custom_row(2, 320);
  EXPECT_EQ(s_fake.interp_calls, 1);
}

// ---- The colour-model row ------------------------------------------------------------------

TEST(PresentColorRow, NearestDacLevelsAndTheFrameMapping) {
  ColorLut index = {};
  // An identity table makes each output pixel the table index itself, so the test can read which
  // levels were picked. The index is red + 8 x green + 64 x blue with levels 0 to 7; blue 69
  // rounds to level 2 and gives 128.
  for (uint32_t i = 0; i < 512; ++i) index.table[i] = i;
  const uint32_t src[] = {0xFF440000u, 0xFF450000u, 0xFFFFFFFFu, 0xFF000045u, 0xFF004400u, 0xFF000000u};
  uint32_t dst[6] = {};
  EXPECT_EQ(present_color_row(&index, src, dst, 6), 0);
  EXPECT_EQ(dst[0], 1u) << "red 68: level 1";
  EXPECT_EQ(dst[1], 2u) << "red 69: level 2";
  EXPECT_EQ(dst[2], 511u) << "white";
  EXPECT_EQ(dst[3], 2u * 64) << "blue 69";
  EXPECT_EQ(dst[4], 1u * 8) << "green 68";
  EXPECT_EQ(dst[5], 0u);
  // Row by row it is the frame mapping.
  ColorLut crt;
  color_lut_build(&crt, SCREEN_KIND_CRT, -1.0);
  // The fixed seed gives the same pixels on every run, so a mismatch can be reproduced.
  std::mt19937 rng(7);
  // Rows are 64 apart but only 50 pixels are mapped, so mixing up the width and the row distance
  // would show. The 14 pixels left over in each row are not compared.
  std::vector<uint32_t> frame(64 * 8), by_frame(frame.size()), by_rows(frame.size());
  for (uint32_t& p : frame) p = rng() | 0xFF000000u;
  color_lut_map_frame(&crt, frame.data(), by_frame.data(), 50, 8, 64);
  for (int y = 0; y < 8; ++y) present_color_row(&crt, &frame[size_t(y) * 64], &by_rows[size_t(y) * 64], 50);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_EQ(by_rows[size_t(y) * 64 + x], by_frame[size_t(y) * 64 + x]);
}

// ---- The frame decision ------------------------------------------------------------------------

TEST_F(Presentation, FrameDecisionOverTextureLimitsAndTheIntegerCanvas) {
  // A producer too wide for the texture is dropped and its wide width becomes 0, yet `wide` stays
  // 1, because it reports the view asked for. A kept canvas centres the 224 lines: (480 - 224) / 2
  // is 128 and (270 - 224) / 2 is 23. A canvas above 480 rows or narrower than the wide picture
  // falls back to the plain wide frame.
  struct Case {
    const char* what;
    unsigned entries;
    int enabled, width, wants;
    int max_w, max_h, force;
    int integer, scale, cw, ch;
    // Expected:
    int producer, wide_width, wide, canvas_h, top;
  } cases[] = {
      {"wide producer", SCANLINE, 1, 523, -1, 0, 0, 0, 0, 0, 0, 0, 1, 523, 1, 0, 0},
      {"512 maximum texture width", SCANLINE, 1, 523, -1, 512, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0},
      {"forced maximum 400", SCANLINE, 1, 523, -1, 0, 0, 400, 0, 0, 0, 0, 0, 0, 1, 0, 0},
      {"forced maximum 600", SCANLINE, 1, 523, -1, 0, 0, 600, 0, 0, 0, 0, 1, 523, 1, 0, 0},
      {"not wide", SCANLINE, 1, 319, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"switched off", SCANLINE, 0, 523, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"no row entry", 0, 1, 523, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0},
      {"wants rows, not wide", SCANLINE | WANTS, 1, 300, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},
      {"refuses rows, wide", SCANLINE | WANTS, 1, 523, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0},
      {"canvas 768x480 kept", SCANLINE | CANVAS, 1, 398, -1, 0, 0, 0, 1, 2, 768, 480, 1, 768, 1, 480, 128},
      {"canvas 768x482 falls back", SCANLINE | CANVAS, 1, 398, -1, 0, 0, 0, 1, 2, 768, 482, 1, 398, 1, 0, 0},
      {"canvas refused", SCANLINE | CANVAS, 1, 398, -1, 0, 0, 0, 1, 0, 480, 270, 1, 398, 1, 0, 0},
      {"canvas without the setting", SCANLINE | CANVAS, 1, 398, -1, 0, 0, 0, 0, 4, 480, 270, 1, 398, 1, 0, 0},
      {"canvas too narrow", SCANLINE | CANVAS, 1, 398, -1, 0, 0, 0, 1, 4, 300, 270, 1, 398, 1, 0, 0},
      {"canvas 480x270", SCANLINE | CANVAS, 1, 398, -1, 0, 0, 0, 1, 4, 480, 270, 1, 480, 1, 270, 23},
      {"canvas taller than the texture", SCANLINE | CANVAS, 1, 398, -1, 0, 260, 0, 1, 4, 480, 270, 0, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    const GameVideo table = fake_table(c.entries);
    s_fake = {};
    s_fake.enabled = c.enabled;
    s_fake.width = c.width;
    s_fake.wants = c.wants;
    s_fake.scale = c.scale;
    s_fake.cw = c.cw;
    s_fake.ch = c.ch;
    // The second group of numbers is the texture limit: 0 means none is known, and a forced
    // maximum applies on its own, as the cases with 400 and 600 show.
    WsFrameInputs in = {&table, 1920, 1080, 1, c.max_w, c.max_h, c.force, c.integer};
    HostVideoFrame f = {};
    widescreen_decide(&in, &f);
    EXPECT_EQ(f.video, &table) << c.what;
    EXPECT_EQ(f.producer != nullptr, c.producer != 0) << c.what;
    EXPECT_EQ(f.wide_width, c.wide_width) << c.what;
    EXPECT_EQ(f.wide, c.wide) << c.what;
    EXPECT_EQ(f.canvas_height[0], c.canvas_h) << c.what;
    EXPECT_EQ(f.canvas_height[1], c.canvas_h) << c.what;
    EXPECT_EQ(f.top, c.top) << c.what;
    EXPECT_EQ(f.integer_canvas, c.canvas_h > 0) << c.what;
    EXPECT_EQ(f.canvas_scale, c.canvas_h > 0 ? c.scale : 0) << c.what;
    if (c.integer && (c.entries & CANVAS) && c.enabled) {
      // The geometry entry must find the frame's size in its arguments before it answers: the wide
      // width when there is one, otherwise 320, and 224 lines.
      EXPECT_EQ(s_fake.geometry_in_cw, c.width > 319 ? c.width : 320) << c.what;
      EXPECT_EQ(s_fake.geometry_in_ch, 224) << c.what;
    }
  }
  // Without a renderer no texture limit applies; without a table nothing runs.
  const GameVideo table = fake_table(SCANLINE);
  s_fake = {};
  s_fake.width = 523;
  // The forced maximum of 400 would reject 523 if it counted, so the full width below shows that
  // it is ignored without a renderer.
  WsFrameInputs in = {&table, 0, 0, 0, 0, 0, 400, 0};
  HostVideoFrame f = {};
  widescreen_decide(&in, &f);
  EXPECT_EQ(f.wide_width, 523);
  // The same record is used again, so this also checks that the earlier decision's table, producer
  // and wide flag are cleared.
  in.video = nullptr;
  widescreen_decide(&in, &f);
  EXPECT_EQ(f.video, nullptr);
  EXPECT_EQ(f.producer, nullptr);
  EXPECT_EQ(f.wide, 0);
}

TEST(ForceMaxTextureWidth, OnlyAPositiveNumberCounts) {
  EXPECT_EQ(ws_force_max_texture_w("400"), 400);
  EXPECT_EQ(ws_force_max_texture_w("600"), 600);
  EXPECT_EQ(ws_force_max_texture_w("0"), 0);
  EXPECT_EQ(ws_force_max_texture_w("-5"), 0);
  EXPECT_EQ(ws_force_max_texture_w("wide"), 0);
  EXPECT_EQ(ws_force_max_texture_w(""), 0);
  EXPECT_EQ(ws_force_max_texture_w(nullptr), 0);
}

// ---- The runner's side columns ------------------------------------------------------------------

TEST_F(Presentation, SideColumnsFollowTheLayoutAndGuestState) {
  // Addresses in guest RAM, two bytes apart so that the byte and word values written below do not
  // overlap.
  enum : uint32_t { MODE = 0xFF0100, ENABLE = 0xFF0102, BUSY = 0xFF0104, MARGIN = 0xFF0106, NOTIFY = 0xFF0108 };
  GameLayout offered = {};
  offered.ws_enable = 1;
  GameLayout limited = offered;
  // The user asks for 8 cells, which is 64 pixels a side at 8 pixels a cell. A limit of 4 cuts
  // that to 32.
  limited.ws_cell_limit = 4;
  GameLayout modes = offered;  // the first list
  modes.game_mode_addr = MODE;
  modes.gameplay_modes[0] = 0x10;
  modes.gameplay_modes[1] = 0x12;
  modes.gameplay_mode_count = 2;
  GameLayout second = offered;  // the second list, the first being empty
  second.game_mode_addr = MODE;
  second.ws_modes[0] = 0x22;
  second.ws_mode_count = 1;
  GameLayout gated = offered;
  gated.ws_on_flag_addr = ENABLE;
  gated.ws_off_word_addr = BUSY;
  struct Case {
    const char* what;
    const GameLayout* layout;
    int user_on, wide;
    uint8_t mode, enable;
    uint16_t busy;
    int want;
  } cases[] = {
      {"offered", &offered, 1, 0, 0, 0, 0, 64},
      {"not asked for", &offered, 0, 0, 0, 0, 0, 0},
      {"wide view", &offered, 1, 1, 0, 0, 0, 0},
      {"not offered", &g_game_layout, 1, 0, 0, 0, 0, 0},
      {"cell limit", &limited, 1, 0, 0, 0, 0, 32},
      {"allowed mode", &modes, 1, 0, 0x12, 0, 0, 64},
      {"other mode", &modes, 1, 0, 0x22, 0, 0, 0},
      {"second list", &second, 1, 0, 0x22, 0, 0, 64},
      {"second list, other mode", &second, 1, 0, 0x10, 0, 0, 0},
      {"enabled, not busy", &gated, 1, 0, 0, 1, 0, 64},
      {"enable byte 0", &gated, 1, 0, 0, 0, 0, 0},
      {"busy", &gated, 1, 0, 0, 1, 0x100, 0},
  };
  // Each case writes all three guest values, so nothing from the case before can allow or block
  // the columns.
  for (const Case& c : cases) {
    s_ws_user_on = c.user_on;
    glue_poke8(MODE, c.mode);
    glue_poke8(ENABLE, c.enable);
    glue_poke16(BUSY, c.busy);
    EXPECT_EQ(ws_side_extra(c.layout, c.wide), c.want) << c.what;
  }
  // The margin word follows every frame; the notice only when the columns
  // come back after a frame without them.
  g_machine.vdp.regs[12] = 0x81;  // H40
  GameLayout noted = gated;
  noted.ws_width_addr = MARGIN;
  noted.ws_switch_on_addr = NOTIFY;
  s_ws_user_on = 1;
  glue_poke16(BUSY, 0);
  glue_poke8(ENABLE, 1);
  // Cleared so that the 1 expected below must come from widescreen_apply. The reset left the
  // previous extra at 0, so this first frame already counts as the columns coming back.
  glue_poke8(NOTIFY, 0);
  widescreen_apply(&noted);
  EXPECT_EQ(glue_peek16(MARGIN), 64);
  EXPECT_EQ(g_ws_margin, 64u);
  EXPECT_EQ(glue_peek8(NOTIFY), 1);
  glue_poke8(NOTIFY, 0);
  widescreen_apply(&noted);
  EXPECT_EQ(glue_peek8(NOTIFY), 0) << "still on: no new notice";
  // Turning the guest's enable byte off ends the run of frames with columns, which arms the next
  // notice.
  glue_poke8(ENABLE, 0);
  widescreen_apply(&noted);
  EXPECT_EQ(glue_peek16(MARGIN), 0);
  EXPECT_EQ(g_ws_margin, 0u);
  glue_poke8(ENABLE, 1);
  widescreen_apply(&noted);
  EXPECT_EQ(glue_peek8(NOTIFY), 1);
  // The VDP draws them: the row is (cells + 20) x 16 wide, the side columns
  // or, when blocked, bars.
  EXPECT_EQ(gvdp_active_width(&g_machine.vdp), 448);
  glue_poke8(ENABLE, 0);
  widescreen_apply(&noted);
  // The guest blocks the columns but the user still wants them, so the row keeps its 448 pixels.
  // It shrinks to 320 only once the user setting is off.
  EXPECT_EQ(gvdp_active_width(&g_machine.vdp), 448);
  s_ws_user_on = 0;
  widescreen_apply(&noted);
  EXPECT_EQ(gvdp_active_width(&g_machine.vdp), 320);
}

TEST_F(Presentation, ReplayViewCapturesAndRestores) {
  g_app_config.mod_widescreen_enabled = 1;
  g_app_config.mod_widescreen_aspect = 2;
  s_ws_user_on = 1;
  s_ws_user_cells = 6;
  g_pacing_mode = 1;
  // The fields run: output width and height, widescreen on, its aspect, columns on, cells, pacing
  // mode. The first two hold odd values to show that a capture without a renderer does not touch
  // them.
  ReplayDisplayPolicy view = {11, 22, 0, 0, 0, 0, 0};
  // A second argument of 0 copies the live settings into the record; 1 puts the record back into
  // the live settings.
  replay_view(&view, 0);
  EXPECT_EQ(view.output_width, 11) << "no renderer: the size stays";
  EXPECT_EQ(view.output_height, 22);
  EXPECT_EQ(view.mod_widescreen_enabled, 1);
  EXPECT_EQ(view.mod_widescreen_aspect, 2);
  EXPECT_EQ(view.ws_user_on, 1);
  EXPECT_EQ(view.ws_user_cells, 6);
  EXPECT_EQ(view.pacing_mode, 1);
  const ReplayDisplayPolicy recorded = {1920, 1080, 0, 3, 0, 9, 0};
  view = recorded;
  replay_view(&view, 1);
  EXPECT_EQ(g_app_config.mod_widescreen_enabled, 0);
  EXPECT_EQ(g_app_config.mod_widescreen_aspect, 3);
  EXPECT_EQ(s_ws_user_on, 0);
  EXPECT_EQ(s_ws_user_cells, 9);
  EXPECT_EQ(g_pacing_mode, 0u);
  // A null record must be ignored, even when restoring.
  replay_view(nullptr, 1);
  g_pacing_mode = 1;
  // Any nonzero request is stored and returned as 1.
  EXPECT_EQ(runner_ws_set_user(5), 1);
  EXPECT_EQ(s_ws_user_on, 1);
  EXPECT_EQ(runner_ws_set_user(0), 0);
}

TEST(AdaptiveCells, FollowTheWindowsWidthAt224Lines) {
  // The picture width is 224 x w / h, and the cells are what exceeds 305 divided by 16, held to
  // 1..12. For 2560 x 1080, (531 - 305) / 16 is 14, cut to 12; 299 lies below 305 and still gives
  // 1. A zero height gives 0.
  EXPECT_EQ(present_adaptive_cells(1280, 960), 1);   // 299
  EXPECT_EQ(present_adaptive_cells(1920, 1080), 5);  // 398: (398 - 305) / 16
  EXPECT_EQ(present_adaptive_cells(2560, 1080), 12);  // 531
  EXPECT_EQ(present_adaptive_cells(3440, 1440), 12); // 535
  EXPECT_EQ(present_adaptive_cells(1000, 0), 0);
}

// The HD load guard: two slow frames in a row that together take half a
// second act at once; a slight overrun acts once it has lasted half a
// second; a frame within the budget starts the count again. (A counter of
// 1000 ticks a second, a budget of 16.)
TEST(HdLoadGuard, ActsOnHalfASecondOfSlowFrames) {
  HdLoadGuard g = {};
  EXPECT_EQ(hd_guard_frame(&g, 2000, 16, 1000), 0) << "one frame alone, however slow";
  EXPECT_EQ(hd_guard_frame(&g, 2000, 16, 1000), 1) << "the second slow frame";
  EXPECT_EQ(hd_guard_frame(&g, 2000, 16, 1000), 0) << "counted again from there";
  g = {};
  // 29 frames of 17 ticks make 493, just short of the 500 that act. The frame of 16 then clears
  // the sum, so the next run needs all 30 frames again.
  for (int i = 0; i < 29; ++i) EXPECT_EQ(hd_guard_frame(&g, 17, 16, 1000), 0) << i;
  EXPECT_EQ(hd_guard_frame(&g, 16, 16, 1000), 0) << "one frame within the budget";
  for (int i = 0; i < 29; ++i) EXPECT_EQ(hd_guard_frame(&g, 17, 16, 1000), 0) << i;
  EXPECT_EQ(hd_guard_frame(&g, 17, 16, 1000), 1) << "30 frames of 17: 510 ticks";
}

// The scale stepped to: the largest whose pixels fit the budget at the cost
// a pixel measured, never one with more pixels than were drawn.
TEST(HdLoadGuard, StepsToTheScaleWhosePixelsFitTheBudget) {
  // The budget buys budget x pixels / ticks pixels at the measured cost, and scale n needs n x n x
  // 71680. At 0.2 s that is about 3.89 million: 7x needs 3.51 million and fits, 8x needs 4.59
  // million and does not. The floor is 1x, also when no pixel count is known.
  const uint64_t native = 320 * 224;
  struct Case {
    const char* what;
    int scale;
    uint64_t pixels, ticks, budget;
    int lower;
  } cases[] = {
      // 51x (16320 x 11424) allocated at half size: 8160 x 5712 drawn in 2 s.
      {"51x drawn at half size, 2 s a frame", 51, 8160ull * 5712, 2000000, 16683, 2},
      {"the same at 0.2 s: 7x fits", 51, 8160ull * 5712, 200000, 16683, 7},
      {"at 1.2 times the budget: 23x", 51, 8160ull * 5712, 20000, 16683, 23},
      {"at the budget: 25x, the most under the pixels drawn, not 50x", 51, 8160ull * 5712, 16683, 16683, 25},
      {"4x at twice the budget", 4, 4 * 4 * native, 33366, 16683, 2},
      {"3x just over", 3, 9 * native, 16684, 16683, 2},
      {"2x over budget", 2, 4 * native, 40000, 16683, 1},
      {"nothing fits", 64, 64ull * 64 * native, 1000000000, 16683, 1},
      {"1x stays", 1, native, 40000, 16683, 1},
      {"no pixels reported", 8, 0, 40000, 16683, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hd_scale_for_cost(c.scale, c.pixels, native, c.ticks, c.budget), c.lower) << c.what;
}

// A step never expects a lower cost a pixel than one measured before: a
// frame misread as cheap at 51x (18 ms for 8160 x 5712 pixels) after one
// read right (2 s) steps as the costly one does.
TEST(HdLoadGuard, StepsHoldTheHighestCostAPixel) {
  // Two million ticks for these pixels buy about 389,000 in one budget, enough for 2x (286,720)
  // but not for 3x (645,120). The misread 18000 would buy 43.2 million and so suggest 24x.
  const uint64_t native = 320 * 224, drawn51 = 8160ull * 5712, budget = 16683;
  HdStepMemory m = {};
  EXPECT_EQ(hd_step_scale(&m, 51, drawn51, native, 18000, budget), 24) << "alone, the misreading";
  // The misreading was remembered too, so the memory is cleared before the order is tried the
  // right way round.
  m = {};
  EXPECT_EQ(hd_step_scale(&m, 51, drawn51, native, 2000000, budget), 2);
  EXPECT_EQ(hd_step_scale(&m, 51, drawn51, native, 18000, budget), 2) << "the higher cost a pixel holds";
  // At 4x this frame is far within the budget by its own time, so only the remembered cost can
  // bring the answer down to 2x.
  EXPECT_EQ(hd_step_scale(&m, 4, 16 * native, native, 1000, budget), 2) << "also from another scale";
}

// The first frames at a scale, the starting one and each stepped to, by
// their wall time (a counter of 1000000 ticks a second, a budget of 16683):
// two in a row over twice the budget, or one over half a second, step at
// once; a single stall of a tenth of a second does not, nor do paced frames
// of about one budget; after the first frames nothing is judged by wall time.
TEST(HdLoadGuard, TheFirstFramesAtAScaleAreJudgedByTheirWallTime) {
  const uint64_t budget = 16683, second = 1000000;
  struct Case {
    const char* what;
    std::vector<uint64_t> times;  // each frame's, in ticks
    int stepped_at;  // index of the frame that steps, -1 none
  } cases[] = {
      {"two frames of 0.3 s", {300000, 300000}, 1},
      {"one frame of 0.6 s: a still picture at once", {600000}, 0},
      {"a stall of 0.1 s, then paced frames", {100000, 17000, 16000, 100000, 16683, 17100, 16000, 16600}, -1},
      {"slow frames apart", {40000, 16683, 40000, 16683, 40000, 16683, 40000, 16683}, -1},
      {"just over twice, twice", {2 * budget + 1, 2 * budget + 1}, 1},
      {"twice the budget exactly", {2 * budget, 2 * budget, 2 * budget}, -1},
      {"paced, then slow after the first frames", std::vector<uint64_t>(HD_FIRST_FRAMES, 16683), -1},
  };
  for (const Case& c : cases) {
    HdStepMemory m = {};
    // The memory must be armed first; an unarmed one judges nothing, as the end of this test
    // checks.
    hd_first_frames_arm(&m);
    // Keeps the first frame that asks for a step. Later frames of the same case are still fed in
    // but cannot change it.
    int stepped = -1;
    for (size_t i = 0; i < c.times.size(); ++i)
      if (hd_first_frames_slow(&m, c.times[i], budget, second) && stepped < 0) stepped = int(i);
    EXPECT_EQ(stepped, c.stepped_at) << c.what;
    // Cases shorter than HD_FIRST_FRAMES are filled up with paced frames until the judging period
    // is over. The probe that follows lasts a full second, which would step at once if frames were
    // still being judged.
    if (stepped < 0) {
      // Past its first frames (or judged), a scale is left to the load guard.
      for (int i = int(c.times.size()); i < HD_FIRST_FRAMES; ++i) hd_first_frames_slow(&m, 16683, budget, second);
      EXPECT_EQ(hd_first_frames_slow(&m, second, budget, second), 0) << c.what << ": after the first frames";
    } else {
      EXPECT_EQ(hd_first_frames_slow(&m, second, budget, second), 0) << c.what << ": judged once";
    }
  }
  HdStepMemory m = {};
  EXPECT_EQ(hd_first_frames_slow(&m, second, budget, second), 0) << "not armed: no renderer yet";
  // The call is made only for its side effect: choosing a new scale arms the memory again, so the
  // next one-second frame is judged.
  hd_step_scale(&m, 8, 64 * 320 * 224, 320 * 224, 40000, budget);
  EXPECT_EQ(hd_first_frames_slow(&m, second, budget, second), 1) << "a step arms the new scale's first frames";
}

// ---- In a window --------------------------------------------------------------------------------

// SDL's software renderer, or (with a display) its OpenGL renderer.
class PresentWindow : public ::testing::TestWithParam<const char*> {
 protected:
  // Picks the video driver before SDL starts, since SDL reads the variable at initialisation.
  // Without a display the dummy driver still lets the software renderer run, while the OpenGL
  // cases skip themselves in SetUp.
  static void SetUpTestSuite() {
    machine_init();
    if (!getenv("DISPLAY") || !getenv("DISPLAY")[0]) setenv("SDL_VIDEODRIVER", "dummy", 1);
    video_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  static void TearDownTestSuite() {
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  void SetUp() override {
    // Comes before the skips because TearDown also runs for a skipped test and expects the globals
    // in a known state.
    reset_presentation();
    if (!video_) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
    opengl_ = strcmp(GetParam(), "opengl") == 0;
    if (opengl_ && strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) GTEST_SKIP() << "no display for OpenGL";
  }
  // SDL objects are destroyed from the inside out: destroying a renderer also frees its textures,
  // so the texture has to go first. The null checks cover tests that were skipped or stopped
  // halfway through open(). The globals are cleared so the next test does not meet dead pointers.
  void TearDown() override {
    reset_presentation();
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    s_video_texture = nullptr;
    s_video_renderer = nullptr;
  }

  // A shown window of w x h with the renderer and the 512 x 480 frame texture.
  void open(int w, int h) {
    window_ = SDL_CreateWindow("present_test", 0, 0, w, h, SDL_WINDOW_SHOWN | (opengl_ ? SDL_WINDOW_OPENGL : 0));
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    // The hint applies to the next renderer created, so it is set just before and reset right
    // after, leaving other renderers unaffected.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, opengl_ ? "opengl" : "software");
    renderer_ = SDL_CreateRenderer(window_, -1, opengl_ ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE);
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    ASSERT_NE(renderer_, nullptr) << SDL_GetError();
    SDL_RendererInfo info;
    ASSERT_EQ(SDL_GetRendererInfo(renderer_, &info), 0);
    // A driver hint is only a preference and SDL may pick another one, so the name is checked; the
    // pixel results would otherwise be credited to the wrong renderer.
    ASSERT_STREQ(info.name, GetParam());
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 PRESENT_START_STRIDE, PRESENT_ROWS);
    ASSERT_NE(texture_, nullptr) << SDL_GetError();
    runner_present_attach(renderer_, texture_);
    s_runtime_ui.renderer = renderer_;
    // The address of the member is shared, so when the frame texture is replaced by a larger one,
    // `texture_` changes too and TearDown destroys the current one.
    s_runtime_ui.texture = &texture_;
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    // The expected coordinates in these tests assume one output pixel for each window pixel, so a
    // scaled display must stop the test here.
    ASSERT_EQ(ow, w);
    ASSERT_EQ(oh, h);
    w_ = w;
    h_ = h;
  }

  // What the renderer drew, the whole output (read before the present).
  std::vector<uint32_t> read_back() {
    std::vector<uint32_t> px(size_t(w_) * size_t(h_));
    int lw = 0, lh = 0;
    SDL_RenderGetLogicalSize(renderer_, &lw, &lh);
    // A logical size limits drawing and reading to a letterboxed part of the output. It is removed
    // for the read, so borders are included and coordinates count from the window's corner, then
    // put back for later frames.
    SDL_RenderSetLogicalSize(renderer_, 0, 0);
    SDL_RenderSetViewport(renderer_, nullptr);
    EXPECT_EQ(SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w_ * 4), 0)
        << SDL_GetError();
    if (lw > 0) SDL_RenderSetLogicalSize(renderer_, lw, lh);
    return px;
  }
  // Drops the alpha byte, so only the colour is compared.
  uint32_t at(const std::vector<uint32_t>& px, int x, int y) const { return px[size_t(y) * size_t(w_) + x] & 0xFFFFFFu; }

  // A picture of 8 x 8 blocks in distinct colours (each a DAC colour).
  static void fill_blocks(int width, int height) {
    // Neighbouring blocks differ by 37 or 11 table steps, so a shifted or wrongly scaled picture
    // meets another colour. Only DAC colours are used, which are the colours a real frame holds.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        s_framebuf[size_t(y) * size_t(s_frame_stride) + x] =
            genesis_dac_colors[GENESIS_DAC_NORMAL][((x / 8) * 37 + (y / 8) * 11) & 511];
    // No row sink runs here, so the size that the sinks and the VDP would leave behind is set by
    // hand.
    s_screen_width = width;
    s_screen_height = height;
  }
  static uint32_t frame(int x, int y) { return s_framebuf[size_t(y) * size_t(s_frame_stride) + x] & 0xFFFFFFu; }

  static bool video_;
  bool opengl_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int w_ = 0, h_ = 0;
};
bool PresentWindow::video_;

INSTANTIATE_TEST_SUITE_P(Renderers, PresentWindow, ::testing::Values("software", "opengl"));

TEST_P(PresentWindow, NativeFrameAtTwiceItsSize) {
  open(640, 448);
  fill_blocks(320, 224);
  // The returned pointer names the buffer that was uploaded. The raw frame itself means no copy
  // was made, which is right only when nothing is drawn over or mapped.
  EXPECT_EQ(runner_present_frame(renderer_, texture_, nullptr), s_framebuf) << "uploaded directly";
  const std::vector<uint32_t> shown = read_back();
  // The window is exactly twice the picture, so pixel (3, 3) covers output pixels 6 and 7 both
  // ways, and (7, 7) is sampled. Steps of 3 still touch every 8-pixel block.
  for (int y = 0; y < 224; y += 3)
    for (int x = 0; x < 320; x += 3) ASSERT_EQ(at(shown, 2 * x + 1, 2 * y + 1), frame(x, y)) << x << "," << y;
}

TEST_P(PresentWindow, ColourModelMapsTheShownRowsNotTheFrame) {
  open(640, 448);
  fill_blocks(320, 224);
  // A copy of whole rows including the padding beyond the picture, so any write into the raw frame
  // is found at the end.
  const std::vector<uint32_t> raw(s_framebuf, s_framebuf + size_t(s_frame_stride) * 224);
  color_lut_build(&s_color_lut, SCREEN_KIND_CRT, -1.0);
  s_color_lut_on = 1;
  EXPECT_EQ(runner_present_frame(renderer_, texture_, nullptr), s_present_buf);
  const std::vector<uint32_t> shown = read_back();
  int differ = 0;
  for (int y = 0; y < 224; y += 3)
    for (int x = 0; x < 320; x += 3) {
      uint32_t mapped = 0;
      const uint32_t source = s_framebuf[size_t(y) * size_t(s_frame_stride) + x];
      // The expected colour comes from the same row function, mapped one pixel at a time; its
      // agreement with the whole-frame mapping has its own test.
      present_color_row(&s_color_lut, &source, &mapped, 1);
      ASSERT_EQ(at(shown, 2 * x + 1, 2 * y + 1), mapped & 0xFFFFFFu) << x << "," << y;
      // Without this count the test would also pass if the colour model changed nothing.
      differ += (mapped & 0xFFFFFFu) != frame(x, y);
    }
  EXPECT_GT(differ, 100) << "the model changes colours";
  EXPECT_EQ(memcmp(raw.data(), s_framebuf, raw.size() * 4), 0) << "the raw frame is unchanged";
}

TEST_P(PresentWindow, A256WidePictureIsShown320WideWithTheMenuOpen) {
  open(640, 448);
  fill_blocks(256, 224);
  const std::vector<uint32_t> raw(s_framebuf, s_framebuf + size_t(s_frame_stride) * 224);
  FerroxRuntimeUiStandard standard = {};
  standard.features = FERROX_UI_STD_RESUME;
  FerroxRuntimeUi* menu = ferrox_runtime_ui_create_standard(&standard);
  ASSERT_NE(menu, nullptr);
  ferrox_runtime_ui_open(menu);
  ferrox_runtime_ui_set_backdrop(menu, 0.0f, 1.0f);  // the picture beside the panel stays as it is
  // The menu has to be drawn over a copy, so the uploaded buffer is the second one, not the raw
  // frame.
  EXPECT_EQ(runner_present_frame(renderer_, texture_, menu), s_present_buf);
  const std::vector<uint32_t> shown = read_back();
  // Column x of the shown 320 comes from column x * 256 / 320, rounded down: 37 shows column 29.
  // At 37 the step jumps to 282, past the panel, so only the picture on either side is compared.
  for (int y = 0; y < 224; y += 3)
    for (int x = 0; x < 320; x += x == 37 ? 245 : 1)  // the panel spans 38..281 of the 320 columns
      ASSERT_EQ(at(shown, 2 * x + 1, 2 * y + 1), frame(x * 256 / 320, y)) << x;
  EXPECT_NE(at(shown, 2 * 160 + 1, 2 * 100 + 1), frame(128, 100)) << "the menu is drawn over the middle";
  EXPECT_EQ(memcmp(raw.data(), s_framebuf, raw.size() * 4), 0);
  EXPECT_EQ(s_screen_width, 256) << "the frame itself stays 256 wide";
  ferrox_runtime_ui_destroy(menu);
}

TEST_P(PresentWindow, GameUiIsDrawnOverACopy) {
  open(640, 448);
  fill_blocks(320, 224);
  s_ui_active = 1;
  EXPECT_EQ(runner_present_frame(renderer_, texture_, nullptr), s_present_buf);
  EXPECT_EQ(s_ui_renders, 1);
  const std::vector<uint32_t> shown = read_back();
  // The marked first pixel covers a 2 x 2 square of the output, and (1, 1) is its last corner.
  EXPECT_EQ(at(shown, 1, 1), kUiMark & 0xFFFFFFu);
  EXPECT_NE(s_framebuf[0], kUiMark);
  // The game modal's present draws it the same way.
  const uint64_t presents = runner_present_count();
  runner_present_game_modal(renderer_, texture_);
  EXPECT_EQ(s_ui_renders, 2);
  // The modal call counts as one present by itself, with no runner_present_frame needed before it.
  EXPECT_EQ(runner_present_count(), presents + 1);
}

TEST_P(PresentWindow, IntegerCanvasIsCentredAtItsScale) {
  open(800, 480);
  fill_blocks(320, 224);
  const GameVideo table = fake_table(SCANLINE);
  // Set by hand with a table but no producer, so only the placement of the canvas is under test.
  s_video_frame.video = &table;
  s_video_frame.integer_canvas = 1;
  s_video_frame.canvas_scale = 2;
  runner_present_frame(renderer_, texture_, nullptr);
  const std::vector<uint32_t> shown = read_back();
  // At scale 2 the picture is 640 x 448, leaving (800 - 640) / 2 = 80 columns and (480 - 448) / 2
  // = 16 rows on each side.
  for (int y = 0; y < 224; y += 5)
    for (int x = 0; x < 320; x += 5) ASSERT_EQ(at(shown, 80 + 2 * x, 16 + 2 * y), frame(x, y)) << x << "," << y;
  // The four probes lie just outside the picture: columns 79 and 720, rows 15 and 464. They must
  // be black, so the border has to be cleared as well.
  EXPECT_EQ(at(shown, 79, 100), 0u);
  EXPECT_EQ(at(shown, 720, 100), 0u);
  EXPECT_EQ(at(shown, 100, 15), 0u);
  EXPECT_EQ(at(shown, 100, 464), 0u);
}

// The software renderer only: with the OpenGL one the HD renderer may well be made.
class PresentSoftwareWindow : public PresentWindow {};
INSTANTIATE_TEST_SUITE_P(Renderers, PresentSoftwareWindow, ::testing::Values("software"));

TEST_P(PresentSoftwareWindow, HdRendererUnavailableIsSaidOncePerRenderReset) {
  open(640, 448);
  fill_blocks(320, 224);
  s_hd_requested = 1;
  const std::string line = "[HD_GPU] unavailable; native presentation retained\n";
  FerroxRuntimeUiStandard standard = {};
  standard.features = FERROX_UI_STD_RESUME;
  FerroxRuntimeUi* menu = ferrox_runtime_ui_create_standard(&standard);
  ferrox_runtime_ui_open(menu);
  testing::internal::CaptureStderr();
  runner_present_frame(renderer_, texture_, menu);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the menu keeps the native path";
  // With the menu open the HD renderer must not even be tried, or the message would be used up
  // before the first frame that needs it.
  EXPECT_FALSE(runner_present_hd_attempted());
  ferrox_runtime_ui_close(menu);
  testing::internal::CaptureStderr();
  // Two frames but one line expected: after the first failed attempt, later frames stay on the
  // native path silently.
  runner_present_frame(renderer_, texture_, menu);
  runner_present_frame(renderer_, texture_, menu);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
  const std::vector<uint32_t> shown = read_back();
  EXPECT_EQ(at(shown, 101, 101), frame(50, 50)) << "the native picture is shown";
  // A render reset forgets the failed attempt, so the next frame tries again and reports once
  // more.
  runner_present_render_reset();
  testing::internal::CaptureStderr();
  runner_present_frame(renderer_, texture_, menu);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
  EXPECT_FALSE(runner_present_hd_gpu_exists());
  ferrox_runtime_ui_destroy(menu);
}

TEST_P(PresentWindow, BuffersAndTextureGrowForAWideProducerAndNeverShrink) {
  open(640, 448);
  const GameVideo table = fake_table(SCANLINE);
  produce(&table, 600);
  // This call makes room for the 600 pixels before any row is produced, enlarging the stride, the
  // frame buffer and the texture together; they have to agree, since rows are uploaded with that
  // stride.
  widescreen_apply(&g_game_layout);
  EXPECT_EQ(s_frame_stride, 600);
  EXPECT_EQ(s_video_frame.producer, &table);
  EXPECT_EQ(texture_, s_video_texture) << "the menu context's texture follows";
  int tw = 0, th = 0;
  SDL_QueryTexture(s_video_texture, nullptr, nullptr, &tw, &th);
  EXPECT_EQ(tw, 600);
  EXPECT_EQ(th, 480);
  // Column 599 exists only in the grown buffer, so zeros here show that the new memory was
  // cleared.
  for (int y = 0; y < 480; y += 97) EXPECT_EQ(buffer_row(y)[599], 0u);
  uint32_t* grown = s_framebuf;
  // A narrower picture keeps the larger buffer, and the unchanged pointer shows that nothing was
  // allocated again.
  produce(&table, 523);
  widescreen_apply(&g_game_layout);
  EXPECT_EQ(s_frame_stride, 600);
  EXPECT_EQ(s_framebuf, grown);
  // A texture that cannot be made keeps the buffers and drops the producer.
  SDL_Renderer* renderer = s_video_renderer;
  // Without a renderer no texture can be created, which forces the failure. The pointer is put
  // back before the checks so that later code has its renderer again.
  s_video_renderer = nullptr;
  produce(&table, 700);
  testing::internal::CaptureStderr();
  widescreen_apply(&g_game_layout);
  const std::string err = testing::internal::GetCapturedStderr();
  s_video_renderer = renderer;
  // Only the start of the message is compared, since what follows the colon is the reason for the
  // failure and may vary.
  EXPECT_EQ(err.rfind("[VIDEO] custom framebuffer allocation failed (700 pixels): ", 0), 0u) << err;
  EXPECT_EQ(s_video_frame.producer, nullptr);
  EXPECT_EQ(s_video_frame.wide_width, 0);
  EXPECT_EQ(s_frame_stride, 600);
}

TEST_P(PresentWindow, DebugVideoSetRefusalsAndTheViewMode) {
  open(640, 448);
  VaskViewport view = {1, 398, 0};
  // The table holds plain function pointers, so the lambdas cannot capture the local record and
  // reach it through this static. It is assigned on every run because it would otherwise keep the
  // address from the run before.
  static VaskViewport* s_view;
  s_view = &view;
  GameVideo table = {};
  table.configure = [](const char* mode) { return vask_viewport_configure(s_view, mode); };
  table.enabled = [] { return s_view->enabled; };
  table.width = [](int w, int h, int, int nh) { return vask_viewport_width(s_view, w, h, nh); };
  // Starts at 1 so both effects can be seen: a refusal leaves it alone, while an accepted mode
  // switches the side columns off.
  s_ws_user_on = 1;
  EXPECT_EQ(runner_custom_video_set_with(nullptr, "16:9", 0, 0), 0);
  // A size is either 0 by 0, for none given, or two positive numbers. A width of 65536 and a zero
  // height beside a real width are both refused, even though the mode text is good.
  EXPECT_EQ(runner_custom_video_set_with(&table, "16:9", 65536, 100), 0);
  EXPECT_EQ(runner_custom_video_set_with(&table, "16:9", 640, 0), 0);
  EXPECT_EQ(runner_custom_video_set_with(&table, "bad", 0, 0), 0);
  EXPECT_EQ(s_ws_user_on, 1) << "refusals change nothing";
  EXPECT_EQ(runner_custom_video_set_with(&table, "21:9", 0, 0), 1);
  EXPECT_EQ(view.width, 523);
  EXPECT_EQ(s_ws_user_on, 0);
  EXPECT_EQ(s_runtime_ui.view_mode, 2);
  EXPECT_EQ(runner_custom_video_set_with(&table, "off", 0, 0), 1);
  EXPECT_EQ(s_runtime_ui.view_mode, 0);
  // The view is off at this point, so keeping the mode means that `enabled` is still 0 afterwards.
  EXPECT_EQ(runner_custom_video_set_with(&table, "", 0, 0), 1) << "an empty mode keeps it";
  EXPECT_EQ(view.enabled, 0);
}

}  // namespace

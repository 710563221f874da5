// The HD OpenGL renderer on a real GL (Mesa under Xvfb): recorded and made-up
// frames drawn at several scales and read back against the reference
// renderer upscaled by nearest neighbour, the target's sizing, the same-frame
// skip, uploads of what changed only, declined frames, the permanent
// fallbacks, verification with the capture PNG, the timings file, and the
// switches. The GL cases skip without a display.
#include <gtest/gtest.h>

#include <algorithm>

#include <SDL.h>
#include <unistd.h>

#include "tests/support/stb_png_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/machine/color_lut.h"
#include "runtime/machine/genesis_hd.h"
#include "runtime/machine/genesis_hd_internal.h"
#include "runtime/machine/vdp_hd.h"
#include "runtime/machine/vdp_render.h"
#include "runtime/machine/vdp_render_internal.h"
#include "tests/machine/render_fixture.h"
#include "tests/machine/render_random.h"

namespace {

// Sets or clears an environment variable for one scope.
struct ScopedEnv {
  std::string name;
  ScopedEnv(const char* n, const char* value) : name(n) {
    if (value)
      setenv(n, value, 1);
    else
      unsetenv(n);
  }
  // The variable is removed, not put back to an earlier value. Two scopes for the same name must
  // therefore follow each other and not nest, or the inner one would clear the outer one's
  // setting.
  ~ScopedEnv() { unsetenv(name.c_str()); }
};

std::string temp_path(const char* leaf) {
  const char* dir = getenv("TMPDIR");
  // The process id keeps test processes that run at the same time from sharing a file, and an
  // empty TMPDIR counts as unset.
  return std::string(dir && dir[0] ? dir : "/tmp") + "/hd_gpu_test_" + std::to_string(getpid()) + "_" + leaf;
}

// ---- switches and pure rules ----------------------------------------------------

TEST(HdGpuSwitches, InternalScaleTable) {
  struct Case {
    const char* env;  // null: unset
    int requested, expected;
  } cases[] = {
      {nullptr, 3, 3}, {nullptr, 0, 1}, {nullptr, 65, 1}, {nullptr, 64, 64}, {"8", 2, 8},
      {"08", 2, 8},    {"65", 2, 2},    {"4x", 2, 2},     {"", 5, 5},        {"0", 70, 1},
      {"-3", 4, 4},    {"64", 1, 64},   {"99999999999", 6, 6},
  };
  // A usable environment value wins over the requested scale, and an unusable one leaves the
  // request in force: "65" with 2 gives 2. A request outside 1 to 64 becomes 1, as 65 does with
  // the variable unset.
  for (const Case& c : cases) {
    ScopedEnv env("GENESIS_INTERNAL_SCALE", c.env);
    EXPECT_EQ(genesis_hd_scale(c.requested), c.expected) << (c.env ? c.env : "(unset)") << " " << c.requested;
  }
}

// The render-driver hint: asked for above scale 1 or with the scale switch
// present (even empty), never over the user's own SDL_RENDER_DRIVER.
TEST(HdGpuSwitches, PreferRendererHint) {
  struct Case {
    const char* scale_env;  // null: unset
    const char* driver_env;
    int scale, expected;
  } cases[] = {{nullptr, nullptr, 1, 0}, {nullptr, nullptr, 2, 1}, {"", nullptr, 1, 1},
               {"3", nullptr, 1, 1},     {nullptr, "software", 4, 0}, {"2", "software", 2, 0}};
  for (const Case& c : cases) {
    ScopedEnv scale("GENESIS_INTERNAL_SCALE", c.scale_env);
    ScopedEnv driver("SDL_RENDER_DRIVER", c.driver_env);
    // Without this reset a hint set for one case would still be there for the next and hide a call
    // that sets nothing.
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    EXPECT_EQ(genesis_hd_prefer_renderer(c.scale), c.expected) << c.scale;
    const char* hint = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    // With SDL_RENDER_DRIVER set, SDL_GetHint reports the environment's value, so a null hint can
    // be expected only when that variable is absent.
    if (c.expected) {
      EXPECT_STREQ(hint, "opengl");
    } else if (!c.driver_env) {
      EXPECT_EQ(hint, nullptr);
    }
  }
  SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
}

TEST(HdGpuSwitches, DecimalForms) {
  struct Case {
    const char* text;
    int ok;
    uint32_t value;
  } cases[] = {{"1", 1, 1}, {"01", 1, 1}, {"1x", 0, 0}, {"", 0, 0}, {nullptr, 0, 0}, {" 1", 0, 0},
               {"+1", 0, 0}, {"4294967295", 1, 4294967295u}, {"99999999999", 1, 4294967295u}};
  // Just digits are accepted, with no sign, space or trailing text. A number too large for 32 bits
  // is not refused but held at 4294967295, so callers still need their own range check.
  for (const Case& c : cases) {
    uint32_t v = 0;
    EXPECT_EQ(hd_decimal(c.text, &v), c.ok) << (c.text ? c.text : "(null)");
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
}

TEST(HdGpuRules, TargetHalvesBothSidesRoundingUp) {
  struct Case {
    uint32_t rw, rh, max, w, h;
  } cases[] = {
      {960, 672, 16384, 960, 672},        // scale 3 of 320 x 224: full
      {32768, 30720, 8192, 8192, 7680},   // scale 64 of 512 x 480
      {32768, 30720, 16384, 8192, 7680},  // the 512 MiB cap takes the second halving
      {32768, 30720, 32768, 8192, 7680},
      {321, 10, 100, 81, 3},              // 321 -> 161 -> 81
      {16384, 8192, 16384, 16384, 8192},  // exactly 512 MiB stays
  };
  // Both sides halve together, even when only one is too large: 321 x 10 goes to 161 x 5 and then
  // 81 x 3. In the third row one halving gives 16384 x 15360, which meets the size limit but takes
  // 960 MiB at four bytes a pixel; the next one brings it to 240 MiB.
  for (const Case& c : cases) {
    uint32_t w = 0, h = 0;
    hd_target_fit(c.rw, c.rh, c.max, &w, &h);
    EXPECT_EQ(w, c.w) << c.rw << "x" << c.rh << " max " << c.max;
    EXPECT_EQ(h, c.h) << c.rw << "x" << c.rh << " max " << c.max;
  }
}

// Pictures wide enough for several stored blocks decode (stb) to the pixels.
TEST(HdGpuCapture, PngDecodesToThePixels) {
  std::mt19937 rng(7);
  for (uint32_t w : {1u, 97u, 300u}) {
    // The three spare pixels per row catch an encoder that steps by width instead of pitch. At
    // width 300 the raw data is 251 * (1 + 300 * 3) = 226151 bytes, more than three stored blocks
    // of at most 65535 bytes can hold.
    const uint32_t h = w == 1 ? 1 : 251, pitch = w + 3;
    std::vector<uint32_t> pixels((size_t)pitch * h);
    for (uint32_t& p : pixels) p = rng();
    size_t size = 0;
    uint8_t* png = hd_png_encode(pixels.data(), w, h, pitch, &size);
    ASSERT_NE(png, nullptr);
    int dw = 0, dh = 0, channels = 0;
    stbi_uc* rgb = stbi_load_from_memory(png, (int)size, &dw, &dh, &channels, 3);
    // The encoder hands over a buffer that the caller releases with free; the decoder has copied
    // what it needs by now.
    std::free(png);
    ASSERT_NE(rgb, nullptr) << stbi_failure_reason();
    ASSERT_EQ(dw, (int)w);
    ASSERT_EQ(dh, (int)h);
    EXPECT_EQ(channels, 3);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        const uint32_t p = pixels[(size_t)y * pitch + x];
        const stbi_uc* d = rgb + ((size_t)y * w + x) * 3;
        // The PNG has no alpha channel, so only the low 24 bits of the source pixel can be
        // compared.
        ASSERT_EQ((uint32_t)d[0] << 16 | (uint32_t)d[1] << 8 | d[2], p & 0xFFFFFF) << x << "," << y;
      }
    stbi_image_free(rgb);
  }
}

TEST(HdGpuCapture, AFailedWriteLeavesNoFileAndSaysSo) {
  // The directory in this path is not created, so opening the file for writing fails.
  const std::string path = temp_path("missing_dir/capture.png");
  const uint32_t pixels[4] = {1, 2, 3, 4};
  testing::internal::CaptureStderr();
  EXPECT_EQ(hd_png_write(path.c_str(), pixels, 2, 2, 2), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[HD_VERIFY] capture not written: " + path + "\n");
  EXPECT_FALSE(std::ifstream(path).good());
}

TEST(HdGpuNoGl, NullsAreHarmless) {
  EXPECT_EQ(genesis_hd_gpu_create(nullptr, nullptr), nullptr);
  EXPECT_EQ(genesis_hd_gpu_render(nullptr, nullptr, 1, nullptr), nullptr);
  EXPECT_EQ(genesis_hd_gpu_readback(nullptr, nullptr, 0), 0);
  HdGpuMetrics m;
  // The fill pattern makes sure that the zeros checked below were written by the call and were not
  // there by chance.
  std::memset(&m, 0xAB, sizeof m);
  genesis_hd_gpu_metrics(nullptr, &m);
  EXPECT_EQ(m.frames_drawn, 0u);
  EXPECT_EQ(m.timestamps, 0u);
  genesis_hd_gpu_invalidate(nullptr);
  genesis_hd_gpu_destroy(nullptr);
}

// ---- frames -----------------------------------------------------------------------

// A made-up frame: every row with the same geometry, palette 0 (index i is
// colour 0xFF000000 | i * 0x010203 ^ salt), display on, no spans.
struct MadeFrame {
  // The header carries its pattern, palette and span arrays inline, so it is kept on the heap and
  // not in the test's stack frame.
  std::unique_ptr<HdRasterHeader> h{new HdRasterHeader()};
  explicit MadeFrame(uint32_t width, uint32_t height, uint64_t serial = 1) {
    std::memset(h.get(), 0, sizeof *h);
    h->serial = serial;
    h->width = width;
    h->height = height;
    h->valid = 1;
    h->rows_done = height;
    for (uint32_t r = 0; r < height; ++r) {
      HdRasterRow& row = h->rows[r];
      row.width = width;
      row.active_width = width;
      row.backdrop = 3;
      row.outside = 192;
      // Each row gets its own block of operator words, all zero from the memset, and the blocks do
      // not overlap.
      row.op_first = r * HD_OPERATOR_WORDS;
      row.display_on = 1;
    }
    set_palette(0, 0);
    // The lists name the identities a frame uses, apart from the tables that hold their contents.
    // The rows refer to palette 0 through the zeroed field.
    h->palette_list[0] = 0;
    h->palette_count = 1;
  }
  void set_palette(uint32_t id, uint32_t salt) {
    // At i = 255 the product is 0x010100FD, one bit wider than the colour. The OR with 0xFF000000
    // absorbs that bit, so the entry is 0xFF0100FD and still opaque; a salt must leave the top
    // byte clear to keep it so.
    for (uint32_t i = 0; i < 256; ++i) h->palettes[id][i] = (0xFF000000u | (i * 0x010203u)) ^ salt;
  }
  uint32_t pattern(uint32_t value) {
    // The identity is the next free slot, so identities count up from 0 in the order of the calls,
    // and adding the same value twice gives two of them.
    const uint32_t id = h->pattern_count;
    h->patterns[id] = value;
    h->pattern_list[h->pattern_count++] = id;
    return id;
  }
  // Appends a span to the last list of row r (lists are built row by row:
  // plane A, then B, then sprites).
  void span(uint32_t r, int layer, uint32_t x, uint32_t id, uint32_t count, uint32_t first, uint32_t base,
            uint32_t priority, uint32_t mask = 0xFF, uint32_t flip = 0) {
    HdRasterRow& row = h->rows[r];
    uint32_t* firsts[3] = {&row.a_first, &row.b_first, &row.s_first};
    uint32_t* counts[3] = {&row.a_count, &row.b_count, &row.s_count};
    // A row stores only where a list starts and how long it is, so the spans of one list must be
    // added without a span for another list or row in between.
    if (*counts[layer] == 0) *firsts[layer] = h->span_total;
    *counts[layer] += 1;
    // The third word packs count, first pixel and flip from bits 0, 8 and 16; the fourth packs
    // palette base, priority and pixel mask in the same way. Count 8 with base 16, priority 0 and
    // mask 0xFF gives 0x00000008 and 0x00FF0010.
    h->spans[h->span_total++] = HdSpan{x, id, count | first << 8 | flip << 16, base | priority << 8 | mask << 16};
  }
  // A plane of 8-pixel spans across every row.
  void fill_plane(int layer, uint32_t id, uint32_t base, uint32_t priority) {
    // The last span is cut to the pixels left, because a span that runs past the row makes the
    // frame invalid. A width of 100 would end with a span of 4 at x = 96.
    for (uint32_t r = 0; r < h->height; ++r)
      for (uint32_t x = 0; x < h->width; x += 8)
        span(r, layer, x, id, h->width - x < 8 ? h->width - x : 8, 0, base, priority);
  }
};

// A frame recorded from a seeded random VDP state (as the recorder's
// differential test makes them); the returned header is acquired.
const HdRasterHeader* record_seeded(uint32_t seed) {
  // All randomness comes from this generator, so a seed reported by a failing test brings back the
  // same frame.
  std::mt19937 rng(seed);
  RenderFixture f;
  RenderWs ws;
  random_state(rng, f, ws);
  if (seed % 2) crowd_sprites(rng, f);
  uint32_t palette[256];
  for (uint32_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u | (rng() & 0xFFFF00u) | i;
  const int height = gvdp_output_height(f.vdp);
  for (int row = 0; row < height; ++row) {
    // One colour flips at the start of each band of 16 rows, so a frame uses several palettes: row
    // 32 changes entry 2. Drawing with a single palette for the whole picture would then show.
    if (row % 16 == 0) palette[row / 16 % 64] ^= 0x00808000u;
    uint8_t idx[GVDP_ROW_MAX];
    gvdp_render_scanline(f.vdp, row, idx);
    gvdp_hd_bind_palette(row, palette, 256);
  }
  // These settings are global and not part of the fixture, so they are put back before the next
  // test renders anything.
  gvdp_set_ws_extra(0);
  gvdp_set_ws_canvas(0);
  gvdp_set_ws_bar_black(0);
  gvdp_set_bgdiag(0);
  gvdp_set_unlimited_sprites(0);
  // Recording must be enabled before this function is called, and the caller has to release the
  // header.
  return gvdp_hd_acquire();
}

// ---- on GL --------------------------------------------------------------------------

class HdGpu : public ::testing::Test {
 protected:
  static SDL_Window* s_window;
  static SDL_Renderer* s_renderer;
  static SDL_Texture* s_frame;
  // A reason left here by the suite's setup makes each test skip in SetUp; an empty string means
  // the GL objects exist.
  static std::string s_skip;

  static void SetUpTestSuite() {
    const char* display = getenv("DISPLAY");
    if (!display || !display[0]) {
      s_skip = "no display (scripts/test runs CTest under xvfb-run)";
      return;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      s_skip = std::string("SDL video: ") + SDL_GetError();
      return;
    }
    s_window = SDL_CreateWindow("hd_gpu_test", 0, 0, 64, 64, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (s_window) s_renderer = genesis_hd_create_renderer(s_window, SDL_RENDERER_ACCELERATED, 2);
    if (s_renderer)
      s_frame = SDL_CreateTexture(s_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 512, 480);
    // Each step above runs only if the one before it worked, so a missing texture stands for a
    // failure of the window, the renderer or the texture itself.
    if (!s_frame) s_skip = std::string("no OpenGL renderer: ") + SDL_GetError();
  }
  static void TearDownTestSuite() {
    // The order is the reverse of creation: the texture belongs to the renderer, and the renderer
    // draws to the window.
    if (s_frame) SDL_DestroyTexture(s_frame);
    if (s_renderer) SDL_DestroyRenderer(s_renderer);
    if (s_window) SDL_DestroyWindow(s_window);
    s_frame = nullptr;
    s_renderer = nullptr;
    s_window = nullptr;
    SDL_Quit();
  }

  GenesisHdGpu* gpu = nullptr;
  std::string created;  // what creation printed

  void SetUp() override {
    if (!s_skip.empty()) GTEST_SKIP() << s_skip;
    testing::internal::CaptureStderr();
    gpu = genesis_hd_gpu_create(s_renderer, s_frame);
    created = testing::internal::GetCapturedStderr();
    ASSERT_NE(gpu, nullptr) << created;
  }
  // GoogleTest runs this even after SetUp has skipped, when gpu is still null; destroying null is
  // allowed. Switching recording off here covers tests that stop early at a failed assertion.
  void TearDown() override {
    testing::internal::CaptureStderr();
    genesis_hd_gpu_destroy(gpu);
    testing::internal::GetCapturedStderr();
    gvdp_hd_enable(0);
  }

  HdGpuMetrics metrics() const {
    HdGpuMetrics m;
    genesis_hd_gpu_metrics(gpu, &m);
    return m;
  }

  // Draws and reads back; the mismatches against the reference upscaled by
  // nearest neighbour (through lut when it is a real table), with the first
  // one described in *where.
  uint64_t draw_and_compare(const HdRasterHeader* h, int scale, const ColorLut* lut, std::string* where) {
    // A declined frame or a failed readback returns the largest count, so it cannot pass for a
    // picture with 0 mismatches.
    SDL_Texture* t = genesis_hd_gpu_render(gpu, h, scale, lut);
    if (!t) {
      *where = "declined";
      return ~0ull;
    }
    // The size comes from the target and not from width times scale, since a large request can be
    // allocated smaller.
    const uint32_t tw = gpu->target_width, th = gpu->target_height;
    std::vector<uint32_t> ref((size_t)h->width * h->height), got((size_t)tw * th);
    // The two pitches have different units: the reference renderer takes pixels, the readback
    // takes bytes.
    if (!gvdp_hd_render_argb(h, ref.data(), (int)h->width) ||
        !genesis_hd_gpu_readback(gpu, got.data(), (size_t)tw * 4)) {
      *where = "no readback";
      return ~0ull;
    }
    uint64_t mismatches = 0;
    for (uint32_t y = 0; y < th; ++y)
      for (uint32_t x = 0; x < tw; ++x) {
        // Integer division picks the source pixel that covers the output pixel. At scale 3 of a
        // 320 wide frame, x = 959 reads column 959 * 320 / 960 = 319, the last one.
        uint32_t want = ref[(size_t)((uint64_t)y * h->height / th) * h->width + (uint64_t)x * h->width / tw];
        if (lut && !lut->identity) {
          // The reference colour is turned back into a DAC index, with blue times 64, green times
          // 8 and red as it is: 0xFF313131 gives 64 + 8 + 1 = 73. An identity table skips this, as
          // it would return the same colour.
          const uint32_t idx = genesis_dac_inverse8[want & 0xFF] * 64 + genesis_dac_inverse8[(want >> 8) & 0xFF] * 8 +
                               genesis_dac_inverse8[(want >> 16) & 0xFF];
          want = lut->table[idx];
        }
        const uint32_t have = got[(size_t)y * tw + x];
        if (want == have) continue;
        if (mismatches++ == 0) {
          char text[96];
          snprintf(text, sizeof text, "first at %u,%u: %08x for %08x", x, y, have, want);
          *where = text;
        }
      }
    return mismatches;
  }
};

SDL_Window* HdGpu::s_window = nullptr;
SDL_Renderer* HdGpu::s_renderer = nullptr;
SDL_Texture* HdGpu::s_frame = nullptr;
std::string HdGpu::s_skip;

TEST_F(HdGpu, CreatesOnTheOpenGlDriver) {
  SDL_RendererInfo info;
  ASSERT_EQ(SDL_GetRendererInfo(s_renderer, &info), 0);
  EXPECT_STREQ(info.name, "opengl");
  // Searching backwards from position 0 can match only at the start of the text, so this checks
  // the prefix; the version after it depends on the driver.
  EXPECT_EQ(created.rfind("[HD_GPU] backend=opengl version=", 0), 0u) << created;
  EXPECT_NE(created.find(" max_texture=" + std::to_string(gpu->max_texture_size) + " timestamps="),
            std::string::npos);
  EXPECT_GE(gpu->max_texture_size, 1024u);
  // The renderer works in the context that SDL's own renderer made, and does not create one of its
  // own.
  EXPECT_EQ(gpu->context, SDL_GL_GetCurrentContext());
}

// The OpenGL driver for the one call (unless a hint of higher priority
// says otherwise); the hint as it was afterwards.
TEST_F(HdGpu, RendererChoicePutsTheHintBack) {
  struct Case {
    const char* before;
    SDL_HintPriority priority;
    const char* driver;
  } cases[] = {{nullptr, SDL_HINT_DEFAULT, "opengl"},
               {"software", SDL_HINT_DEFAULT, "opengl"},
               {"software", SDL_HINT_NORMAL, "software"}};
  for (const Case& c : cases) {
    const char* before = c.before;
    // The reset removes both the value and the priority left by the previous case; a leftover of
    // normal priority would block the default-priority hint of another row.
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    // SDL ignores a new hint value of lower priority than the one in place. A default-priority
    // choice can thus be replaced for the call, while the normal-priority "software" row keeps its
    // driver.
    if (before) SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, before, c.priority);
    SDL_Window* w = SDL_CreateWindow("choice", 0, 0, 32, 32, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    ASSERT_NE(w, nullptr) << SDL_GetError();
    SDL_Renderer* r = genesis_hd_create_renderer(w, 0, 3);
    ASSERT_NE(r, nullptr) << SDL_GetError();
    SDL_RendererInfo info;
    ASSERT_EQ(SDL_GetRendererInfo(r, &info), 0);
    EXPECT_STREQ(info.name, c.driver);
    const char* after = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (before) {
      EXPECT_STREQ(after, before);
    } else {
      EXPECT_EQ(after, nullptr);
    }
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(w);
    // The window's GL context was the one current: the shared renderer's again.
    SDL_GL_MakeCurrent(s_window, gpu->context);
  }
  SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
}

// Recorded frames at the four scales, some through a colour model.
TEST_F(HdGpu, RecordedFramesDrawAsTheReferenceAtEveryScale) {
  ASSERT_EQ(gvdp_hd_enable(1), 1);
  ColorLut crt;
  color_lut_build(&crt, SCREEN_KIND_CRT, 0.0);
  const int scales[] = {1, 2, 3, 5};
  int sprite_frames = 0;
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    const HdRasterHeader* h = record_seeded(seed);
    ASSERT_NE(h, nullptr) << "seed " << seed;
    for (uint32_t r = 0; r < h->height; ++r)
      if (h->rows[r].s_count) {
        ++sprite_frames;
        break;
      }
    // Seeds 5, 10, 15 and 20 use the colour model and fall on scales 2, 3, 5 and 1, so each scale
    // is drawn both with and without a table.
    const int scale = scales[seed % 4];
    const ColorLut* lut = seed % 5 == 0 ? &crt : nullptr;
    std::string where;
    EXPECT_EQ(draw_and_compare(h, scale, lut, &where), 0u) << "seed " << seed << " scale " << scale << " " << where;
    gvdp_hd_release(h);
  }
  // This guards the test itself: without enough frames that hold sprites, equal pictures would say
  // little about the sprite path.
  EXPECT_GT(sprite_frames, 8);
  // One draw for each of the 24 seeds shows that no frame was taken for a repeat of the one before
  // it.
  EXPECT_EQ(metrics().frames_drawn, 24u);
}

TEST_F(HdGpu, TargetIsFullAtScale3) {
  MadeFrame f(320, 224);
  f.fill_plane(0, f.pattern(0x12345678), 16, 0);
  testing::internal::CaptureStderr();
  ASSERT_NE(genesis_hd_gpu_render(gpu, f.h.get(), 3, nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[HD_GPU] target requested=960x672 allocated=960x672 scale=3 bytes=2580480 admitted=full\n");
  const HdGpuMetrics m = metrics();
  EXPECT_EQ(m.scale, 3u);
  EXPECT_EQ(m.target_width, 960u);
  EXPECT_EQ(m.target_height, 672u);
  // 960 * 672 pixels at four bytes each are 2580480 bytes.
  EXPECT_EQ(m.target_bytes, 2580480u);
}

// The largest request: halved twice, and every output pixel still samples
// job pixel (X x 512 / 8192, Y x 480 / 7680).
TEST_F(HdGpu, TargetIsReducedAtScale64) {
  if (gpu->max_texture_size < 8192) GTEST_SKIP() << "maximum texture size " << gpu->max_texture_size;
  MadeFrame f(512, 480);
  const uint32_t id = f.pattern(0x1234ABCD);
  // The palette base changes from span to span and from row to row, so sampling a neighbouring job
  // pixel gives another colour. The modulo keeps the base below 48, well inside the palette.
  for (uint32_t r = 0; r < 480; ++r)
    for (uint32_t x = 0; x < 512; x += 8) f.span(r, 0, x, id, 8, 0, (r * 7 + x) % 48, 0);
  testing::internal::CaptureStderr();
  std::string where;
  EXPECT_EQ(draw_and_compare(f.h.get(), 64, nullptr, &where), 0u) << where;
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[HD_GPU] target requested=32768x30720 allocated=8192x7680 scale=64 bytes=251658240 admitted=reduced\n");
}

TEST_F(HdGpu, TheSameFrameDrawsOnceAndAChangedTableRedraws) {
  MadeFrame f(256, 224);
  f.fill_plane(1, f.pattern(0x01234567), 0, 0);
  ColorLut crt, composite, raw;
  color_lut_build(&crt, SCREEN_KIND_CRT, 0.0);
  color_lut_build(&composite, SCREEN_KIND_COMPOSITE, 0.0);
  color_lut_build(&raw, SCREEN_KIND_RAW, 0.0);
  testing::internal::CaptureStderr();
  struct Step {
    const ColorLut* lut;
    uint64_t drawn;  // frames drawn after it
  } steps[] = {{nullptr, 1}, {nullptr, 1}, {&raw, 1},        {&crt, 2}, {&crt, 2},
               {&composite, 3}, {&raw, 4}, {nullptr, 4}};
  SDL_Texture* first = nullptr;
  // A raw table has its identity flag set and counts as no table, so going from null to raw draws
  // nothing new. Going from composite back to raw changes the picture and draws a fourth time,
  // after which null is again the same.
  for (const Step& s : steps) {
    SDL_Texture* t = genesis_hd_gpu_render(gpu, f.h.get(), 2, s.lut);
    ASSERT_NE(t, nullptr);
    if (!first) first = t;
    EXPECT_EQ(t, first) << "the target stays while scale and size do";
    EXPECT_EQ(metrics().frames_drawn, s.drawn);
  }
  // A new serial draws again; a new scale allocates anew and draws.
  f.h->serial = 2;
  ASSERT_NE(genesis_hd_gpu_render(gpu, f.h.get(), 2, nullptr), nullptr);
  EXPECT_EQ(metrics().frames_drawn, 5u);
  ASSERT_NE(genesis_hd_gpu_render(gpu, f.h.get(), 1, nullptr), nullptr);
  EXPECT_EQ(metrics().frames_drawn, 6u);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("requested=256x224 allocated=256x224 scale=1"), std::string::npos) << err;
}

// Upload bytes by what changed: nothing for an equal frame under a new
// serial, one palette row for one changed palette, one row of spans.
TEST_F(HdGpu, UploadsOnlyWhatChanged) {
  MadeFrame f(320, 224);
  f.fill_plane(0, f.pattern(0x11112222), 0, 0);
  ASSERT_NE(genesis_hd_gpu_render(gpu, f.h.get(), 1, nullptr), nullptr);
  const HdGpuMetrics m0 = metrics();
  EXPECT_GT(m0.source_bytes, 0u);
  EXPECT_GT(m0.job_bytes, 0u);
  // Patterns and palettes count as source bytes, rows and spans as job bytes, and the two together
  // make up the total.
  EXPECT_EQ(m0.upload_bytes, m0.source_bytes + m0.job_bytes);

  // A new serial forces a draw, but what goes up is decided by comparing contents, so equal data
  // costs no upload.
  f.h->serial = 2;
  ASSERT_NE(genesis_hd_gpu_render(gpu, f.h.get(), 1, nullptr), nullptr);
  EXPECT_EQ(metrics().upload_bytes, m0.upload_bytes);

  f.h->serial = 3;
  f.set_palette(0, 0x00010000);
  ASSERT_NE(genesis_hd_gpu_render(gpu, f.h.get(), 1, nullptr), nullptr);
  // One palette is 256 colours of four bytes, 1024 bytes in all, and the job data is left alone.
  EXPECT_EQ(metrics().source_bytes, m0.source_bytes + 256 * 4);
  EXPECT_EQ(metrics().job_bytes, m0.job_bytes);

  f.h->serial = 4;
  f.h->spans[5].attrs ^= 1;  // another palette base for one span
  ASSERT_NE(genesis_hd_gpu_render(gpu, f.h.get(), 1, nullptr), nullptr);
  // Spans go up in whole texture rows of 1024 spans at 16 bytes. Changing span 5 therefore sends
  // the first row again, 16384 bytes, and none of the later rows.
  EXPECT_EQ(metrics().job_bytes, m0.job_bytes + 1024 * 16);

  // Forgotten: everything goes up again.
  genesis_hd_gpu_invalidate(gpu);
  const uint64_t before = metrics().upload_bytes;
  ASSERT_NE(genesis_hd_gpu_render(gpu, f.h.get(), 1, nullptr), nullptr);
  EXPECT_EQ(metrics().upload_bytes - before, m0.upload_bytes);
  EXPECT_EQ(metrics().frames_drawn, 5u);
}

// Each declined alone; the next valid frame draws.
TEST_F(HdGpu, BrokenFramesAreDeclinedAlone) {
  struct Case {
    const char* what;
    // Each change breaks one rule at its edge. A palette base of 241 fails because 241 + 15 = 256
    // is past the last colour; a first pixel of 1 with a count of 8 needs a ninth pixel; and a
    // span of 8 at x = 316 ends at 324 in a row of 320.
    void (*spoil)(MadeFrame&);
  } cases[] = {
      {"palette base 241", [](MadeFrame& f) { f.h->spans[0].attrs = (f.h->spans[0].attrs & ~0xFFu) | 241; }},
      {"backdrop 256", [](MadeFrame& f) { f.h->rows[7].backdrop = 256; }},
      {"outside 256", [](MadeFrame& f) { f.h->rows[7].outside = 256; }},
      {"rows missing", [](MadeFrame& f) { f.h->rows_done -= 1; }},
      {"invalid", [](MadeFrame& f) { f.h->valid = 0; }},
      {"row width", [](MadeFrame& f) { f.h->rows[3].width = 100; }},
      {"active area", [](MadeFrame& f) { f.h->rows[3].active_start = 200; }},
      {"palette identity", [](MadeFrame& f) { f.h->rows[3].palette = 1024; }},
      {"span list past the total", [](MadeFrame& f) { f.h->rows[3].a_count = 100000; }},
      {"operators past the end", [](MadeFrame& f) { f.h->rows[3].op_first = 30720 - 39; }},
      {"span count 0", [](MadeFrame& f) { f.h->spans[1].shape &= ~0xFFu; }},
      {"span first + count", [](MadeFrame& f) { f.h->spans[1].shape |= 1u << 8; }},
      {"span past the row", [](MadeFrame& f) { f.h->spans[1].x = 316; }},
      {"pattern identity", [](MadeFrame& f) { f.h->spans[1].pattern = 65536; }},
      {"sprite list too long", [](MadeFrame& f) { f.h->rows[0].s_count = HD_LAYER_SPANS + 1; }},
  };
  for (const Case& c : cases) {
    // A fresh frame for each case keeps one fault from hiding another.
    MadeFrame f(320, 224);
    f.fill_plane(0, f.pattern(0x11112222), 0, 0);
    c.spoil(f);
    EXPECT_EQ(genesis_hd_gpu_render(gpu, f.h.get(), 2, nullptr), nullptr) << c.what;
  }
  EXPECT_EQ(genesis_hd_gpu_render(gpu, nullptr, 2, nullptr), nullptr);
  // This frame has the same serial as the declined ones, so it is drawn only if a declined frame
  // is not remembered as the last one shown.
  MadeFrame good(320, 224);
  good.fill_plane(0, good.pattern(0x11112222), 0, 0);
  EXPECT_EQ(genesis_hd_gpu_render(gpu, good.h.get(), 0, nullptr), nullptr) << "scale 0";
  EXPECT_EQ(genesis_hd_gpu_render(gpu, good.h.get(), 65, nullptr), nullptr) << "scale 65";
  std::string where;
  EXPECT_EQ(draw_and_compare(good.h.get(), 2, nullptr, &where), 0u) << where;
}

// A pixel whose sprite span is the twentieth starting within the eight
// pixels before it: the shader walks as far as the reference.
TEST_F(HdGpu, DeepSpriteStacksDrawAsTheReference) {
  MadeFrame f(320, 224);
  f.fill_plane(1, f.pattern(0x11111111), 32, 0);
  // The leftmost pixel of a pattern is its highest four bits. The owner's only solid pixel is thus
  // its last, and the other pattern's only solid pixel is its first, which matches the masks 0x80
  // and 0x01 below.
  const uint32_t owner = f.pattern(0x00000009), other = f.pattern(0x50000000);
  for (uint32_t r = 0; r < 224; ++r) {
    const uint32_t x = 40 + r % 100;
    // The owner starts first (sorted by x); twenty later spans own one
    // pixel each before x and are walked over before it.
    f.span(r, 2, x - 7, owner, 8, 0, 16, 0, 0x80);
    // k * 6 / 20 runs from 0 to 5, so these spans start at x - 6 up to x - 1 in rising order. For
    // row 0 x is 40: the owner starts at 33, the others at 34 to 39, and the walk back from pixel
    // 40 passes all twenty before it reaches the owner.
    for (uint32_t k = 0; k < 20; ++k) f.span(r, 2, x - 6 + k * 6 / 20, other, 1, 0, 48, 0, 0x01);
  }
  std::string where;
  EXPECT_EQ(draw_and_compare(f.h.get(), 2, nullptr, &where), 0u) << where;
}

TEST_F(HdGpu, AContextChangeFallsBackForGood) {
  MadeFrame f(320, 224);
  f.fill_plane(0, f.pattern(0x12121212), 0, 1);
  ASSERT_NE(genesis_hd_gpu_render(gpu, f.h.get(), 1, nullptr), nullptr);
  SDL_GLContext mine = SDL_GL_GetCurrentContext();
  // SDL makes a new context current as it creates it, so the next render finds a context other
  // than the one it was set up in.
  SDL_GLContext other = SDL_GL_CreateContext(s_window);
  ASSERT_NE(other, nullptr) << SDL_GetError();
  ASSERT_EQ(SDL_GL_GetCurrentContext(), other);
  f.h->serial = 2;
  testing::internal::CaptureStderr();
  EXPECT_EQ(genesis_hd_gpu_render(gpu, f.h.get(), 1, nullptr), nullptr);
  SDL_GL_MakeCurrent(s_window, mine);
  SDL_GL_DeleteContext(other);
  SDL_GL_MakeCurrent(s_window, mine);
  // The first context is current again here, so this refusal comes from the remembered fallback.
  // The single line expected below shows that the second refusal prints nothing.
  f.h->serial = 3;
  EXPECT_EQ(genesis_hd_gpu_render(gpu, f.h.get(), 1, nullptr), nullptr) << "for good";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[HD_GPU] context changed; native fallback\n");
}

TEST_F(HdGpu, AGlErrorFallsBackForGood) {
  MadeFrame f(320, 224);
  f.fill_plane(0, f.pattern(0x12121212), 0, 1);
  ASSERT_NE(genesis_hd_gpu_render(gpu, f.h.get(), 1, nullptr), nullptr);
  // GL keeps an error until someone asks for it, so this one waits for the renderer's own check,
  // where GL_INVALID_ENUM prints as 0x500.
  gpu->gl.Enable(0xFFFF);  // GL_INVALID_ENUM, seen by the next draw
  f.h->serial = 2;
  testing::internal::CaptureStderr();
  EXPECT_EQ(genesis_hd_gpu_render(gpu, f.h.get(), 1, nullptr), nullptr);
  f.h->serial = 3;
  EXPECT_EQ(genesis_hd_gpu_render(gpu, f.h.get(), 1, nullptr), nullptr) << "for good";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[HD_GPU] draw error=0x500; native fallback\n");
  // The renderer has read the error flag empty, so the failure is not passed on to whoever uses
  // the shared context next.
  EXPECT_EQ(gpu->gl.GetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(HdGpu, AFailedUploadSaysSoAndFallsBackForGood) {
  MadeFrame f(320, 224);
  f.fill_plane(0, f.pattern(0x12121212), 0, 1);
  // A bad entry in the pattern list is found during the upload and ends GPU drawing for good,
  // unlike a bad span, which costs just its own frame.
  f.h->pattern_list[0] = 70000;  // no such identity
  testing::internal::CaptureStderr();
  EXPECT_EQ(genesis_hd_gpu_render(gpu, f.h.get(), 1, nullptr), nullptr);
  // The frame is repaired before the second try, so the refusal can only come from the earlier
  // failure.
  f.h->pattern_list[0] = 0;
  f.h->serial = 2;
  EXPECT_EQ(genesis_hd_gpu_render(gpu, f.h.get(), 1, nullptr), nullptr) << "for good";
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[HD_GPU] upload failed; native fallback\n"), std::string::npos) << err;
}

TEST_F(HdGpu, ReadbackRefusesWhatItCannotFill) {
  std::vector<uint32_t> pixels(16);
  EXPECT_EQ(genesis_hd_gpu_readback(gpu, pixels.data(), 64), 0) << "no target yet";
  MadeFrame f(16, 1);
  // One row of 16 pixels takes 64 bytes, the smallest pitch that can hold it; 63 is one byte
  // short.
  ASSERT_NE(genesis_hd_gpu_render(gpu, f.h.get(), 1, nullptr), nullptr);
  EXPECT_EQ(genesis_hd_gpu_readback(gpu, nullptr, 64), 0);
  EXPECT_EQ(genesis_hd_gpu_readback(gpu, pixels.data(), 63), 0);
  EXPECT_EQ(genesis_hd_gpu_readback(gpu, pixels.data(), 0x80000000u), 0);
  EXPECT_EQ(genesis_hd_gpu_readback(gpu, pixels.data(), 64), 1);
  // The frame has no spans, so each pixel shows the backdrop, index 3 of palette 0.
  EXPECT_EQ(pixels[0], f.h->palettes[0][3]) << "the backdrop";
}

// VERIFY_AT counts drawn frames ("01" is 1, "1x" never); the capture comes
// only with a verification and decodes to the read-back picture.
TEST_F(HdGpu, VerificationLineAndCapture) {
  const std::string png = temp_path("capture.png");
  std::remove(png.c_str());
  MadeFrame f(320, 224);
  f.fill_plane(0, f.pattern(0x0123ABCD), 16, 0);
  ColorLut crt;
  color_lut_build(&crt, SCREEN_KIND_CRT, 0.0);
  {
    ScopedEnv capture("GENESIS_HD_CAPTURE", png.c_str());
    // This is the first drawn frame, so a reader that took the leading 1 of "1x" would verify it
    // and write the capture.
    ScopedEnv never("GENESIS_HD_VERIFY_AT", "1x");
    testing::internal::CaptureStderr();
    ASSERT_NE(genesis_hd_gpu_render(gpu, f.h.get(), 2, nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("[HD_VERIFY]"), std::string::npos);
    EXPECT_FALSE(std::ifstream(png).good()) << "no capture without a verification";
  }
  ScopedEnv capture("GENESIS_HD_CAPTURE", png.c_str());
  // SetUp created the renderer before these variables existed, so they are looked up when a frame
  // is drawn. The count goes on from the block above, which makes the next draw frame 2.
  ScopedEnv at("GENESIS_HD_VERIFY_AT", "02");
  f.h->serial = 2;
  testing::internal::CaptureStderr();
  ASSERT_NE(genesis_hd_gpu_render(gpu, f.h.get(), 2, &crt), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[HD_VERIFY] frame=2 serial=2 output=640x448 pixels=286720 mismatches=0 first=0,0 expected=00000000 "
            "actual=00000000\n");
  std::vector<uint32_t> picture(640 * 448);
  ASSERT_EQ(genesis_hd_gpu_readback(gpu, picture.data(), 640 * 4), 1);
  int w = 0, h = 0, n = 0;
  stbi_uc* rgb = stbi_load(png.c_str(), &w, &h, &n, 3);
  ASSERT_NE(rgb, nullptr) << stbi_failure_reason();
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 448);
  size_t differ = 0;
  // Each comparison adds 0 or 1. Alpha is masked off because the decoded file holds three bytes
  // per pixel.
  for (size_t i = 0; i < picture.size(); ++i)
    differ += ((uint32_t)rgb[3 * i] << 16 | (uint32_t)rgb[3 * i + 1] << 8 | rgb[3 * i + 2]) != (picture[i] & 0xFFFFFF);
  stbi_image_free(rgb);
  EXPECT_EQ(differ, 0u);
  std::remove(png.c_str());
}

// A wrong picture is counted: the GPU's palette copy changed behind its back.
TEST_F(HdGpu, VerificationCountsMismatches) {
  MadeFrame f(64, 8);
  // Each pixel of the frame is index 1, so one wrong colour makes all 64 * 8 = 512 pixels differ
  // and the first mismatch is at 0,0.
  f.fill_plane(0, f.pattern(0x11111111), 0, 0);
  ASSERT_NE(genesis_hd_gpu_render(gpu, f.h.get(), 1, nullptr), nullptr);
  ScopedEnv at("GENESIS_HD_VERIFY_AT", "2");
  f.h->serial = 2;
  f.h->palettes[0][1] ^= 0x00FF0000u;  // the reference sees it, the GPU keeps the old one...
  // An upload happens only where the header differs from the stored copy. Marking the copy as
  // known and giving it the new colour makes them agree, so the texture keeps the old one.
  gpu->palette_known[0] = 1;
  gpu->textures[HD_UNIT_PALETTES].copy[1] = f.h->palettes[0][1];  // ...as its copy claims it has it
  testing::internal::CaptureStderr();
  ASSERT_NE(genesis_hd_gpu_render(gpu, f.h.get(), 1, nullptr), nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  char expected[160];
  // The reference has the changed colour 0xFFFE0203 and the GPU still draws 0xFF010203; applying
  // the same XOR again gives back the old value.
  snprintf(expected, sizeof expected,
           "[HD_VERIFY] frame=2 serial=2 output=64x8 pixels=512 mismatches=512 first=0,0 expected=%08x actual=%08x\n",
           f.h->palettes[0][1], f.h->palettes[0][1] ^ 0x00FF0000u);
  EXPECT_EQ(err, expected);
}

TEST_F(HdGpu, TimingsFileAtDestroy) {
  const std::string csv = temp_path("timings.csv");
  std::remove(csv.c_str());
  ScopedEnv timings("GENESIS_HD_TIMINGS", csv.c_str());
  testing::internal::CaptureStderr();
  // The timings path has to be set before creation, as the sample buffer checked below is already
  // there afterwards. This is why the test makes its own renderer and leaves the fixture's alone.
  GenesisHdGpu* timed = genesis_hd_gpu_create(s_renderer, s_frame);
  testing::internal::GetCapturedStderr();
  ASSERT_NE(timed, nullptr);
  ASSERT_NE(timed->samples, nullptr);
  MadeFrame f(320, 224);
  f.fill_plane(0, f.pattern(0x12345678), 0, 0);
  for (uint64_t serial = 1; serial <= 20; ++serial) {
    f.h->serial = serial;
    ASSERT_NE(genesis_hd_gpu_render(timed, f.h.get(), 2, nullptr), nullptr);
    SDL_RenderPresent(s_renderer);  // as the runner does: GL gets on with the work
  }
  // The flag is read now because the renderer no longer exists once the file can be checked.
  const uint32_t stamps = timed->timestamps;
  testing::internal::CaptureStderr();
  genesis_hd_gpu_destroy(timed);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("[HD_GPU] frames=20 upload_bytes=", 0), 0u) << err;
  EXPECT_NE(err.find(" target=640x448 bytes=1146880\n"), std::string::npos) << err;
  std::ifstream in(csv);
  ASSERT_TRUE(in.good());
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "frame,scale,width,height,gpu_upload_ns,gpu_draw_ns,upload_bytes,cpu_prepare_ticks");
  int samples = 0;
  while (std::getline(in, line)) {
    unsigned long long frame, up, draw, bytes, ticks;
    unsigned scale, w, h;
    ASSERT_EQ(sscanf(line.c_str(), "%llu,%u,%u,%u,%llu,%llu,%llu,%llu", &frame, &scale, &w, &h, &up, &draw, &bytes,
                     &ticks),
              8)
        << line;
    EXPECT_EQ(scale, 2u);
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 448u);
    ++samples;
  }
  // Without GPU timestamps the file may hold nothing but its heading. With them the number of rows
  // is left open, since results arrive some time after their frames.
  if (stamps) {
    EXPECT_GT(samples, 0);
  }
  std::remove(csv.c_str());
}

// The host reads the GPU's times through genesis_hd_gpu_timing_sample: each
// sample comes with the scale its frame was drawn at, so times of frames
// drawn before a scale change are told apart, and only the last
// GENESIS_HD_TIMING_SETS are kept.
TEST_F(HdGpu, TimingSamplesCarryTheirScale) {
  if (!gpu->timestamps) GTEST_SKIP() << "no GPU timestamps";
  MadeFrame f(320, 224);
  f.fill_plane(0, f.pattern(0x12345678), 0, 0);
  uint64_t serial = 0;
  std::vector<uint32_t> scales;  // of every sample taken, in order
  HdGpuMetrics m;
  for (int scale : {2, 3}) {
    for (int i = 0; i < 12; ++i) {
      f.h->serial = ++serial;
      ASSERT_NE(genesis_hd_gpu_render(gpu, f.h.get(), scale, nullptr), nullptr);
      SDL_RenderPresent(s_renderer);
      genesis_hd_gpu_metrics(gpu, &m);
      // gpu_samples is a running total and scales.size() is how many were read so far, so this
      // loop takes just the new ones, or none if no result has arrived. Asking after each frame
      // picks them up before they are overwritten.
      for (uint64_t n = scales.size(); n < m.gpu_samples; ++n) {
        HdTimingSample sample{};
        ASSERT_EQ(genesis_hd_gpu_timing_sample(gpu, n, &sample), 1) << n;
        EXPECT_EQ(sample.width, sample.scale * 320u);
        // Results come in late, so a sample may belong to an earlier frame; it cannot belong to
        // one that has not been drawn.
        EXPECT_LE(sample.frame, serial);
        scales.push_back(sample.scale);
      }
    }
  }
  ASSERT_GT(scales.size(), 0u);
  // Samples come in drawing order: every scale-2 frame before any scale-3 one.
  EXPECT_TRUE(std::is_sorted(scales.begin(), scales.end()));
  EXPECT_EQ(scales.back(), 3u);
  HdTimingSample sample{};
  // Samples are numbered from 0, so the total itself is the first number without a sample.
  EXPECT_EQ(genesis_hd_gpu_timing_sample(gpu, m.gpu_samples, &sample), 0) << "not taken yet";
  // The oldest sample still kept is the total minus GENESIS_HD_TIMING_SETS, and the one before it
  // must be refused. The guard also keeps the unsigned subtraction from wrapping when fewer
  // samples exist.
  if (m.gpu_samples > GENESIS_HD_TIMING_SETS) {
    EXPECT_EQ(genesis_hd_gpu_timing_sample(gpu, m.gpu_samples - GENESIS_HD_TIMING_SETS - 1, &sample), 0)
        << "no longer kept";
  }
  EXPECT_EQ(genesis_hd_gpu_timing_sample(nullptr, 0, &sample), 0);
}

}  // namespace

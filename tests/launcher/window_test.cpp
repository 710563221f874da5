// The launcher's own OpenGL window on a real display (Xvfb with Mesa's
// software rasteriser): its size and metrics from the request and the
// switches, hidden for scripted runs, the log and timing lines, a failing
// creation, and GL textures read back from the driver and drawn into the
// window (the frame is written beside the test). Skipped without a display.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/core/launcher_platform.h"
#include "tests/launcher/platform_fixture.h"

namespace {

// Needs DISPLAY to be set and not empty, then tries SDL's video driver for real, since the
// variable may name a display that does not answer. SDL is shut down again on success, so the code
// under test starts from an uninitialised SDL.
bool have_display() {
  const char* d = getenv("DISPLAY");
  if (!d || !d[0]) return false;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  SDL_Quit();
  return true;
}

// gtest runs TearDown even when SetUp skips or an assertion ends the test early, so closing here
// has to cope with a platform that was not opened, or that the test has closed itself.
class OwnWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_display()) GTEST_SKIP() << "no display";
  }
  void TearDown() override {
    launcher_platform_close(&p_);
    // FailingCreationLogsAndAnswersFalse ends with this switch off. Restoring it keeps the tests
    // independent of their order, because RequestThatFits expects closing to shut SDL down.
    launcher_platform_set_quit_sdl(true);
    SDL_Quit();
  }
  // Zeroed so that TearDown can pass it to the close call even when no open took place.
  LauncherPlatform p_ = {};
};

TEST_F(OwnWindow, RequestThatFits) {
  ScopedEnv bounds("REZ_FORCE_USABLE_BOUNDS", "1920x1080");
  // A null value unsets the variable, so a scale in the developer's own environment cannot change
  // the expected sizes.
  ScopedEnv scale("REZ_FORCE_SCALE", nullptr);
  StderrCapture err;
  ASSERT_TRUE(launcher_platform_open(&p_, "Launcher test", 1100, 880));
  const std::string log = err.text();
  int w = 0, h = 0;
  SDL_GetWindowSize(p_.window, &w, &h);
  EXPECT_EQ(w, 1100);
  EXPECT_EQ(h, 880);
  EXPECT_EQ(p_.logical_width, 1100);
  EXPECT_EQ(p_.logical_height, 880);
  EXPECT_EQ(p_.drawable_width, 1100);
  EXPECT_EQ(p_.drawable_height, 880);
  EXPECT_EQ(p_.ui_scale, 1.0f);
  EXPECT_EQ(p_.window_ratio, 1.0f);
  EXPECT_FALSE(p_.attached);
  EXPECT_EQ(p_.renderer, nullptr);
  ASSERT_NE(p_.gl_context, nullptr);
  EXPECT_EQ(SDL_GL_GetCurrentContext(), p_.gl_context);
  EXPECT_STREQ(SDL_GetWindowTitle(p_.window), "Launcher test");
  const Uint32 flags = SDL_GetWindowFlags(p_.window);
  EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
  EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE);
  EXPECT_TRUE(flags & SDL_WINDOW_ALLOW_HIGHDPI);
  EXPECT_TRUE(flags & SDL_WINDOW_SHOWN);
  int profile = 0, major = 0, minor = 0;
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
  EXPECT_EQ(profile, int(SDL_GL_CONTEXT_PROFILE_CORE));
  // Folds the version into one number: 3 * 10 + 3 is 33 for OpenGL 3.3.
  EXPECT_EQ(major * 10 + minor, 33);

  // Asks the SDL library that is loaded, not the headers compiled against, so the expected line
  // follows whichever SDL is installed.
  SDL_version v;
  SDL_GetVersion(&v);
  const std::string runtime = "[launcher] SDL runtime " + std::to_string(v.major) + "." + std::to_string(v.minor) +
                              "." + std::to_string(v.patch) + " (" + SDL_GetRevision() + ")\n";
  EXPECT_NE(log.find(runtime), std::string::npos) << log;
  // Boot timing is on for this program (REZ_BOOT_TIMING in its environment).
  const size_t begin = log.find("ms  fui:platform_open:begin\n");
  // find() answers npos, the largest size_t, for a missing line, and a plain "less than" could
  // then pass by accident. Hence both marks are asserted to be present before the order begin, SDL
  // version, ready is compared.
  const size_t ready = log.find("ms  fui:platform_open:window+gl_ready\n");
  ASSERT_NE(begin, std::string::npos) << log;
  ASSERT_NE(ready, std::string::npos) << log;
  EXPECT_LT(begin, log.find(runtime));
  EXPECT_LT(log.find(runtime), ready);

  launcher_platform_present(&p_);
  launcher_platform_close(&p_);
  EXPECT_EQ(p_.window, nullptr);
  // With 0 as its argument SDL_WasInit returns the mask of initialised subsystems, so 0 here means
  // that nothing of SDL is left running.
  EXPECT_EQ(SDL_WasInit(0), 0u) << "SDL shut down with the window";
}

TEST_F(OwnWindow, SizedToTheUsableArea) {
  ScopedEnv scale("REZ_FORCE_SCALE", nullptr);
  // The second case gives up the requested proportions: 820 x 656 is still 5:4 like 1100 x 880,
  // while the final 1100 x 688 keeps the full width and loses height alone.
  struct Case {
    const char* bounds;
    int w, h;
  } cases[] = {
      {"1920x1080", 1100, 880},
      // The first pass makes 820 x 656; the second fits the requested
      // width within 1280 less the margin and clamps the height.
      {"1280x720", 1100, 688},
  };
  for (const Case& c : cases) {
    ScopedEnv bounds("REZ_FORCE_USABLE_BOUNDS", c.bounds);
    ASSERT_TRUE(launcher_platform_open(&p_, nullptr, 1100, 880)) << c.bounds;
    // Opened with a null title, the window falls back to this one.
    EXPECT_STREQ(SDL_GetWindowTitle(p_.window), "Launcher");
    int w = 0, h = 0;
    SDL_GetWindowSize(p_.window, &w, &h);
    EXPECT_EQ(w, c.w) << c.bounds;
    EXPECT_EQ(h, c.h) << c.bounds;
    EXPECT_EQ(p_.logical_width, c.w) << c.bounds;
    EXPECT_EQ(p_.logical_height, c.h) << c.bounds;
    // The next round opens into the same struct, so this window has to go first.
    launcher_platform_close(&p_);
  }
}

TEST_F(OwnWindow, ForcedScale) {
  // Large enough for the doubled window of 2200 x 1760, so the scale decides the size and the
  // usable area does not.
  ScopedEnv bounds("REZ_FORCE_USABLE_BOUNDS", "4096x4096");
  // "5" expects the same as "1": a value that is not accepted leaves the scale at 1.0 and is not
  // clamped to a larger one.
  struct Case {
    const char* scale;
    int window_w, window_h;
    float ui_scale;
  } cases[] = {{"2", 2200, 1760, 2.0f}, {"5", 1100, 880, 1.0f}, {"1", 1100, 880, 1.0f}};
  for (const Case& c : cases) {
    ScopedEnv scale("REZ_FORCE_SCALE", c.scale);
    ASSERT_TRUE(launcher_platform_open(&p_, "scaled", 1100, 880)) << c.scale;
    int w = 0, h = 0;
    SDL_GetWindowSize(p_.window, &w, &h);
    EXPECT_EQ(w, c.window_w) << c.scale;
    EXPECT_EQ(h, c.window_h) << c.scale;
    EXPECT_EQ(p_.drawable_width, c.window_w) << c.scale;
    EXPECT_EQ(p_.ui_scale, c.ui_scale) << c.scale;
    // Layout units stay the same whatever the scale: 2200 / 2.0 and 1100 / 1.0 both give 1100.
    EXPECT_EQ(p_.logical_width, int(p_.drawable_width / c.ui_scale)) << c.scale;
    EXPECT_EQ(p_.logical_height, int(p_.drawable_height / c.ui_scale)) << c.scale;
    EXPECT_EQ(p_.logical_width, 1100) << c.scale;
    EXPECT_EQ(p_.window_ratio, c.ui_scale) << c.scale;
    launcher_platform_close(&p_);
  }
}

TEST_F(OwnWindow, HiddenOnlyForScriptedTestRuns) {
  ScopedEnv bounds("REZ_FORCE_USABLE_BOUNDS", "1920x1080");
  // Hiding takes both variables. The script must be non-empty, whereas the switch merely has to
  // exist: "" and "0" hide the window too, so unsetting it is the way to turn it off.
  struct Case {
    const char* script;
    const char* hidden_switch;
    bool hidden;
  } cases[] = {{"run.script", "", true},
               {"run.script", "0", true},
               {"run.script", nullptr, false},
               {"", "1", false},
               {nullptr, "1", false}};
  for (const Case& c : cases) {
    ScopedEnv script("REZ_SCRIPT", c.script);
    ScopedEnv hidden("REZ_TEST_HIDDEN", c.hidden_switch);
    ASSERT_TRUE(launcher_platform_open(&p_, "hidden?", 640, 480));
    const Uint32 flags = SDL_GetWindowFlags(p_.window);
    EXPECT_EQ((flags & SDL_WINDOW_HIDDEN) != 0, c.hidden)
        << (c.script ? c.script : "(unset)") << " / " << (c.hidden_switch ? c.hidden_switch : "(unset)");
    launcher_platform_close(&p_);
  }
}

// An OpenGL attribute no visual has (64 bits of red): the window cannot be
// made.
TEST_F(OwnWindow, FailingCreationLogsAndAnswersFalse) {
  // With the switch on, a failed open also shuts SDL down; with it off, SDL stays initialised for
  // the caller, which is why each round ends with its own SDL_Quit.
  for (bool quit : {true, false}) {
    // SDL refuses GL attributes until video is initialised, so this must come before the request
    // for 64 red bits.
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    ASSERT_EQ(SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 64), 0);
    launcher_platform_set_quit_sdl(quit);
    LauncherPlatform p;
    StderrCapture err;
    EXPECT_FALSE(launcher_platform_open(&p, "impossible", 640, 480)) << "quit " << quit;
    const std::string log = err.text();
    EXPECT_NE(log.find("[launcher] SDL_CreateWindow failed: "), std::string::npos) << log;
    EXPECT_EQ(p.window, nullptr);
    EXPECT_EQ(p.gl_context, nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO) != 0, !quit) << "quit " << quit;
    SDL_GL_ResetAttributes();
    SDL_Quit();
  }
}

// ---- GL textures ----------------------------------------------------------------

Rgba tex_pixels(GLuint name, int w, int h) {
  // w and h must be the texture's real size: glGetTexImage writes the whole of level 0, whatever
  // the buffer holds.
  Rgba px(size_t(w) * h * 4);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // Leaves no texture bound, so a caller that wants to query the texture afterwards has to bind it
  // again.
  glBindTexture(GL_TEXTURE_2D, 0);
  return px;
}

TEST_F(OwnWindow, GlTexturesUploadAndRefuse) {
  ScopedEnv bounds("REZ_FORCE_USABLE_BOUNDS", "1920x1080");
  ASSERT_TRUE(launcher_platform_open(&p_, "textures", 320, 200));
  // Without an SDL renderer the texture calls take the OpenGL path, so this comes before the first
  // load.
  launcher_texture_set_sdl_renderer(nullptr);
  // Red, green, blue and a half-transparent white. The exact comparison below also shows that
  // colours are not multiplied by alpha, which would turn the last pixel into 128, 128, 128, 128.
  const Rgba two = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
  LauncherTexture t;
  ASSERT_TRUE(launcher_texture_load(&t, write_png("gl_two.png", 2, 2, two).c_str()));
  EXPECT_EQ(t.width, 2);
  EXPECT_EQ(t.height, 2);
  EXPECT_EQ(t.renderer, nullptr);
  // Kept apart because freeing sets the handle to 0, and the deleted name is still needed for the
  // check afterwards.
  const GLuint name = GLuint(t.handle);
  ASSERT_TRUE(glIsTexture(name));
  EXPECT_EQ(tex_pixels(name, 2, 2), two);
  glBindTexture(GL_TEXTURE_2D, name);
  const GLenum params[][2] = {{GL_TEXTURE_MIN_FILTER, GL_LINEAR},
                              {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                              {GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE},
                              {GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}};
  for (const auto& pr : params) {
    GLint v = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, pr[0], &v);
    EXPECT_EQ(GLenum(v), pr[1]) << pr[0];
  }
  // Starts at -1 so that a query that wrote nothing could not pass for "no texture bound".
  GLint bound = -1;
  glBindTexture(GL_TEXTURE_2D, 0);
  launcher_texture_free(&t);
  EXPECT_FALSE(glIsTexture(name)) << "deleted";
  EXPECT_EQ(t.handle, 0u);
  EXPECT_EQ(t.width, 2);

  // Loading leaves no texture bound.
  ASSERT_TRUE(launcher_texture_load(&t, fixture_path("gl_two.png").c_str()));
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 0);
  launcher_texture_free(&t);

  GLint max_side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
  // 4097 x 4097 is 16,785,409 pixels, 8,193 over the limit, so this is the smallest square that is
  // refused.
  struct Case {
    std::string path;
    const char* why;
  } refused[] = {{write_large_png("gl_big.png", 4097, 4097), "over 16,777,216 pixels"},
                 {fixture_path("missing.png"), "unreadable"}};
  for (const Case& c : refused) {
    EXPECT_FALSE(launcher_texture_load(&t, c.path.c_str())) << c.why;
    EXPECT_EQ(t.handle, 0u) << c.why;
    // Freeing left the old width of 2 in place, so a 0 here comes from the failed load resetting
    // it.
    EXPECT_EQ(t.width, 0) << c.why;
  }
  // Singles out the side limit: with a maximum of 16384 the picture has 16385 pixels, far below
  // the pixel limit. The condition keeps that true for any driver's maximum.
  if (max_side < 16777216) {
    Rgba row(size_t(max_side + 1) * 4, 200);
    const std::string wide = write_png("gl_wide.png", max_side + 1, 1, row);
    EXPECT_FALSE(launcher_texture_load(&t, wide.c_str())) << "a side above GL_MAX_TEXTURE_SIZE " << max_side;
    EXPECT_EQ(t.handle, 0u);
  }
}

// The colour key on the GL path: each case's texture read back from the
// driver, then all four drawn in bands over magenta and read from the frame.
const char* const kVertex = R"(#version 330 core
uniform vec4 rect;
out vec2 uv;
void main() {
  vec2 t = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  uv = vec2(t.x, 1.0 - t.y);
  gl_Position = vec4(mix(rect.xy, rect.zw, t), 0.0, 1.0);
}
)";
const char* const kFragment = R"(#version 330 core
uniform sampler2D picture;
in vec2 uv;
out vec4 colour;
void main() { colour = texture(picture, uv); }
)";

// A compile error is recorded without stopping the test; the caller's assertion on the link status
// does that.
GLuint shader(GLenum kind, const char* text) {
  const GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  EXPECT_TRUE(ok);
  return s;
}

TEST_F(OwnWindow, GlColourKeyReadBackAndDrawn) {
  ScopedEnv bounds("REZ_FORCE_USABLE_BOUNDS", "1920x1080");
  ASSERT_TRUE(launcher_platform_open(&p_, "colour key", 500, 400));
  launcher_texture_set_sdl_renderer(nullptr);
  const int W = p_.drawable_width, H = p_.drawable_height;
  // The pixel positions sampled at the end are worked out for exactly 500 x 400.
  ASSERT_EQ(W, 500);
  ASSERT_EQ(H, 400);
  // Measured against the first cell, the second is equal, the third is 1 off in green, the fourth
  // 24 off in blue and the fifth 25 off in red. Tolerance 24 therefore clears the fourth and
  // spares the fifth.
  const Rgba cells = {100, 150, 200, 255, 100, 150, 200, 255, 100, 151,
                      200, 255, 100, 150, 176, 255, 125, 150, 200, 255};
  const std::string path = write_png("gl_keyed.png", 5, 1, cells);

  const GLuint program = glCreateProgram();
  glAttachShader(program, shader(GL_VERTEX_SHADER, kVertex));
  glAttachShader(program, shader(GL_FRAGMENT_SHADER, kFragment));
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  ASSERT_TRUE(linked);
  GLuint vao = 0;
  glGenVertexArrays(1, &vao);
  // The core profile refuses to draw without a bound vertex array, even an empty one. The shader
  // makes the corners from gl_VertexID: 0 to 3 give (0,0), (1,0), (0,1) and (1,1), a strip
  // covering the rectangle.
  glBindVertexArray(vao);
  glUseProgram(program);
  glViewport(0, 0, W, H);
  glClearColor(1, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // The shader passes alpha through, so blending is what lets the magenta show where the key made
  // a cell transparent.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  struct Case {
    const char* name;
    int tolerance;  // -2: launcher_texture_load
    bool cleared[5];
  } cases[] = {{"no key", -2, {false, false, false, false, false}},
               {"tolerance 0", 0, {true, true, false, false, false}},
               {"negative", -1, {true, true, false, false, false}},
               {"tolerance 24", 24, {true, true, true, true, false}}};
  for (int band = 0; band < 4; ++band) {
    const Case& c = cases[band];
    LauncherTexture t;
    ASSERT_TRUE(c.tolerance == -2 ? launcher_texture_load(&t, path.c_str())
                                  : launcher_texture_load_colorkey(&t, path.c_str(), c.tolerance));
    const Rgba got = tex_pixels(GLuint(t.handle), 5, 1);
    for (int cell = 0; cell < 5; ++cell) {
      EXPECT_EQ(got[cell * 4 + 3], c.cleared[cell] ? 0 : 255) << c.name << " cell " << cell;
      EXPECT_EQ(got[cell * 4], cells[cell * 4]) << "colours stay";
    }
    // Band `band` from the top: 100 pixels high, the picture inset by 25.
    const float top = 1.0f - band * 0.5f, bottom = top - 0.5f;
    glBindTexture(GL_TEXTURE_2D, GLuint(t.handle));
    // The frame is 2 units high for 400 pixels, so 0.125 is 25 pixels. Band 1 has top 0.5 and
    // bottom 0, and its picture covers rows 125 to 175 from the top.
    glUniform4f(glGetUniformLocation(program, "rect"), -0.9f, bottom + 0.125f, 0.9f, top - 0.125f);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    launcher_texture_free(&t);
  }
  Rgba px(size_t(W) * H * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Read before presenting, because the back buffer's contents are undefined after a swap. OpenGL
  // returns the bottom row first, so the copy below turns the rows over: row 0 comes from row 399.
  glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  Rgba flipped(px.size());
  for (int y = 0; y < H; ++y) memcpy(&flipped[size_t(y) * W * 4], &px[size_t(H - 1 - y) * W * 4], size_t(W) * 4);
  save_frame("colour_key_gl.png", W, H, flipped);
  launcher_platform_present(&p_);

  const uint8_t magenta[3] = {255, 0, 255};
  const int x0 = 25, cell_w = 90;  // 0.9 of the half-width each side: 450 pixels, 5 cells
  for (int band = 0; band < 4; ++band) {
    const int y = band * 100 + 50;
    for (int cell = 0; cell < 5; ++cell) {
      // The middle of the cell, 70 for the first. That pixel's centre lies 45.5 of 90 pixels in,
      // so linear filtering mixes in under one percent of the neighbour, which the tolerance of 2
      // absorbs.
      const int x = x0 + cell * cell_w + cell_w / 2;
      const uint8_t* q = &flipped[(size_t(y) * W + x) * 4];
      const uint8_t* want = cases[band].cleared[cell] ? magenta : &cells[cell * 4];
      for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(q[ch], want[ch], 2) << cases[band].name << " cell " << cell << " channel " << ch;
    }
    // Column 10 lies left of the picture, which starts at column 25.
    const uint8_t* edge = &flipped[(size_t(y) * W + 10) * 4];
    EXPECT_EQ(edge[0], 255);
    EXPECT_EQ(edge[1], 0) << "the background beside the picture";
  }
  // Done here while the context still exists; TearDown closes the window afterwards.
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(program);
}

}  // namespace

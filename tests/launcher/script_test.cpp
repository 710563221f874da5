// The REZ_SCRIPT player: the command list, the steps with and without a
// model, the position kept across runs, synthetic controller events, and the
// capture through a host's SDL renderer on the dummy driver.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_pickers.h"
#include "launcher/core/launcher_platform.h"
#include "tests/launcher/platform_fixture.h"
#include "tests/launcher/png_read.h"

// Plays semicolon-separated scripts through the launcher's script player and checks what they
// leave in the model, the SDL event queue, the log and a captured picture. A script is read by
// launcher_debug_init and then advanced a frame at a time by launcher_debug_step, or by
// launcher_debug_step_pending, which works without a model and returns true on quit. The player's
// position is kept in globals that survive launcher_debug_init, so the fixture clears them and
// tests that start over set them by hand. A model whose result_request is set stops the player, so
// a further run needs a fresh launcher_model_init.
extern int g_cmd_count;
// Counts the commands used up so far, so it is also the index of the next one; once a script is
// used up, the next step quits.
extern int g_cmd_index;
extern int g_wait_frames;

namespace {

LauncherModel s_model;

class Script : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
    launcher_model_init(&s_model, nullptr, nullptr, nullptr);
    g_cmd_index = 0;
    g_wait_frames = 0;
  }
  void TearDown() override { SDL_Quit(); }
  void init(const char* script) {
    ScopedEnv env("REZ_SCRIPT", script);
    launcher_debug_init();
  }
  // Steps with the model until it asks to quit; the frames it took.
  int run_to_quit(int limit = 200) {
    // Counts from 1 and tests after the step, so a quit on the first step gives 1; -1 means the
    // limit ran out.
    for (int frame = 1; frame <= limit; ++frame) {
      launcher_debug_step(nullptr, &s_model);
      if (s_model.result_request) return frame;
    }
    return -1;
  }
  int pending_events() {
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 64, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
};

TEST_F(Script, ParsesAndRuns) {
  testing::internal::CaptureStderr();
  // Empty pieces and leading blanks are dropped, which leaves three commands.
  init(";;view:settings;  wait:2;quit");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[dbg] script: 3 commands\n");
  ASSERT_TRUE(launcher_debug_active());
  launcher_debug_step(nullptr, &s_model);
  EXPECT_EQ(s_model.view, 1);
  EXPECT_EQ(run_to_quit(), 4) << "wait (1), two frames skipped, then quit";
  EXPECT_EQ(s_model.result_request, 2);
  const int index = g_cmd_index;
  launcher_debug_step(nullptr, &s_model);
  EXPECT_EQ(g_cmd_index, index) << "nothing once the result is set";
}

TEST_F(Script, EmptyOrBlankScriptIsInactive) {
  for (const char* s : {"", ";;; ;", "  "}) {
    init(s);
    EXPECT_FALSE(launcher_debug_active()) << s;
  }
  init(nullptr);
  EXPECT_FALSE(launcher_debug_active());
  launcher_debug_step(nullptr, &s_model);
  EXPECT_EQ(s_model.result_request, 0);
}

TEST_F(Script, Only64CommandsRun) {
  std::string script;
  // The number in a command is its index, so 63 at the end shows that the 64th ran and the 65th
  // did not; frame 65 finds the list used up and quits.
  for (int i = 0; i < 70; ++i) script += "mod-select:" + std::to_string(i) + ";";
  init(script.c_str());
  EXPECT_EQ(g_cmd_count, 64);
  EXPECT_EQ(run_to_quit(), 65);
  EXPECT_EQ(s_model.mod_selected_feature, 63);
}

TEST_F(Script, ModelCommandsWaitForAModel) {
  init("view:mods;wait:1;quit");
  // The view command needs a model, so three pending steps leave the index at 0.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(launcher_debug_step_pending(nullptr));
  EXPECT_EQ(g_cmd_index, 0);
  launcher_debug_step(nullptr, &s_model);
  EXPECT_EQ(s_model.view, 4);
  EXPECT_FALSE(launcher_debug_step_pending(nullptr)) << "wait runs without a model";
  EXPECT_FALSE(launcher_debug_step_pending(nullptr)) << "the frame skipped";
  EXPECT_TRUE(launcher_debug_step_pending(nullptr)) << "quit";
}

TEST_F(Script, ResumesAcrossRunsAndQuitsWhenUsedUp) {
  // Player numbers are clamped: 9 becomes 7 and -3 becomes 0.
  init("player:9;quit;player:-3");
  launcher_debug_step(nullptr, &s_model);
  EXPECT_EQ(s_model.current_player, 7);
  EXPECT_EQ(run_to_quit(), 1);
  // Clears the result_request left by the first run's quit; with it set, the steps below would do
  // nothing.
  launcher_model_init(&s_model, nullptr, nullptr, nullptr);
  init("player:9;quit;player:-3");
  EXPECT_EQ(g_cmd_index, 2) << "a second run goes on where the first ended";
  launcher_debug_step(nullptr, &s_model);
  EXPECT_EQ(s_model.current_player, 0);
  EXPECT_EQ(run_to_quit(), 1);
  launcher_model_init(&s_model, nullptr, nullptr, nullptr);
  init("player:9;quit;player:-3");
  EXPECT_EQ(run_to_quit(), 1) << "used up: quits at once";
}

TEST_F(Script, SyntheticControllerEvents) {
  // A valid button gives two events and a valid axis one; buttons 32 and -1, axis 6, a value
  // beyond 16 bits and a missing value give none.
  const struct {
    const char* command;
    int events;
  } cases[] = {
      {"padbutton:31", 2}, {"padbutton:32", 0}, {"padbutton:-1", 0}, {"padaxis:5,-32768", 1},
      {"padaxis:6,0", 0},  {"padaxis:0,40000", 0}, {"padaxis:1", 0},
  };
  for (const auto& c : cases) {
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // The index outlives init, and the 1 left by the case before would put a one-command script
    // past its end.
    g_cmd_index = 0;
    init(c.command);
    launcher_debug_step(nullptr, &s_model);
    EXPECT_EQ(g_cmd_index, 1) << c.command;
    ASSERT_EQ(pending_events(), c.events) << c.command;
    SDL_Event e;
    if (c.events && SDL_PollEvent(&e)) {
      EXPECT_EQ(e.type == SDL_CONTROLLERBUTTONDOWN ? e.cbutton.which : e.caxis.which, 42) << c.command;
    }
  }
}

// The scripted pad goes with the run however the run ends (here the player
// closes the launcher while the script still waits), and the next run's pad
// command attaches it again.
TEST_F(Script, TheScriptedPadGoesWhenTheRunEnds) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  // The count is taken first because the machine may have controllers of its own.
  const int before = SDL_NumJoysticks();
  init("padbutton:0;wait:500;quit;padbutton:1;quit");
  // Index 2 means wait:500 has been taken too, so the run is closed in the middle of the wait.
  for (int step = 0; step < 70 && g_cmd_index < 2; ++step) launcher_debug_step(nullptr, &s_model);
  ASSERT_EQ(g_cmd_index, 2) << "the press ran";
  EXPECT_EQ(SDL_NumJoysticks(), before + 1) << "attached for the press";
  s_model.result_request = 2;  // closed
  launcher_debug_run_ended();
  EXPECT_EQ(SDL_NumJoysticks(), before) << "detached with the run";

  launcher_model_init(&s_model, nullptr, nullptr, nullptr);
  // The first run ended with most of its 500 frames left, which would hold up the second.
  g_wait_frames = 0;
  // Steps over the quit at index 2, so the next command is padbutton:1.
  g_cmd_index = 3;
  init("padbutton:0;wait:500;quit;padbutton:1;quit");
  for (int step = 0; step < 70 && g_cmd_index < 4; ++step) launcher_debug_step(nullptr, &s_model);
  ASSERT_EQ(g_cmd_index, 4);
  EXPECT_EQ(SDL_NumJoysticks(), before + 1) << "attached again";
  EXPECT_EQ(run_to_quit(), 1);
  EXPECT_EQ(SDL_NumJoysticks(), before) << "and gone at the script's end";
  // Ending the run after quit has already detached the pad must change nothing.
  launcher_debug_run_ended();
  EXPECT_EQ(SDL_NumJoysticks(), before);
}

TEST_F(Script, KeysTextAndUnknowns) {
  // The key map comes with the video subsystem.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
  // Starting video can queue events of its own, which would upset the count of three below.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  testing::internal::CaptureStderr();
  init("key:escape;key:nosuchkey;text:0123456789012345678901234567890123456789;bogus:1");
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(launcher_debug_step_pending(nullptr));
  launcher_debug_step(nullptr, &s_model);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[dbg] unknown key: nosuchkey\n"), std::string::npos);
  EXPECT_NE(log.find("[dbg] unknown command: bogus:1\n"), std::string::npos);
  SDL_PumpEvents();
  SDL_Event e[8];
  const int n = SDL_PeepEvents(e, 8, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(e[0].type, SDL_KEYDOWN);
  EXPECT_EQ(e[0].key.keysym.sym, SDLK_ESCAPE);
  EXPECT_EQ(e[0].key.keysym.scancode, SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(e[1].type, SDL_KEYUP);
  EXPECT_EQ(e[2].type, SDL_TEXTINPUT);
  // SDL's text event holds 32 bytes with the terminator, so 40 characters are cut to 31.
  EXPECT_EQ(std::string(e[2].text.text), "0123456789012345678901234567890");
}

// "*N" repeats a key or a pad button: a key every third frame, a pad button
// every fourth, and the next command (here quit) where the next press would
// be.
TEST_F(Script, RepeatedPresses) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
  // Three key presses fall on frames 1, 4 and 7 and quit on 10; two pad presses on 1 and 5 put it
  // on 9. A count of 0, or one that is not a number, gives a single press with quit on the very
  // next frame.
  const struct {
    const char* script;
    Uint32 type;
    std::vector<int> frames;  // of the presses, from 1
    int quit;                 // the frame that quits
  } cases[] = {
      {"key:Down*3;quit", SDL_KEYDOWN, {1, 4, 7}, 10},
      {"padbutton:12*2;quit", SDL_CONTROLLERBUTTONDOWN, {1, 5}, 9},
      {"key:Down*0;quit", SDL_KEYDOWN, {1}, 2},
      {"key:Down*x;quit", SDL_KEYDOWN, {1}, 2},
  };
  for (const auto& c : cases) {
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    launcher_model_init(&s_model, nullptr, nullptr, nullptr);
    g_cmd_index = 0;
    init(c.script);
    std::vector<int> frames;
    int frame = 0;
    while (frame < 20 && !s_model.result_request) {
      launcher_debug_step(nullptr, &s_model);
      ++frame;
      // The queue is drained after each step, so a press is booked to the frame that made it.
      SDL_PumpEvents();
      SDL_Event e;
      while (SDL_PollEvent(&e))
        if (e.type == c.type) frames.push_back(frame);
    }
    EXPECT_EQ(frames, c.frames) << c.script;
    EXPECT_EQ(frame, c.quit) << c.script;
    EXPECT_EQ(s_model.result_request, 2) << c.script;
  }
}

TEST_F(Script, CapturesCommandsSetCaptureState) {
  init("capbtn:2;caphk:3;capassist:0,1");
  launcher_debug_step(nullptr, &s_model);
  EXPECT_TRUE(s_model.capture_active);
  EXPECT_EQ(s_model.capture_button, 2);
  launcher_debug_step(nullptr, &s_model);
  EXPECT_TRUE(s_model.hk_capture);
  EXPECT_EQ(s_model.hk_capture_index, 3);
  s_model.assist_count = 2;
  launcher_debug_step(nullptr, &s_model);
  EXPECT_TRUE(s_model.assist_capture);
  EXPECT_TRUE(s_model.capture_pad);
}

// A host's software renderer on the dummy driver: top half red, bottom blue.
TEST(ScriptShot, RendererReadBack) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
  SDL_Window* window = SDL_CreateWindow("host", 0, 0, 64, 48, 0);
  ASSERT_NE(window, nullptr);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  ASSERT_NE(renderer, nullptr);
  LauncherPlatform p = {};
  ASSERT_TRUE(launcher_platform_attach_sdl2(&p, window, renderer));
  SDL_SetRenderDrawColor(renderer, 255, 0, 0, 255);
  SDL_RenderClear(renderer);
  // Takes the rest of the height, so an odd one would leave no row uncovered; here rows 24 to 47
  // turn blue.
  SDL_Rect bottom = {0, p.drawable_height / 2, p.drawable_width, p.drawable_height - p.drawable_height / 2};
  SDL_SetRenderDrawColor(renderer, 0, 0, 255, 255);
  SDL_RenderFillRect(renderer, &bottom);
  const std::string out = std::string(VASK_PLATFORM_FRAMES_DIR) + "/renderer_shot.png";
  // This test runs outside the Script fixture, so it clears the position that earlier tests may
  // have left.
  g_cmd_index = 0;
  g_wait_frames = 0;
  {
    ScopedEnv env("REZ_SCRIPT", ("shot:" + out + ";shot:/nonexistent-dir/x.png").c_str());
    launcher_debug_init();
  }
  testing::internal::CaptureStderr();
  // Shots run without a model, and neither asks to quit; the one that fails is logged and the
  // script goes on.
  EXPECT_FALSE(launcher_debug_step_pending(&p));
  EXPECT_FALSE(launcher_debug_step_pending(&p));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[dbg] shot -> " + out + " (64x48)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[dbg] shot FAILED -> /nonexistent-dir/x.png\n"), std::string::npos) << log;
  int w = 0, h = 0;
  std::vector<uint8_t> rgba = read_png_rgba(out, &w, &h);
  ASSERT_EQ(w, 64);
  ASSERT_EQ(h, 48);
  EXPECT_EQ(rgba[0], 255);
  EXPECT_EQ(rgba[2], 0);
  // Byte offset of the last row's first pixel: 47 * 64 * 4 = 12032.
  const size_t last = (size_t(h - 1) * w) * 4;
  EXPECT_EQ(rgba[last], 0);
  EXPECT_EQ(rgba[last + 2], 255);
  launcher_platform_close(&p);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
}

}  // namespace

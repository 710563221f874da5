// The run loop in process on SDL's dummy video driver, drawing through an
// attached SDL software renderer: the smoke run and its presents, the
// context handed back, every picture released (a counting texture layer
// wrapped around the real one at link time), closes during a model job,
// the event routing table, pad navigation over a virtual joystick, the
// display fix and the pad picture's colour key.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imgui.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_platform.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/screens/card_manager_ui.h"
#include "launcher/screens/fui_controller_view.h"
#include "launcher/screens/fui_mod_options.h"
#include "launcher/screens/launcher_backend.h"
#include "launcher/screens/launcher_backend_internal.h"
#include "launcher/screens/launcher_backend_state.h"
#include "tests/host/virtual_pad.h"
#include "tests/launcher/backend_counting.h"
#include "tests/launcher/platform_fixture.h"
#include "tests/support/sdl_events.h"

namespace {

// A host window with SDL's software renderer on the dummy driver, the
// launcher attached to it, and a Genesis model.
class BackendRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL chooses its video driver inside SDL_Init, so the hint has to be set before it. Set
    // later, it would leave these tests depending on a real display.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("host", 0, 0, 640, 400, 0);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    // The target texture flag is there for alpha_at, which draws a picture into a texture of its
    // own and reads a pixel back.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    ASSERT_NE(renderer_, nullptr) << SDL_GetError();
    model_ = std::make_unique<LauncherModel>();
    integration_ = FerroxLauncherCIntegration{};
    integration_.title = "Backend Test";
    integration_.system_name = "SEGA GENESIS";
    launcher_theme_by_name(&theme_, "vask");
    // The counters and the callback are globals shared by the whole test program, so each test
    // starts them afresh. Tests that call run() several times and check the presents per run set
    // g_presents back themselves.
    g_presents = 0;
    g_on_present = nullptr;
    g_live_textures = g_loaded_textures = 0;
  }
  // Runs even when an ASSERT in SetUp has failed, hence the null checks. The present callback goes
  // first because the tests' lambdas refer to locals that no longer exist here. Auto Map's index
  // and the option capture are launcher globals that would carry over into the next test. The
  // renderer is destroyed before its window, and both before SDL_Quit.
  void TearDown() override {
    g_on_present = nullptr;
    s_automap_i = -1;
    s_mod_binding_capture = ModBindingCapture{};
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }
  // A fresh model and attached platform, then one run.
  int run(bool in_game = false, const std::function<void(LauncherModel*)>& before = nullptr) {
    // Set before the model is initialised, since launcher_model_init is what receives the
    // integration.
    integration_.in_game = in_game;
    launcher_model_init(model_.get(), nullptr, &integration_, nullptr);
    // The hook runs after the initialisation, which would otherwise overwrite its changes, and
    // before the first frame. Events it pushes wait in SDL's queue for the loop's first poll.
    if (before) before(model_.get());
    // A fresh platform keeps a close requested in one run from ending the next one at once.
    platform_ = LauncherPlatform{};
    EXPECT_TRUE(launcher_platform_attach_sdl2(&platform_, window_, renderer_));
    const int result = launcher_backend_run(&platform_, model_.get(), &theme_);
    // Closes only what the attach set up: the window and renderer stay the fixture's, and tests
    // that call run() again attach the same two.
    launcher_platform_close(&platform_);
    return result;
  }
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<LauncherModel> model_;
  FerroxLauncherCIntegration integration_{};
  // A member rather than a local of run(), so that a present callback can look at the platform
  // while the loop is running.
  LauncherPlatform platform_{};
  LauncherTheme theme_{};
};

TEST_F(BackendRunTest, SmokeRunDrawsExactlyItsFramesAndEndsAsAClose) {
  ScopedEnv smoke("REZ_SMOKE_FRAMES", "3");
  struct Case {
    bool in_game;
    int result;
  };
  // The same three frames end as 2 outside a game and as 1 in a game. The later tests rely on
  // these two results for a close.
  for (const Case c : {Case{false, 2}, Case{true, 1}}) {
    g_presents = 0;
    EXPECT_EQ(run(c.in_game), c.result) << "in game " << c.in_game;
    EXPECT_EQ(g_presents, 3) << "in game " << c.in_game;
  }
  // The boot marks of a run, in order (REZ_BOOT_TIMING is set for this program).
  StderrCapture err;
  EXPECT_EQ(run(), 2);
  const std::string log = err.text();
  // Each search starts where the previous mark was found, so a mark that is logged too early
  // counts as missing. A missing mark leaves the offset alone, and the remaining marks are still
  // checked. The two leading spaces and the line end keep a mark from matching inside a longer
  // one.
  size_t at = 0;
  for (const char* mark : {"fui:backend_run:begin", "fui:imgui_gl_ready", "fui:textures_loaded", "fui:fonts_built",
                           "fui:first_swap", "fui:action_requested", "fui:input_closed", "fui:backend_closed"}) {
    const size_t found = log.find(std::string("  ") + mark + "\n", at);
    EXPECT_NE(found, std::string::npos) << mark << " after offset " << at << "\n" << log;
    if (found != std::string::npos) at = found;
  }
  EXPECT_STREQ(launcher_backend_name(), "Dear ImGui");
  // Not zero because the runs above have registered the event type.
  EXPECT_NE(launcher_backend_close_event(), 0u);
}

TEST_F(BackendRunTest, PreviousContextIsCurrentAgainAndNoTextureIsLeft) {
  ScopedEnv smoke("REZ_SMOKE_FRAMES", "2");
  // Plays a host that has its own Dear ImGui context current when it opens the launcher. The run
  // must put this very context back, not merely leave some context current.
  ImGuiContext* mine = ImGui::CreateContext();
  ImGui::SetCurrentContext(mine);
  int live_during = -1;
  // Overwritten at each present, so after the run it holds the count from the last frame.
  // Comparing it with g_loaded_textures shows that no picture was released before that frame, and
  // the zero in g_live_textures that all of them were released after it.
  g_on_present = [&](int) { live_during = g_live_textures; };
  // The host's box art and brand pictures, so that the run has pictures to release.
  const std::string boxart = write_png("boxart.png", 4, 4, Rgba(64, 200));
  const std::string brand = write_tga("brand.tga", 4, 4, Rgba(64, 90));
  EXPECT_EQ(run(false,
                [&](LauncherModel* m) {
                  // The model is given bare pointers into the two strings, which therefore have to
                  // live until run() has returned.
                  m->boxart_path = boxart.c_str();
                  m->brand_path = brand.c_str();
                }),
            2);
  EXPECT_EQ(ImGui::GetCurrentContext(), mine);
  // At least the box art and the brand picture. Without this check, the comparison of live and
  // loaded textures would also hold for a run that loaded nothing.
  EXPECT_GE(g_loaded_textures, 2);
  ImGui::DestroyContext(mine);
  EXPECT_EQ(g_live_textures, 0);
  EXPECT_EQ(live_during, g_loaded_textures);
  // The handles are globals as well. One left set after its texture is gone would look like a
  // loaded picture to the next run.
  EXPECT_FALSE(g_pad.handle || g_boxart.handle || g_verdict_ok.handle || g_memcard.handle);
}

// The first frame shows the ring on PLAY; once mouse use has hidden it, only
// the switch brings it back.
TEST_F(BackendRunTest, NavigationCursorStaysShownOnlyWithTheSwitch) {
  ScopedEnv smoke("REZ_SMOKE_FRAMES", "4");
  struct Case {
    const char* value;
    bool shown;
  };
  // A null value stands for the variable not being set, which has to behave like "0".
  for (const Case c : {Case{"1x", true}, Case{"1", true}, Case{"0", false}, Case{nullptr, false}}) {
    ScopedEnv nav("REZ_NAV_ALWAYS", c.value);
    // Both flags start at the value that fails, so a run whose callback never reaches the frame in
    // question cannot pass.
    bool first = false, shown = !c.shown;
    int frame = 0;
    // The callback comes before the real present, when the frame's interface is already built.
    // Frame 1 is recorded and then hidden, frame 2 is hidden again, and frames 3 and 4 record
    // whether the loop has brought the ring back. The value of frame 4 is the one compared.
    g_on_present = [&](int) {
      if (++frame == 1) first = fui_imgui_nav_cursor_shown();
      if (frame <= 2) {  // the focus has settled on PLAY by the second frame
        fui_imgui_hide_nav_cursor();
      } else {
        shown = fui_imgui_nav_cursor_shown();
      }
    };
    EXPECT_EQ(run(), 2);
    EXPECT_TRUE(first) << (c.value ? c.value : "unset");
    EXPECT_EQ(shown, c.shown) << (c.value ? c.value : "unset");
  }
}

TEST_F(BackendRunTest, CloseDuringAModelJobWaitsForTheJob) {
  struct Case {
    bool in_game;
    int result;
  };
  for (const Case c : {Case{false, 2}, Case{true, 1}}) {
    g_presents = 0;
    // The quit pushed in present 2 is polled in frame 3, but the job holds the close back through
    // frames 3 to 6. Clearing job_running in present 6 lets the loop end without a seventh frame.
    // The counter has to restart for each case, as the callback goes by the present's number.
    g_on_present = [&](int n) {
      if (n == 2) {
        SDL_Event quit = sdl_events::plain(SDL_QUIT);
        SDL_PushEvent(&quit);
      }
      if (n == 6) model_->job_running = 0;  // the job ends
    };
    // The job is marked as running through the hook because the model's initialisation comes first
    // in run().
    EXPECT_EQ(run(c.in_game, [](LauncherModel* m) { m->job_running = 1; }), c.result) << "in game " << c.in_game;
    EXPECT_EQ(g_presents, 6) << "the loop ends right after the job";
  }
}

TEST_F(BackendRunTest, ModelJobWithoutAScriptLeavesTheLauncherOpen) {
  // Only a script that has ended may close the launcher during a job.
  ScopedEnv script("REZ_SCRIPT", nullptr);
  // The job ends in present 3 and nothing may follow from that. The quit pushed in present 6 is
  // polled in frame 7, which is still drawn, so the count is 7. A launcher that closed with its
  // job would stop at 3.
  g_on_present = [&](int n) {
    if (n == 3) model_->job_running = 0;
    if (n == 6) {
      SDL_Event quit = sdl_events::plain(SDL_QUIT);
      SDL_PushEvent(&quit);
    }
  };
  EXPECT_EQ(run(false, [](LauncherModel* m) { m->job_running = 1; }), 2);
  EXPECT_EQ(g_presents, 7);
}

TEST_F(BackendRunTest, CloseWithAnUnsavedCardWaitsForTheCardManager) {
  // The card manager keeps its state in its namespace, not in the model. It is shut down first so
  // that an earlier test's cards or questions play no part.
  card_manager_ui::shutdown();
  g_on_present = [&](int n) {
    if (n == 1) {
      // Slots count from zero: index 1 is the card that the question calls card 2, and guard.slot
      // is checked against the same index below. The quit goes into the queue in the same present,
      // so the next frame meets both.
      card_manager_ui::cards[1].dirty = true;
      SDL_Event quit = sdl_events::plain(SDL_QUIT);
      SDL_PushEvent(&quit);
    }
    if (n == 2) {
      // The close was held back for the question about card 2.
      EXPECT_EQ(platform_.close_requested, 0);
      EXPECT_TRUE(card_manager_ui::open);
      EXPECT_EQ(card_manager_ui::guard.kind, 4);
      EXPECT_EQ(card_manager_ui::guard.slot, 1);
    }
    if (n == 4) {  // the draft was saved
      // The card is marked clean before the guard goes on, the state a save would leave behind.
      // The loop then ends with this present, and the count stays at 4.
      card_manager_ui::cards[1].dirty = false;
      card_manager_ui::continue_guard();
    }
  };
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(g_presents, 4) << "the launcher closes after the present that settled the question";
  EXPECT_FALSE(card_manager_ui::exit_ready) << "shut down at the end of the run";
}

TEST_F(BackendRunTest, LoopEndingWhileTheModelJobRunsGivesNothing) {
  // A finished preparation job that closes ends the loop while the model's
  // job still runs.
  g_on_present = [&](int n) {
    // s_launch_commit is set only while a run is under way, and is null again at its end, as the
    // last check shows. The test reaches the run's preparation through it.
    if (n != 2 || !s_launch_commit) return;
    // Active together with done is a job that has finished but has not been collected yet. With
    // close_when_finished set as well, the loop ends after this second present.
    s_launch_commit->job.active = 1;
    s_launch_commit->job.done = 1;
    s_launch_commit->close_when_finished = 1;
  };
  // Nothing clears job_running in this test, so the model's job outlasts the loop. The result is
  // then 0 instead of the 2 that an ordinary close gives outside a game.
  EXPECT_EQ(run(false, [](LauncherModel* m) { m->job_running = 1; }), 0);
  EXPECT_EQ(g_presents, 2);
  EXPECT_EQ(s_launch_commit, nullptr);
}

TEST_F(BackendRunTest, RegisteredCloseEventEndsTheRun) {
  // The type is 0 until a first run has registered it. When this test is the first to run in the
  // process, a plain SDL_QUIT takes its place; otherwise the registered type is already used here.
  EXPECT_EQ(run(false, [](LauncherModel*) {
              SDL_Event e = sdl_events::plain(launcher_backend_close_event() ? launcher_backend_close_event()
                                                                              : Uint32(SDL_QUIT));
              SDL_PushEvent(&e);
            }),
            2);
  // The type is registered at the first run and pushed before the second.
  g_presents = 0;
  // By now the type is registered, so the event is pushed without a substitute. It lies in the
  // queue before the loop starts, is polled in the first frame, and that frame is still presented:
  // one present.
  EXPECT_EQ(run(false, [](LauncherModel*) {
              SDL_Event e = sdl_events::plain(launcher_backend_close_event());
              SDL_PushEvent(&e);
            }),
            2);
  EXPECT_EQ(g_presents, 1);
}

// ---- events -------------------------------------------------------------------------

class BackendEventTest : public ::testing::Test {
 protected:
  // These tests hand events straight to backend_route_event and need neither a window nor a
  // running loop. A test that wants SDL or a Dear ImGui context sets it up and takes it down
  // itself.
  void SetUp() override {
    model_ = std::make_unique<LauncherModel>();
    launcher_model_init(model_.get(), nullptr, nullptr, nullptr);
    platform_ = LauncherPlatform{};
    platform_.window_ratio = 1.0f;
    // run_ points at the fixture's own platform, model and preparation, so a test changes what the
    // router sees by writing to those members. 0x9000 lies in SDL's range for user events and
    // stands in as the registered close event; nothing is registered with SDL.
    run_ = BackendRun{&platform_, model_.get(), nullptr, &prep_, 0x9000};
    s_mod_binding_capture = ModBindingCapture{};
    s_pad_nav_armed = false;
    s_automap_i = -1;
  }
  // The capture, the armed navigation, the Auto Map index and the keys a capture has taken are
  // kept outside the fixture. A key still counted as held would swallow its repeats in the next
  // test.
  void TearDown() override {
    s_mod_binding_capture = ModBindingCapture{};
    s_pad_nav_armed = false;
    s_automap_i = -1;
    backend_forget_taken_inputs();
  }
  std::unique_ptr<LauncherModel> model_;
  LauncherPlatform platform_{};
  LauncherModPreparation prep_;
  BackendRun run_{};
};

TEST_F(BackendEventTest, MousePositionsComeToLogicalUnits) {
  struct Case {
    float ratio;
    int x, y, xrel, yrel;
    int want_x, want_y, want_xrel, want_yrel;
  };
  // Positions and movements are divided by the window ratio and cut towards zero: at ratio 2, x
  // 101 becomes 50 and the movement -3 becomes -1, where rounding down would give -2. At 1.5, y
  // 151 becomes 100.
  const Case cases[] = {
      {2.0f, 101, 40, -3, 5, 50, 20, -1, 2},
      {1.0f, 101, 40, -3, 5, 101, 40, -3, 5},
      {1.5f, 300, 151, 0, 0, 200, 100, 0, 0},
  };
  for (const Case& c : cases) {
    platform_.window_ratio = c.ratio;
    SDL_Event motion = sdl_events::plain(SDL_MOUSEMOTION);
    motion.motion.x = c.x, motion.motion.y = c.y, motion.motion.xrel = c.xrel, motion.motion.yrel = c.yrel;
    // The event is rewritten in place before it goes on to Dear ImGui, so the same variable is
    // checked afterwards.
    EXPECT_EQ(backend_route_event(run_, &motion), BACKEND_EVENT_IMGUI);
    EXPECT_EQ(motion.motion.x, c.want_x) << c.ratio;
    EXPECT_EQ(motion.motion.y, c.want_y) << c.ratio;
    EXPECT_EQ(motion.motion.xrel, c.want_xrel) << c.ratio;
    EXPECT_EQ(motion.motion.yrel, c.want_yrel) << c.ratio;
    // Button events carry a position of their own. It must be converted like the motion's, or a
    // click would land away from the pointer.
    for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
      SDL_Event button = sdl_events::button(type, SDL_BUTTON_LEFT, c.x, c.y);
      backend_route_event(run_, &button);
      EXPECT_EQ(button.button.x, c.want_x) << c.ratio;
      EXPECT_EQ(button.button.y, c.want_y) << c.ratio;
    }
  }
}

TEST_F(BackendEventTest, QuitAndTheRegisteredCloseRequestClose) {
  struct Case {
    Uint32 type;
    bool prep_job;
    bool close_requested;
    bool close_when_finished;
  };
  // While a preparation job is active, a close is only noted in close_when_finished and the
  // platform's flag stays clear. 0x9001, one above the registered type, shows that other user
  // events do not close. In every row the event still goes on to Dear ImGui.
  const Case cases[] = {
      {SDL_QUIT, false, true, false},
      {0x9000, false, true, false},
      {SDL_QUIT, true, false, true},
      {0x9000, true, false, true},
      {0x9001, false, false, false},
      {SDL_KEYDOWN, false, false, false},
  };
  for (const Case& c : cases) {
    platform_.close_requested = 0;
    prep_.close_when_finished = 0;
    prep_.job.active = c.prep_job;
    SDL_Event e = sdl_events::plain(c.type);
    EXPECT_EQ(backend_route_event(run_, &e), BACKEND_EVENT_IMGUI) << std::hex << c.type;
    EXPECT_EQ(platform_.close_requested != 0, c.close_requested) << std::hex << c.type << " job " << c.prep_job;
    EXPECT_EQ(prep_.close_when_finished != 0, c.close_when_finished) << std::hex << c.type << " job " << c.prep_job;
  }
}

TEST_F(BackendEventTest, ModOptionCaptureTakesItsInputs) {
  struct Case {
    const char* name;
    SDL_Event event;
    bool allow_wheel;
    BackendEventRoute route;
    uint32_t owner;     // afterwards
    const char* value;  // afterwards
  };
  using sdl_events::button;
  using sdl_events::key;
  using sdl_events::wheel;
  const SDL_Event motion = sdl_events::plain(SDL_MOUSEMOTION);
  // Taking an input and storing it are separate things. Scancode 600, button 6 and a wheel that is
  // not allowed are swallowed, yet leave the value "old". Only Escape sets the owner to 0 and
  // empties the value; after a stored input the owner stays 7, as ending the capture is left to
  // the widget. A flipped wheel reverses the sign, so +1 gives "wheel:down".
  const Case cases[] = {
      {"escape", key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0), false, BACKEND_EVENT_OPTION_CAPTURE, 0, ""},
      {"scancode 4", key(SDLK_a, SDL_Scancode(4), 0), false, BACKEND_EVENT_OPTION_CAPTURE, 7, "key:4"},
      {"scancode 600", key(SDLK_UNKNOWN, SDL_Scancode(600), 0), false, BACKEND_EVENT_OPTION_CAPTURE, 7,
       "old"},
      {"button 1", button(SDL_MOUSEBUTTONDOWN, 1), false, BACKEND_EVENT_OPTION_CAPTURE, 7, "mouse:1"},
      {"button 6", button(SDL_MOUSEBUTTONDOWN, 6), false, BACKEND_EVENT_OPTION_CAPTURE, 7, "old"},
      {"wheel, flag clear", wheel(1, SDL_MOUSEWHEEL_NORMAL), false, BACKEND_EVENT_OPTION_CAPTURE, 7, "old"},
      {"wheel up", wheel(1, SDL_MOUSEWHEEL_NORMAL), true, BACKEND_EVENT_OPTION_CAPTURE, 7, "wheel:up"},
      {"wheel down", wheel(-2, SDL_MOUSEWHEEL_NORMAL), true, BACKEND_EVENT_OPTION_CAPTURE, 7, "wheel:down"},
      {"flipped wheel", wheel(1, SDL_MOUSEWHEEL_FLIPPED), true, BACKEND_EVENT_OPTION_CAPTURE, 7, "wheel:down"},
      {"no vertical turn", wheel(0, SDL_MOUSEWHEEL_NORMAL), true, BACKEND_EVENT_OPTION_CAPTURE, 7, "old"},
      // Releases press nothing; Dear ImGui hears them (the Return that
      // started the capture is let go for it).
      {"key release", key(SDLK_a, SDL_Scancode(4), 0, SDL_KEYUP), false, BACKEND_EVENT_IMGUI, 7, "old"},
      {"button release", button(SDL_MOUSEBUTTONUP, 1), false, BACKEND_EVENT_IMGUI, 7, "old"},
      {"key repeat", key(SDLK_a, SDL_Scancode(4), 1), false, BACKEND_EVENT_IMGUI, 7, "old"},
      {"motion", motion, false, BACKEND_EVENT_IMGUI, 7, "old"},
  };
  for (const Case& c : cases) {
    // Each row starts with no key counted as held, since a key taken by an earlier row would turn
    // a later repeat into BACKEND_EVENT_CAPTURED.
    backend_forget_taken_inputs();
    s_mod_binding_capture = ModBindingCapture{};
    // Any owner other than 0 means that a capture is running; 7 has no meaning beyond that.
    s_mod_binding_capture.owner = 7;
    s_mod_binding_capture.allow_wheel = c.allow_wheel;
    std::strcpy(s_mod_binding_capture.value, "old");
    SDL_Event e = c.event;
    EXPECT_EQ(backend_route_event(run_, &e), c.route) << c.name;
    EXPECT_EQ(s_mod_binding_capture.owner, c.owner) << c.name;
    EXPECT_STREQ(s_mod_binding_capture.value, c.value) << c.name;
  }
  // The key the capture took is its own until let go: its repeats stop
  // here once the widget has stored it and ended the capture.
  backend_forget_taken_inputs();
  s_mod_binding_capture = ModBindingCapture{};
  s_mod_binding_capture.owner = 7;
  // The steps build on one another. The press is taken by the capture, the repeat is stopped
  // although the capture is over, the release goes through and ends the hold, and the repeat after
  // it is an ordinary key again.
  const std::pair<SDL_Event, BackendEventRoute> held[] = {
      {key(SDLK_q, SDL_SCANCODE_Q), BACKEND_EVENT_OPTION_CAPTURE},
      {key(SDLK_q, SDL_SCANCODE_Q, 1), BACKEND_EVENT_CAPTURED},
      {key(SDLK_q, SDL_SCANCODE_Q, 0, SDL_KEYUP), BACKEND_EVENT_IMGUI},
      {key(SDLK_q, SDL_SCANCODE_Q, 1), BACKEND_EVENT_IMGUI},
  };
  for (size_t i = 0; i < sizeof held / sizeof *held; ++i) {
    SDL_Event e = held[i].first;
    EXPECT_EQ(backend_route_event(run_, &e), held[i].second) << "held key, step " << i;
    // Plays the widget, which stores the value and ends the capture after the first step.
    s_mod_binding_capture.owner = 0;
  }
  // Without a capture, and while a preparation job runs, the events go on to ImGui.
  for (bool prep_job : {false, true}) {
    s_mod_binding_capture = ModBindingCapture{};
    // The second round has a capture waiting, but the active preparation job takes precedence: the
    // key is neither taken nor stored.
    s_mod_binding_capture.owner = prep_job ? 7 : 0;
    prep_.job.active = prep_job;
    SDL_Event e = key(SDLK_a, SDL_Scancode(4), 0);
    EXPECT_EQ(backend_route_event(run_, &e), BACKEND_EVENT_IMGUI) << prep_job;
    EXPECT_STREQ(s_mod_binding_capture.value, "");
  }
}

TEST_F(BackendEventTest, PadButtonArmsNavigationUnlessACaptureOrAutoMapRuns) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  const SDL_JoystickID id = attach_pad();
  ASSERT_GE(id, 0) << SDL_GetError();
  SDL_GameController* pad = SDL_GameControllerOpen(pad_index(id));
  ASSERT_NE(pad, nullptr) << SDL_GetError();
  SDL_Joystick* joy = SDL_GameControllerGetJoystick(pad);
  SDL_PumpEvents();
  // Attaching and opening the pad queues events of its own. They are dropped so that the loop
  // below sees what the button press causes.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

  EXPECT_FALSE(backend_pad_nav_wanted(run_));
  // This only sets the virtual pad's state. The events appear with the updates that follow.
  ASSERT_EQ(SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 1), 0);
  SDL_JoystickUpdate();
  SDL_GameControllerUpdate();
  SDL_Event e;
  int presses = 0;
  while (SDL_PollEvent(&e)) {
    // One press can arrive both as a joystick and as a controller event, so the test asks for more
    // than zero and not for an exact count. Without any press, the checks after the loop would say
    // nothing about arming.
    if (e.type == SDL_JOYBUTTONDOWN || e.type == SDL_CONTROLLERBUTTONDOWN) ++presses;
    backend_route_event(run_, &e);
  }
  EXPECT_GT(presses, 0);
  EXPECT_TRUE(s_pad_nav_armed);
  EXPECT_TRUE(backend_pad_nav_wanted(run_));

  struct Case {
    const char* name;
    std::function<void()> set, clear;
  };
  LauncherModel* m = model_.get();
  // Each condition is set alone and cleared again. That navigation is wanted straight afterwards
  // shows that the condition only suspends it: the armed flag survives and no new press is needed.
  const Case cases[] = {
      {"key or pad capture", [m] { m->capture_active = 1; }, [m] { m->capture_active = 0; }},
      {"hotkey capture", [m] { m->hk_capture = 1; }, [m] { m->hk_capture = 0; }},
      {"camera capture", [m] { m->camera_capture = 1; }, [m] { m->camera_capture = 0; }},
      {"automatic mapping", [] { s_automap_i = 0; }, [] { s_automap_i = -1; }},
      {"preparation job", [this] { prep_.job.active = 1; }, [this] { prep_.job.active = 0; }},
  };
  for (const Case& c : cases) {
    c.set();
    EXPECT_FALSE(backend_pad_nav_wanted(run_)) << c.name;
    c.clear();
    EXPECT_TRUE(backend_pad_nav_wanted(run_)) << c.name;
  }
  // The controller is closed before its device is detached. The joystick pointer belongs to the
  // controller and is not closed separately.
  SDL_GameControllerClose(pad);
  detach_pad(id);
  SDL_Quit();
}

// A press a binding capture takes is its own until it is let go: the
// key's repeats stop here even after the capture has ended (a held
// Backspace would otherwise jump to the footer), and a pad it took input
// from keeps the pad's navigation off. A key's release always reaches
// Dear ImGui, which may have seen the key go down (the Return that
// started the capture).
TEST_F(BackendEventTest, WhatACaptureTookStaysItsOwnUntilLetGo) {
  using sdl_events::key;
  LauncherModel* m = model_.get();
  m->host_bindings = 1;  // the codes go to the model, not to a binding file
  struct Step {
    SDL_Event event;
    BackendEventRoute route;
  };
  // In the first row, the Return release reaches Dear ImGui and leaves the capture running, so Q
  // can still bind. Q's repeat is held back until its release, after which a new press of Q is an
  // ordinary key. Backspace and Escape end the capture too, and are held in the same way.
  const struct {
    const char* name;
    std::vector<Step> steps;
  } rows[] = {
      {"a key binds",
       {{key(SDLK_RETURN, SDL_SCANCODE_RETURN, 0, SDL_KEYUP), BACKEND_EVENT_IMGUI},
        {key(SDLK_q, SDL_SCANCODE_Q), BACKEND_EVENT_CAPTURED},
        {key(SDLK_q, SDL_SCANCODE_Q, 1), BACKEND_EVENT_CAPTURED},
        {key(SDLK_q, SDL_SCANCODE_Q, 0, SDL_KEYUP), BACKEND_EVENT_IMGUI},
        {key(SDLK_q, SDL_SCANCODE_Q), BACKEND_EVENT_IMGUI},
        {key(SDLK_q, SDL_SCANCODE_Q, 1), BACKEND_EVENT_IMGUI}}},
      {"Backspace unbinds",
       {{key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE), BACKEND_EVENT_CAPTURED},
        {key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 1), BACKEND_EVENT_CAPTURED},
        {key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, SDL_KEYUP), BACKEND_EVENT_IMGUI}}},
      {"Escape cancels",
       {{key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE), BACKEND_EVENT_CAPTURED},
        {key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 1), BACKEND_EVENT_CAPTURED},
        {key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, SDL_KEYUP), BACKEND_EVENT_IMGUI}}},
  };
  for (const auto& row : rows) {
    // Begun anew for each row, because the row before has ended its capture, which the check after
    // the steps confirms.
    launcher_model_begin_capture(m, 0);
    for (size_t i = 0; i < row.steps.size(); ++i) {
      SDL_Event e = row.steps[i].event;
      EXPECT_EQ(backend_route_event(run_, &e), row.steps[i].route) << row.name << ", step " << i;
    }
    EXPECT_EQ(m->capture_active, 0) << row.name;
  }

  s_pad_nav_armed = true;
  EXPECT_TRUE(backend_pad_nav_wanted(run_));
  launcher_model_begin_pad_capture(m, 0);
  SDL_Event b = sdl_events::plain(SDL_CONTROLLERBUTTONDOWN);
  // No pad is attached in this test; the event alone is enough for the capture to bind.
  b.cbutton.which = 42;
  b.cbutton.button = SDL_CONTROLLER_BUTTON_B;
  EXPECT_EQ(backend_route_event(run_, &b), BACKEND_EVENT_CAPTURED);
  EXPECT_EQ(m->capture_active, 0) << "B binds";
  EXPECT_TRUE(s_capture_pad_held);
  EXPECT_FALSE(backend_pad_nav_wanted(run_)) << "B still held";
  // Cleared by hand, as there is no real pad here whose button could be let go. Navigation returns
  // at once because it was armed all along.
  s_capture_pad_held = false;
  EXPECT_TRUE(backend_pad_nav_wanted(run_));
}

// Escape goes one step back only when nothing else wants it: a binding
// capture cancels first, Auto Map stops as a whole, and Dear ImGui keeps it
// while an item is active or text is typed.
TEST_F(BackendEventTest, EscapeGoesBackWhenNothingElseTakesIt) {
  ImGuiContext* ctx = ImGui::CreateContext();
  struct Case {
    const char* name;
    std::function<void()> set;
    Uint8 repeat;
    BackendEventRoute route;
    bool back;
  };
  LauncherModel* m = model_.get();
  // The route alone does not tell the rows apart, so s_escape_back is checked too: it is set only
  // when the press is fresh and nothing else claims it. Auto Map counts as running from index 0,
  // since -1 means idle. The active item and the text input are written straight into the context,
  // with no frame drawn.
  const Case cases[] = {
      {"nothing open", [] {}, 0, BACKEND_EVENT_BACK, true},
      {"a held key", [] {}, 1, BACKEND_EVENT_IMGUI, false},
      {"a key capture", [m] { launcher_model_begin_capture(m, 0); }, 0, BACKEND_EVENT_CAPTURED, false},
      {"auto map", [] { s_automap_i = s_automap_player = 0; }, 0, BACKEND_EVENT_CAPTURED, false},
      {"an active item", [ctx] { ctx->ActiveId = 7; }, 0, BACKEND_EVENT_IMGUI, false},
      {"text input", [] { ImGui::GetIO().WantTextInput = true; }, 0, BACKEND_EVENT_IMGUI, false},
  };
  for (const Case& c : cases) {
    s_escape_back = false;
    c.set();
    SDL_Event e = sdl_events::key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, c.repeat);
    EXPECT_EQ(backend_route_event(run_, &e), c.route) << c.name;
    EXPECT_EQ(s_escape_back, c.back) << c.name;
    EXPECT_EQ(m->capture_active, 0) << c.name << ": the capture is cancelled";
    EXPECT_EQ(s_automap_i, -1) << c.name << ": Auto Map stops";
    // Taken back after each row, or the next one would find Escape already claimed.
    ctx->ActiveId = 0;
    ImGui::GetIO().WantTextInput = false;
  }
  s_escape_back = false;
  ImGui::DestroyContext(ctx);
}

// Tab moves the focus as Down does, Shift+Tab as Up, its release and repeats
// alike; while text is typed Tab stays Tab.
TEST_F(BackendEventTest, TabMovesTheFocusAsTheArrowsDo) {
  ImGuiContext* ctx = ImGui::CreateContext();
  struct Case {
    const char* name;
    Uint32 type;
    Uint16 mod;
    Uint8 repeat;
    bool typing;
    SDL_Keycode becomes;
  };
  // The rows run in order, and each release belongs to the press before it. The last pair shows
  // why: Tab pressed while typing stays Tab, and its release stays Tab even though typing has
  // ended by then. Turned into Down, it would release a key that never went down and leave Tab
  // held.
  const Case cases[] = {
      {"Tab", SDL_KEYDOWN, 0, 0, false, SDLK_DOWN},
      {"its repeat", SDL_KEYDOWN, 0, 1, false, SDLK_DOWN},
      {"its release", SDL_KEYUP, 0, 0, false, SDLK_DOWN},
      {"Shift+Tab", SDL_KEYDOWN, KMOD_LSHIFT, 0, false, SDLK_UP},
      {"its release", SDL_KEYUP, KMOD_LSHIFT, 0, false, SDLK_UP},
      {"typing", SDL_KEYDOWN, 0, 0, true, SDLK_TAB},
      {"its release", SDL_KEYUP, 0, 0, false, SDLK_TAB},
  };
  for (const Case& c : cases) {
    ImGui::GetIO().WantTextInput = c.typing;
    SDL_Event e = sdl_events::key(SDLK_TAB, SDL_SCANCODE_TAB, c.repeat, c.type);
    e.key.keysym.mod = c.mod;
    EXPECT_EQ(backend_route_event(run_, &e), BACKEND_EVENT_IMGUI) << c.name;
    EXPECT_EQ(e.key.keysym.sym, c.becomes) << c.name;
    // Shift has done its work by choosing Up, so it is removed from the event. Otherwise Dear
    // ImGui would receive Shift with the arrow.
    EXPECT_EQ(e.key.keysym.mod & KMOD_SHIFT, 0) << c.name;
  }
  ImGui::GetIO().WantTextInput = false;
  ImGui::DestroyContext(ctx);
}

TEST_F(BackendEventTest, DisplayFixOnlyWhenTheLayoutSizeDiffers) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("fix", 0, 0, 800, 500, 0);
  ASSERT_NE(window, nullptr);
  ImGuiContext* ctx = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  platform_.window = window;
  platform_.logical_width = 400;
  platform_.logical_height = 250;
  platform_.ui_scale = 2.0f;

  // At ratio 1 the window's own units are used for the layout. The function reports no change and
  // leaves the 800 wide display alone, although the logical width says 400.
  platform_.window_ratio = 1.0f;
  io.DisplaySize = ImVec2(800.0f, 500.0f);
  EXPECT_FALSE(backend_display_fix(&platform_));
  EXPECT_EQ(io.DisplaySize.x, 800.0f);

  platform_.window_ratio = 2.0f;
  // A marker that would show any change: had the position been halved with the display, it would
  // read -3.5.
  io.MousePos = ImVec2(-7.0f, -7.0f);
  EXPECT_TRUE(backend_display_fix(&platform_));
  EXPECT_EQ(io.DisplaySize.x, 400.0f);
  EXPECT_EQ(io.DisplaySize.y, 250.0f);
  EXPECT_EQ(io.DisplayFramebufferScale.x, 2.0f);
  // The dummy driver is not one whose global mouse is used.
  EXPECT_FALSE(sdl_has_global_mouse(window));
  EXPECT_EQ(io.MousePos.x, -7.0f);

  // Without a logical size there is nothing to lay out in, so nothing is changed even at ratio 2.
  platform_.logical_width = 0;
  EXPECT_FALSE(backend_display_fix(&platform_));
  ImGui::DestroyContext(ctx);
  SDL_DestroyWindow(window);
  SDL_Quit();
}

// ---- the pad picture ----------------------------------------------------------------

// The alpha of the picture's pixel at (x, y), drawn unblended into a target.
int alpha_at(SDL_Renderer* r, const LauncherTexture& t, int x, int y) {
  // With an SDL renderer set, the handle is the SDL_Texture pointer kept as an integer.
  SDL_Texture* texture = reinterpret_cast<SDL_Texture*>(t.handle);
  // The target has the picture's own size, so the copy is not scaled and (x, y) names the same
  // pixel in both.
  SDL_Texture* target = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, t.width, t.height);
  SDL_SetRenderTarget(r, target);
  // Blending would mix the picture's alpha with what the target holds; without it the four
  // channels are copied as they are.
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  SDL_RenderCopy(r, texture, nullptr, nullptr);
  uint8_t px[4] = {};
  const SDL_Rect at{x, y, 1, 1};
  // Reads from the current render target, so it has to come before the target is set back to the
  // window.
  SDL_RenderReadPixels(r, &at, SDL_PIXELFORMAT_RGBA32, px, 4);
  SDL_SetRenderTarget(r, nullptr);
  SDL_DestroyTexture(target);
  return px[3];
}

TEST_F(BackendRunTest, PadPictureIsColourKeyedUnlessItHasItsOwnAlpha) {
  // No run attaches a platform in this test, so the texture layer is given the renderer directly,
  // before the first load.
  launcher_texture_set_sdl_renderer(renderer_);
  const int w = 8, h = 8;
  Rgba px(size_t(w) * h * 4);
  for (int i = 0; i < w * h; ++i) {
    // The body is columns 3 and 4 of 8, so (3, 4) lies in it while (0, 0) and (7, 7) are
    // background. Its colour differs from the corner's by 190, 28 and 26, just outside the
    // tolerance of 24 in the closer channels. The alpha of 160 can be mistaken neither for keyed
    // out (0) nor for opaque (255).
    const bool body = (i % w) >= 3 && (i % w) <= 4;
    px[size_t(i) * 4 + 0] = body ? 200 : 10;
    px[size_t(i) * 4 + 1] = body ? 40 : 12;
    px[size_t(i) * 4 + 2] = body ? 40 : 14;
    px[size_t(i) * 4 + 3] = 160;
  }
  // 24 bits: the corner colour (within 24) becomes transparent, the body stays.
  std::vector<uint8_t> rgb;
  // Copies three of every four bytes, dropping the alpha, so that the file has none and the loader
  // must fall back on the colour key.
  for (int i = 0; i < w * h; ++i) rgb.insert(rgb.end(), px.begin() + i * 4, px.begin() + i * 4 + 3);
  const std::string path24 = fixture_path("pad24.tga");
  ASSERT_TRUE(stbi_write_tga(path24.c_str(), w, h, 3, rgb.data()));
  LauncherTexture pad24{};
  backend_load_pad_picture(&pad24, path24.c_str());
  ASSERT_NE(pad24.handle, 0u);
  EXPECT_EQ(alpha_at(renderer_, pad24, 0, 0), 0);
  EXPECT_EQ(alpha_at(renderer_, pad24, 7, 7), 0);
  EXPECT_EQ(alpha_at(renderer_, pad24, 3, 4), 255);
  // 32 bits: its own alpha everywhere.
  const std::string path32 = write_tga("pad32.tga", w, h, px);
  LauncherTexture pad32{};
  backend_load_pad_picture(&pad32, path32.c_str());
  ASSERT_NE(pad32.handle, 0u);
  // The corner has the same colour that was keyed out above. Keeping 160 here shows that a picture
  // with its own alpha is not keyed.
  EXPECT_EQ(alpha_at(renderer_, pad32, 0, 0), 160);
  EXPECT_EQ(alpha_at(renderer_, pad32, 3, 4), 160);
  // Freed while the renderer still exists, since destroying it in TearDown destroys its textures
  // too. The texture layer's renderer is then cleared, so that it does not keep a pointer to one
  // that is gone.
  launcher_texture_free(&pad24);
  launcher_texture_free(&pad32);
  launcher_texture_set_sdl_renderer(nullptr);
}

}  // namespace

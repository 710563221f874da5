// The runner's overlays: the hold's event filter, the panel placed on a
// renderer, the modal's geometry, and the save-state modal itself against a
// scripted save-slot module, with keys typed on the X display through
// xdotool (those cases are skipped without a display) and a virtual pad on a
// fake clock.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/cpu/glue_layout.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/gamepad.h"
#include "runtime/host/host_pacing.h"
#include "runtime/host/input_map.h"
#include "runtime/host/load_hold.h"
#include "runtime/host/overlay_draw.h"
#include "runtime/host/runner_overlay.h"
#include "runtime/host/runner_overlay_internal.h"
#include "runtime/host/runner_present.h"
#include "runtime/state/local_states.h"
#include "tests/host/virtual_pad.h"
#include "tests/support/child_process.h"
#include "tests/support/x_keys.h"
#include "tests/support/x_window.h"

// ---- The test's descriptor: a 4:3 picture, no controller hooks --------------------

namespace {

void entry(void) {}

GameSpec make_spec(void) {
  GameSpec s = {};
  s.title = "runner overlay test";
  s.aspect_w = 4;
  s.aspect_h = 3;
  s.entry = entry;
  return s;
}

}  // namespace

const GameSpec g_game_spec = make_spec();
const GameLayout g_game_layout = {};

// ---- The scripted save-slot and rewind module -------------------------------------

namespace {

struct FakeModule {
  int mode = 0;  // 0 closed, 1 the rewind view, 2 the slot menu
  std::vector<int> moves;
  std::vector<uint32_t> move_times;  // the modal's clock at each move
  int accepts = 0, saves = 0, cancels = 0, passes = 0;
  // Run at the end of each picture, pass 1 first.
  std::function<void(int pass)> on_pass;
  std::vector<uint32_t> pixels = std::vector<uint32_t>(LOCAL_STATES_OVERLAY_W * LOCAL_STATES_OVERLAY_H, 0xC0203040u);
};

FakeModule s_module;
uint32_t s_now;  // the modal's clock when a case sets it

uint32_t fake_ticks(void) { return s_now; }

}  // namespace

int genesis_local_states_open_rewind(void) { return 0; }
int genesis_local_states_is_open(void) { return s_module.mode; }
void genesis_local_states_move(int delta) {
  s_module.moves.push_back(delta);
  s_module.move_times.push_back(s_now);
}
int genesis_local_states_selected_slot(void) { return 1; }
double genesis_local_states_rewind_seconds_back(void) { return s_module.mode == 1 ? 0.5 : 0.0; }
int genesis_local_states_rewind_refusal(void) { return 1; }
int genesis_local_states_accept(void) {
  ++s_module.accepts;
  s_module.mode = 0;
  return 1;
}
void genesis_local_states_cancel(void) {
  ++s_module.cancels;
  s_module.mode = 0;
}
int genesis_local_states_save(void) {
  ++s_module.saves;
  return 1;
}
int genesis_local_states_overlay(const uint32_t** pixels, int* width, int* height) {
  if (!s_module.mode) return 0;
  *pixels = s_module.pixels.data();
  *width = LOCAL_STATES_OVERLAY_W;
  *height = LOCAL_STATES_OVERLAY_H;
  ++s_module.passes;
  // A case that forgot to close the modal ends after about five seconds.
  if (s_module.passes > 300) s_module.mode = 0;
  if (s_module.on_pass) s_module.on_pass(s_module.passes);
  return 1;
}

namespace {

// ---- Geometry ------------------------------------------------------------------------

TEST(RunnerOverlayGeometry, PanelRectangle) {
  struct Case {
    int width, height;
    int drawn;
    SDL_Rect rect;
  } cases[] = {
      {320, 240, 1, {40, 192, 240, 40}}, {100, 100, 1, {8, 78, 84, 14}}, {640, 480, 1, {200, 432, 240, 40}},
      {16, 100, 0, {}},                  {100, 16, 0, {}},                {17, 17, 1, {8, 9, 1, 0}},
  };
  for (const Case& c : cases) {
    SDL_Rect r = {-1, -1, -1, -1};
    EXPECT_EQ(load_hold_panel_rect(c.width, c.height, &r), c.drawn) << c.width << "x" << c.height;
    if (c.drawn) {
      EXPECT_TRUE(SDL_RectEquals(&r, &c.rect))
          << c.width << "x" << c.height << ": " << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
  }
}

// The overlay in output pixels: the largest whole multiple of 640 x 448
// that fits, centred (the rewind view's at the bottom); in an output smaller
// than that, fitted keeping its shape and drawn filtered.
TEST(RunnerOverlayGeometry, ModalOverlayRectangle) {
  struct Case {
    int out_w, out_h, bottom;
    SDL_Rect rect;
    int filtered;
  } cases[] = {
      {640, 448, 0, {0, 0, 640, 448}, 0},
      {640, 480, 0, {0, 16, 640, 448}, 0},
      {640, 480, 1, {0, 32, 640, 448}, 0},
      {1280, 800, 0, {320, 176, 640, 448}, 0},
      {1280, 800, 1, {320, 352, 640, 448}, 0},
      {1280, 896, 0, {0, 0, 1280, 896}, 0},
      {1920, 1080, 0, {320, 92, 1280, 896}, 0},
      {320, 240, 0, {0, 8, 320, 224}, 1},
      {320, 240, 1, {0, 16, 320, 224}, 1},
      {600, 800, 0, {0, 190, 600, 420}, 1},
      {0, 0, 0, {0, 0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    int filtered = -1;
    const SDL_Rect r = local_states_overlay_output_rect(c.out_w, c.out_h, LOCAL_STATES_OVERLAY_W,
                                                        LOCAL_STATES_OVERLAY_H, c.bottom, &filtered);
    EXPECT_TRUE(SDL_RectEquals(&r, &c.rect))
        << c.out_w << "x" << c.out_h << ": " << r.x << "," << r.y << " " << r.w << "x" << r.h;
    EXPECT_EQ(filtered, c.filtered) << c.out_w << "x" << c.out_h;
  }
}

// The window grown while the modal shows: the least size of its shape whose
// output holds the 640 x 448 picture, in window units (a high-density
// output has more pixels than the window has units); none when the output
// holds it already or the grown window would not fit the room.
TEST(RunnerOverlayGeometry, WindowGrownForThePicture) {
  struct Case {
    const char* what;
    int window_w, window_h, out_w, out_h, room_w, room_h;
    int grown, w, h;
  } cases[] = {
      {"Window scale 1", 320, 240, 320, 240, 1280, 770, 1, 640, 480},
      {"320 x 224", 320, 224, 320, 224, 1280, 770, 1, 640, 448},
      {"the height sets it", 640, 240, 640, 240, 1280, 770, 1, 1195, 448},
      {"not a whole factor", 500, 400, 500, 400, 0, 0, 1, 640, 512},
      {"twice the pixels a unit", 320, 240, 640, 480, 1280, 770, 0, 0, 0},
      {"a dense output still too small", 200, 150, 400, 300, 1280, 770, 1, 320, 240},
      {"large enough", 640, 448, 640, 448, 1280, 770, 0, 0, 0},
      {"larger", 1280, 800, 1280, 800, 1280, 770, 0, 0, 0},
      {"no room for it", 320, 240, 320, 240, 600, 470, 0, 0, 0},
      {"just room", 320, 240, 320, 240, 640, 480, 1, 640, 480},
      {"no size", 0, 0, 0, 0, 1280, 770, 0, 0, 0},
  };
  for (const Case& c : cases) {
    int w = -1, h = -1;
    EXPECT_EQ(local_states_grown_window(c.window_w, c.window_h, c.out_w, c.out_h, LOCAL_STATES_OVERLAY_W,
                                        LOCAL_STATES_OVERLAY_H, c.room_w, c.room_h, &w, &h),
              c.grown)
        << c.what;
    if (c.grown) {
      EXPECT_EQ(w, c.w) << c.what;
      EXPECT_EQ(h, c.h) << c.what;
    }
  }
}

// ---- SDL: the filter, the panel, the modal ----------------------------------------------

constexpr uint32_t kEdge = 0xF6C66Bu;  // the panel's outline, RGB

class RunnerOverlay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    x11_ = getenv("DISPLAY") && getenv("DISPLAY")[0];
    if (!x11_) setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The virtual pads count without the window's focus (the dummy driver
    // gives none).
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ready_ = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) == 0;
    x11_ = ready_ && strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
  }
  static void TearDownTestSuite() { SDL_Quit(); }
  void SetUp() override {
    if (!ready_) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
    s_module = FakeModule{};
    s_now = 0;
    genesis_load_hold_cancel(&s_load_hold);
    s_load_key = 0;
    s_load_hold_focused = 1;
    input_map_init_defaults();
    window_ = SDL_CreateWindow("Runner overlay test", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                               SDL_WINDOW_SHOWN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(renderer_, nullptr) << SDL_GetError();
    frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 512, 480);
    drain();
  }
  void TearDown() override {
    local_states_modal_set_clock(nullptr);
    genesis_load_hold_destroy_texture();
    gamepad_shutdown();
    if (frame_) SDL_DestroyTexture(frame_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    drain();
    if (x11_) expect_no_key_held();
  }

  // Every pending event through the hold's filter, as the frame loop does.
  void drain() {
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PollEvent(&e)) load_hold_event(&e, window_);
  }
  void push_window_event(Uint8 what, Uint32 window_id) {
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.windowID = window_id;
    load_hold_event(&e, window_);
  }

  // The window focused on the X display; false (the case skipped) without
  // the display or xdotool.
  bool focus_on_display() {
    if (!x11_ || access(kXdotool, X_OK) != 0) return false;
    const std::string id = find_x_window({"--name", "Runner overlay test"}, 200, [&] {
      SDL_Delay(10);
      drain();
      return true;
    });
    if (id.empty()) return false;
    xdotool({"windowfocus", "--sync", id});
    for (int i = 0; i < 200 && SDL_GetKeyboardFocus() != window_; ++i) {
      SDL_Delay(5);
      drain();
    }
    return SDL_GetKeyboardFocus() == window_;
  }
  static void xdotool(const std::vector<std::string>& args) {
    const ChildResult r = run_child(kXdotool, args);
    EXPECT_EQ(r.exit_code, 0) << r.output;
  }

  int modal(int turbo = 0) {
    int running = 1;
    local_states_modal(renderer_, frame_, &running, turbo);
    return running;
  }

  static inline bool ready_ = false;
  static inline bool x11_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;
};

TEST_F(RunnerOverlay, KeyReleaseAndWindowEventsEndAHold) {
  const Uint32 id = SDL_GetWindowID(window_);
  struct Case {
    const char* what;
    std::function<void()> event;
    int ends;
    int focused_after;
  } cases[] = {
      {"the holding key let go",
       [&] {
         SDL_Event e = {};
         e.type = SDL_KEYUP;
         e.key.keysym.sym = SDLK_F3;
         load_hold_event(&e, window_);
       },
       1, 1},
      {"another key let go",
       [&] {
         SDL_Event e = {};
         e.type = SDL_KEYUP;
         e.key.keysym.sym = SDLK_F4;
         load_hold_event(&e, window_);
       },
       0, 1},
      {"focus lost", [&] { push_window_event(SDL_WINDOWEVENT_FOCUS_LOST, id); }, 1, 0},
      {"hidden", [&] { push_window_event(SDL_WINDOWEVENT_HIDDEN, id); }, 1, 0},
      {"minimised", [&] { push_window_event(SDL_WINDOWEVENT_MINIMIZED, id); }, 1, 0},
      {"moved", [&] { push_window_event(SDL_WINDOWEVENT_MOVED, id); }, 0, 1},
      {"another window's focus lost", [&] { push_window_event(SDL_WINDOWEVENT_FOCUS_LOST, id + 100); }, 0, 1},
  };
  for (const Case& c : cases) {
    s_load_hold_focused = 1;
    genesis_load_hold_cancel(&s_load_hold);
    genesis_load_hold_begin(&s_load_hold, LOAD_HOLD_KEYBOARD, 3, 100);
    s_load_key = SDLK_F3;
    c.event();
    EXPECT_EQ(s_load_hold.source == LOAD_HOLD_NONE, c.ends != 0) << c.what;
    EXPECT_EQ(s_load_key, c.ends ? 0 : SDLK_F3) << c.what;
    EXPECT_EQ(s_load_hold_focused, c.focused_after) << c.what;
  }
  s_load_hold_focused = 0;
  push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED, id);
  EXPECT_EQ(s_load_hold_focused, 1);
}

TEST_F(RunnerOverlay, ControllerHoldEndsAndBackgroundRequestsAreDropped) {
  if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is attached";
  const SDL_JoystickID pad = attach_pad();
  ASSERT_GE(pad, 0) << SDL_GetError();
  drain();
  SDL_Joystick* j = SDL_JoystickFromInstanceID(pad);
  ASSERT_NE(j, nullptr) << "the controllers module opened the pad";
  const auto button = [&](int b, bool down) {
    SDL_JoystickSetVirtualButton(j, b, down ? 1 : 0);
    drain();
  };
  // In the foreground the request stays for the frame loop.
  button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
  EXPECT_EQ(gamepad_consume_quickload(), 1);
  genesis_load_hold_begin(&s_load_hold, LOAD_HOLD_CONTROLLER, 1, 0);
  button(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_EQ(s_load_hold.source, LOAD_HOLD_CONTROLLER) << "another button goes on";
  button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
  EXPECT_EQ(s_load_hold.source, LOAD_HOLD_NONE) << "the shoulder let go";
  // In the background the request is dropped.
  s_load_hold_focused = 0;
  button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
  EXPECT_EQ(gamepad_consume_quickload(), 0);
  button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
  detach_pad(pad);
  drain();
}

// The panel's outline at the corners of rect, and nothing just outside it,
// on a w x h surface.
void expect_panel(int w, int h, int logical_w, int logical_h, const SDL_Rect* rect) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(surface, nullptr);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(r, nullptr);
  if (logical_w) SDL_RenderSetLogicalSize(r, logical_w, logical_h);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  draw_load_hold(r);
  SDL_RenderPresent(r);
  const auto at = [&](int x, int y) {
    return static_cast<const uint32_t*>(surface->pixels)[size_t(y) * size_t(surface->pitch / 4) + size_t(x)] &
           0xFFFFFFu;
  };
  const std::string where = std::to_string(w) + "x" + std::to_string(h);
  if (!rect) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(at(x, y), 0u) << where << " at " << x << "," << y;
  } else {
    const int x0 = rect->x, y0 = rect->y, x1 = rect->x + rect->w - 1, y1 = rect->y + rect->h - 1;
    // Scaled by a whole factor the corners are the outline's; otherwise
    // they are at least panel.
    const bool whole = rect->w % LOAD_HOLD_PANEL_W == 0;
    for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}) {
      if (whole)
        EXPECT_EQ(at(x, y), kEdge) << where << " at " << x << "," << y;
      else
        EXPECT_NE(at(x, y), 0u) << where << " at " << x << "," << y;
    }
    EXPECT_EQ(at(x0 - 1, y0), 0u) << where;
    EXPECT_EQ(at(x1 + 1, y1), 0u) << where;
    EXPECT_EQ(at(x0, y0 - 1), 0u) << where;
    EXPECT_EQ(at(x0, y1 + 1), 0u) << where;
  }
  genesis_load_hold_destroy_texture();  // made for this renderer
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(surface);
}

TEST_F(RunnerOverlay, PanelPlacedAtTheBottomOfTheArea) {
  genesis_load_hold_begin(&s_load_hold, LOAD_HOLD_KEYBOARD, 3, SDL_GetTicks64());
  const SDL_Rect full = {40, 192, 240, 40}, small = {8, 78, 84, 14}, scaled = {80, 384, 480, 80};
  expect_panel(320, 240, 0, 0, &full);
  expect_panel(100, 100, 0, 0, &small);
  expect_panel(640, 480, 320, 240, &scaled);  // the logical area, scaled twice
  // An integer canvas at scale 2 has no logical area: the panel grows with
  // the picture all the same.
  const HostVideoFrame frame = s_video_frame;
  s_video_frame.integer_canvas = 1;
  s_video_frame.canvas_scale = 2;
  expect_panel(640, 480, 0, 0, &scaled);
  s_video_frame = frame;
  expect_panel(16, 100, 0, 0, nullptr);
  expect_panel(100, 16, 0, 0, nullptr);
  genesis_load_hold_cancel(&s_load_hold);
  expect_panel(320, 240, 0, 0, nullptr);
}

// ---- The modal -----------------------------------------------------------------------------

TEST_F(RunnerOverlay, ModalKeysInTheMenuAndTheRewindView) {
  if (!focus_on_display()) GTEST_SKIP() << "no X display with xdotool (scripts/setup; CTest under xvfb-run)";
  struct Case {
    int mode;
    std::vector<std::string> keys;
    std::vector<int> moves;
    int saves;
  } cases[] = {
      {2, {"Right", "Right", "Down", "Up", "Left", "s", "Escape"}, {1, 1, 3, -3, -1}, 1},
      {1, {"Up", "Down", "Right", "Left", "s", "Escape"}, {1, -1}, 0},
      {2, {"F7"}, {}, 0},
      {1, {"F8"}, {}, 0},
  };
  for (const Case& c : cases) {
    s_module = FakeModule{};
    s_module.mode = c.mode;
    std::vector<std::string> args = {"key", "--delay", "20"};
    args.insert(args.end(), c.keys.begin(), c.keys.end());
    xdotool(args);
    EXPECT_EQ(modal(), 1);
    EXPECT_EQ(s_module.moves, c.moves) << "mode " << c.mode;
    EXPECT_EQ(s_module.saves, c.saves) << "mode " << c.mode;
    EXPECT_EQ(s_module.cancels, 1) << "mode " << c.mode;
    EXPECT_EQ(s_module.accepts, 0) << "mode " << c.mode;
    EXPECT_LT(s_module.passes, 300) << "mode " << c.mode << ": the modal did not close";
  }
}

TEST_F(RunnerOverlay, ModalEnterAcceptsAndWaitsUntilItIsLetGo) {
  if (!focus_on_display()) GTEST_SKIP() << "no X display with xdotool (scripts/setup; CTest under xvfb-run)";
  s_module.mode = 2;
  xdotool({"keydown", "Return"});
  std::atomic<uint64_t> released{0};
  std::thread up([&] {
    usleep(400 * 1000);
    released = SDL_GetTicks64();
    xdotool({"keyup", "Return"});
  });
  EXPECT_EQ(modal(), 1);
  const uint64_t returned = SDL_GetTicks64();
  up.join();
  EXPECT_EQ(s_module.accepts, 1);
  EXPECT_GE(returned, released.load()) << "the modal returned while Enter was down";
  int count = 0;
  const uint8_t* keys = SDL_GetKeyboardState(&count);
  EXPECT_EQ(keys[SDL_SCANCODE_RETURN], 0);
  // Nothing of that Enter is left for the game.
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PollEvent(&e))
    EXPECT_FALSE((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && e.key.keysym.sym == SDLK_RETURN) << e.type;
}

TEST_F(RunnerOverlay, ModalPadDirectionRepeatsAfter350ThenEvery90Milliseconds) {
  if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is attached";
  const SDL_JoystickID pad = attach_pad();
  ASSERT_GE(pad, 0) << SDL_GetError();
  drain();
  SDL_Joystick* j = SDL_JoystickFromInstanceID(pad);
  ASSERT_NE(j, nullptr);
  struct Case {
    int mode;
    int button;
    std::vector<int> moves;
    std::vector<uint32_t> after;  // each move's time from the first
  } cases[] = {
      {2, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {1, 1, 1, 1, 1}, {0, 350, 440, 530, 620}},
      {2, SDL_CONTROLLER_BUTTON_DPAD_DOWN, {3, 3, 3, 3, 3}, {0, 350, 440, 530, 620}},
      {1, SDL_CONTROLLER_BUTTON_DPAD_LEFT, {-1, -1, -1, -1, -1}, {0, 350, 440, 530, 620}},
      {1, SDL_CONTROLLER_BUTTON_DPAD_UP, {}, {}},
      {1, SDL_CONTROLLER_BUTTON_DPAD_DOWN, {}, {}},
  };
  local_states_modal_set_clock(fake_ticks);
  for (const Case& c : cases) {
    s_module = FakeModule{};
    s_module.mode = c.mode;
    s_now = 0xFFFFFE00u;  // the 32-bit clock wraps during the case
    uint32_t pressed_at = 0;
    s_module.on_pass = [&](int pass) {
      if (pass == 2) {
        SDL_JoystickSetVirtualButton(j, c.button, 1);
        pressed_at = s_now;
      }
      s_now += 10;
      const uint32_t first = s_module.move_times.empty() ? pressed_at : s_module.move_times[0];
      if (pressed_at && s_now - first > 700) {
        SDL_JoystickSetVirtualButton(j, c.button, 0);
        s_module.mode = 0;
      }
    };
    EXPECT_EQ(modal(), 1);
    EXPECT_EQ(s_module.moves, c.moves) << "mode " << c.mode << " button " << c.button;
    std::vector<uint32_t> after;
    for (const uint32_t t : s_module.move_times) after.push_back(t - s_module.move_times[0]);
    EXPECT_EQ(after, c.after) << "mode " << c.mode << " button " << c.button;
    drain();
  }
  detach_pad(pad);
  drain();
}

TEST_F(RunnerOverlay, ModalPadButtonsAcceptCancelAndSave) {
  if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is attached";
  const SDL_JoystickID pad = attach_pad();
  ASSERT_GE(pad, 0) << SDL_GetError();
  drain();
  SDL_Joystick* j = SDL_JoystickFromInstanceID(pad);
  ASSERT_NE(j, nullptr);
  struct Case {
    int mode;
    int button;
    int accepts, cancels, saves;
  } cases[] = {
      {2, SDL_CONTROLLER_BUTTON_A, 1, 0, 0},
      {2, SDL_CONTROLLER_BUTTON_B, 0, 1, 0},
      {2, SDL_CONTROLLER_BUTTON_X, 0, 1, 1},  // closed by the case afterwards
      {1, SDL_CONTROLLER_BUTTON_X, 0, 1, 0},
  };
  for (const Case& c : cases) {
    s_module = FakeModule{};
    s_module.mode = c.mode;
    s_module.on_pass = [&](int pass) {
      if (pass == 2) SDL_JoystickSetVirtualButton(j, c.button, 1);
      if (pass == 6) SDL_JoystickSetVirtualButton(j, c.button, 0);
      if (pass == 8) genesis_local_states_cancel();
    };
    // The release wait lets the button go on its own.
    std::thread release([&] {
      usleep(300 * 1000);
      SDL_JoystickSetVirtualButton(j, c.button, 0);
    });
    EXPECT_EQ(modal(), 1);
    release.join();
    EXPECT_EQ(s_module.accepts, c.accepts) << "mode " << c.mode << " button " << c.button;
    EXPECT_EQ(s_module.cancels, c.cancels) << "mode " << c.mode << " button " << c.button;
    EXPECT_EQ(s_module.saves, c.saves) << "mode " << c.mode << " button " << c.button;
    drain();
  }
  detach_pad(pad);
  drain();
}

TEST_F(RunnerOverlay, ModalQuitClearsTheRunningFlag) {
  s_module.mode = 2;
  s_module.on_pass = [](int pass) {
    if (pass != 3) return;
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  };
  EXPECT_EQ(modal(), 0);
  EXPECT_EQ(s_module.passes, 3) << "no picture after the quit";
  EXPECT_EQ(s_module.cancels, 0);
}

// The modal's picture on a software renderer over a surface of the output's
// size, with the runner's 320 x 240 logical area set: a line of text in the
// picture shows with every stroke of the font at the chosen whole scale
// (compared with the same text drawn alone), or, in an output smaller than
// the picture, with every ink pixel still lighter than the panel around it.
TEST_F(RunnerOverlay, ModalTextKeepsEveryStrokeAtAnyOutputSize) {
  constexpr uint32_t kPanel = 0xFF101A31u, kInk = 0xFFF2F1EAu;
  constexpr int kTextX = 23, kTextY = 44;
  const char* const text = "SELECT A SLOT  |  ENTER LOADS  |  S SAVES  |  ESC BACK";
  struct Case {
    int w, h, mode;
    int scale;  // 0: smaller than the picture
    int x, y;   // the picture's corner in the output
  } cases[] = {
      {640, 448, 2, 1, 0, 0},      // the window at scale 2
      {1280, 896, 2, 2, 0, 0},
      {1280, 800, 1, 1, 320, 352},  // the rewind view stands at the bottom
      {320, 240, 2, 0, 0, 8},
  };
  for (const Case& c : cases) {
    const std::string where = std::to_string(c.w) + "x" + std::to_string(c.h);
    s_module = FakeModule{};
    s_module.mode = c.mode;
    std::fill(s_module.pixels.begin(), s_module.pixels.end(), kPanel);
    gen_ovl_draw_text(s_module.pixels.data(), LOCAL_STATES_OVERLAY_W, LOCAL_STATES_OVERLAY_H, kTextX, kTextY, text,
                      kInk, 1);
    s_module.on_pass = [](int pass) {
      if (pass == 2) s_module.mode = 0;  // this picture is the last
    };
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, c.w, c.h, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(r, nullptr);
    SDL_RenderSetLogicalSize(r, 320, 240);
    int running = 1;
    local_states_modal(r, nullptr, &running, 0);
    EXPECT_EQ(running, 1);
    int lw = 0, lh = 0;
    SDL_RenderGetLogicalSize(r, &lw, &lh);
    EXPECT_EQ(lw, 320) << where << ": the logical area is back";
    EXPECT_EQ(lh, 240) << where;
    const auto at = [&](int x, int y) {
      return static_cast<const uint32_t*>(surface->pixels)[size_t(y) * size_t(surface->pitch / 4) + size_t(x)] |
             0xFF000000u;
    };
    const int len = int(strlen(text));
    if (c.scale > 0) {
      const int k = c.scale, bw = len * FONT8_ADVANCE * k, bh = 8 * k;
      std::vector<uint32_t> alone(size_t(bw) * size_t(bh), 0);
      gen_ovl_draw_text(alone.data(), bw, bh, 0, 0, text, kInk, k);
      int ink = 0, wrong = 0;
      for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x) {
          const bool want = alone[size_t(y) * size_t(bw) + size_t(x)] == kInk;
          const bool shown = at(c.x + kTextX * k + x, c.y + kTextY * k + y) == kInk;
          ink += want;
          wrong += want != shown;
        }
      EXPECT_GT(ink, len * 8) << where;
      EXPECT_EQ(wrong, 0) << where << ": the line differs from the font's glyphs at scale " << k;
    } else {
      // Half size, filtered: each ink pixel of the picture lights the pixel
      // it falls on.
      const uint32_t panel = at(c.x + 4, c.y + 4);
      int lost = 0, ink = 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < len * FONT8_ADVANCE; ++x) {
          if (s_module.pixels[size_t(kTextY + y) * LOCAL_STATES_OVERLAY_W + size_t(kTextX + x)] != kInk) continue;
          ++ink;
          const uint32_t v = at(c.x + (kTextX + x) / 2, c.y + (kTextY + y) / 2);
          if ((v & 0xFFu) < (panel & 0xFFu) + 40) ++lost;
        }
      EXPECT_GT(ink, len * 8) << where;
      EXPECT_EQ(lost, 0) << where << ": ink pixels that left no trace";
    }
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
  }
}

TEST_F(RunnerOverlay, ModalWithoutItsTextureClosesTheModule) {
  s_module.mode = 2;
  genesis_load_hold_begin(&s_load_hold, LOAD_HOLD_KEYBOARD, 4, 0);
  s_load_key = SDLK_F4;
  int running = 1;
  local_states_modal(nullptr, nullptr, &running, 0);
  EXPECT_EQ(running, 1);
  EXPECT_EQ(s_module.cancels, 1);
  EXPECT_EQ(s_module.passes, 0);
  EXPECT_EQ(s_load_hold.source, LOAD_HOLD_NONE) << "the modal ends a hold";
  EXPECT_EQ(s_load_key, 0);
}

}  // namespace

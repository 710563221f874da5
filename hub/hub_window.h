// The hub's window: one SDL window with its renderer, the home view and the
// manual viewer painted into our canvas, the owner-drawn controls with their
// keyboard focus, the event loop with its two timers, the launch of a game
// program and its watching, the settings run and the built-in self test.
// One window per process, on one thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "hub/hub_canvas.h"
#include "hub/hub_files.h"
#include "hub/hub_home.h"
#include "hub/hub_pad.h"
#include "hub/launcher_options.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

constexpr const char* kHubWindowTitle = "Vaskorin - v0.4.3";
constexpr const char* kHubChooseGame = "Choose a game";
constexpr const char* kHubGameNotStarted =
    "The game could not be started. Keep the riziderazu files and runtime libraries together.";
// Exit code 4 stands for a save that is off, one that could not be written
// (the previous file kept) and one written but not synced: true of all three.
constexpr const char* kHubSaveNotWritten = "Cartridge save not written, or written but not synced";

struct HubWindow {
  HubLaunchOptions options{};  // the command line; options.rom cleared once a settings run chose a ROM
  bool direct_launch = false;  // the command line named a game
  char profile_dir[LD_PATH_MAX] = {};
  char config_path[LD_PATH_MAX] = {};
  HubFiles files{};  // exe_dir, root_dir, the remembered ROMs, the last refresh

  pid_t game_process = 0;  // the running game program, or 0
  int game_index = 0;      // its game, 0 or 1
  char game_log[LD_PATH_MAX + 32] = {};  // its crash log (in its user folder)
  long long game_log_mark = 0;           // that log's size when it started
  int exit_code = 0;  // the hub's: a direct launch ends with its game's status
  int stop_signal = 0;     // the stop request passed on to the running game, or 0
  uint64_t stop_due = 0;   // when that game is ended by force if it has not ended
  bool settings_open = false;
  bool closing_hub = false;  // the window was closed during a settings run
  int settings_visits[2] = {0, 0};

  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  uint32_t window_id = 0;
  bool destroyed = false;  // the window is gone: the loop ends
  bool placed_in_frame = false;  // placed again once a window manager's frame was known

  HubHome home;
  HubCanvas canvas;
  std::string status = kHubChooseGame;
  std::string status_name;  // a file name in status, shortened in its middle when the line is too wide
  std::string status_head;  // status without its closing advice, shown when the whole is too wide
  bool status_visible = true;
  std::string box_text;  // the message box shown over the view, or empty
  bool box_ok_pressed = false;
  bool dirty = true;  // the canvas is to be painted again

  int32_t focus = 0;           // the control with the keyboard focus, or 0
  int32_t mouse_pressed = 0;   // the control the left button went down on
  int32_t key_pressed = 0;     // the control Space went down on
  int32_t hovered = 0;         // the control under the mouse
  uint64_t timer2_due = 0;     // every 16 ms: navigation and the card reveal
  uint64_t timer1_due = 0;     // every 250 ms while a game runs: watching it
  bool timer1 = false;
  uint32_t self_test_event = 0;  // the registered event type of the self test
};

HubWindow& hub_window(void);

// The DPI SDL reports for a display, 96 when it cannot tell.
int32_t hub_display_dpi(int display);

// Creates the window at the bounds for the DPI (hidden), its renderer
// (accelerated, else software) and the controls, starts the pads, lays out,
// refreshes and focuses the first card. false when the window or renderer
// cannot be made.
bool hub_create(HubWindow* hub);
// Releases the window and what it owns; the loop then ends.
void hub_destroy(HubWindow* hub);
// The event loop, until the window is destroyed.
void hub_run(HubWindow* hub);
// Handles one event as the loop does.
void hub_event(HubWindow* hub, const SDL_Event& event);

// The client size (the renderer's output).
void hub_client_size(HubWindow* hub, int32_t* w, int32_t* h);
// Lays the controls out for the client size and repaints.
void hub_relayout(HubWindow* hub);
// Shows or hides the cards, the Settings and Manual buttons and the status line.
void hub_show_home_controls(HubWindow* hub, bool show);
// Shows or hides the manual viewer's four buttons.
void hub_show_viewer_controls(HubWindow* hub, bool show);
// Moves the keyboard focus to a visible, enabled control (0: none).
void hub_set_focus(HubWindow* hub, int32_t id);
// The control command of a button: launch, settings, manual, viewer.
void hub_command(HubWindow* hub, int32_t id);
// Refreshes discovery and the status line.
void hub_refresh(HubWindow* hub, bool repaint);
// Paints the whole client (view, status line, visible controls) into c at the
// client size.
void hub_paint(HubWindow* hub, HubCanvas* c);
// Paints when needed and presents; nothing during a settings run.
void hub_present(HubWindow* hub);

// Starts game 0 or 1's program (nothing while one runs).
void launch(HubWindow* hub, int game);
// One settings run for game 0 or 1: 0 play, 1 closed (or the hub closing),
// 2 failure.
int configure_game(HubWindow* hub, int game);
// Timer 1: reaps the game when it has ended and shows the home view again,
// or ends the hub.
void hub_watch_game(HubWindow* hub);
// A quit request (SDL's quit event: mostly a stop request's signal). With no
// game running the hub ends now. Otherwise the request (the signal recorded
// by platform_stop_requested, else SIGTERM) goes on to the game once, and
// the hub ends when the game has, with its status as after a direct launch;
// a game still running kHubStopWaitMs later is ended by force.
void hub_quit(HubWindow* hub);
constexpr uint64_t kHubStopWaitMs = 10000;

// The self test (the registered event posted at start).
void hub_self_test(HubWindow* hub);
// Writes the canvas as a 32-bit top-down BMP. false on any write failure.
bool hub_write_bmp(const char* path, const HubCanvas& canvas);

// A switch of the environment, by the rule of platform_env_flag.
bool hub_env_flag(const char* name);

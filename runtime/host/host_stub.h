// Stand-ins for the runner modules that start-up, the frame loop and shutdown
<<<<<<< HEAD
// call before they exist: pacing and the wait timer, the frame utilities, run
// diagnostics (the input script's two dumps among them), the crash-report
// symbols and the built-in video mods. Each module replaces its section and
// its names.
=======
// call before they exist: hold-to-load with the save-state modal and window
// events, run diagnostics (the input script's two dumps among them), the
// crash-report symbols and the built-in video mods. Each module replaces its
// section and its names.
>>>>>>> main
#pragma once

#include <cstddef>
#include <cstdint>

struct FerroxLauncherCModProvider;
struct FerroxRuntimeUi;
struct GameVideo;
struct ReplayDisplayPolicy;
struct SDL_Renderer;
struct SDL_Texture;

<<<<<<< HEAD
// ---- Pacing and the wait timer ----------------------------------------------

// Deadline generator in performance-counter ticks.
struct FramePacer {
  uint64_t next;
  uint64_t period;
  double step_fraction;
  double fraction_acc;
  uint64_t exact_acc;
  uint32_t exact_num;
  uint32_t exact_den;
  uint32_t started;
};
// The guest-frame pacer and the interpolated presents' pacer.
extern FramePacer s_guest_pacer;
extern FramePacer s_present_pacer;
// Closes the frame wait timer.
void genesis_host_wait_shutdown(void);
// Closes the presentation trace / frees the interpolation buffer.
void genesis_present_trace_close(void);
void genesis_interp_buffer_free(void);

// ---- Frame utilities, and pacing's names the present path calls -------------

// The interlace display mode: 0 "tv", 1 "raw" (pacing's start-up choice).
extern int32_t s_interlace_display_mode;
// Phase 37 after the frame was drawn: the interpolated presents, or the wait
// for the frame's deadline (unless it runs free), then runner_present_show.
void runner_pace_present(SDL_Renderer* renderer, int turbo);
=======
// ---- Hold-to-load, the save-state modal, window events -------------------

struct GenesisLoadHold {
  uint64_t start_ms;
  int32_t source;  // 0 none, 1 controller, 2 keyboard
  int32_t slot;    // 1..9
  int32_t fired;
};
extern GenesisLoadHold s_load_hold;
extern int32_t s_load_hold_focused;  // the game window has focus
extern int32_t s_load_key;           // SDL key code of the F key of a keyboard hold
void genesis_load_hold_cancel(GenesisLoadHold* hold);
void genesis_load_hold_begin(GenesisLoadHold* hold, int32_t source, int32_t slot, uint64_t now_ms);
// The slot to load now, or 0.
int32_t genesis_load_hold_update(GenesisLoadHold* hold, uint64_t now_ms, int held, int focused);
// Destroys the hold's progress texture.
void genesis_load_hold_destroy_texture(void);
// Every event the loop and its modals read (the controllers module sees
// each one through it).
void load_hold_event(const SDL_Event* event, SDL_Window* window);
// Runs the slot menu or the rewind view until it closes; may clear *running.
void local_states_modal(SDL_Renderer* renderer, SDL_Texture* texture, int* running, int turbo);
// The loop's SDL_PollEvent: 1 with *event filled.
int window_poll_event(SDL_Event* event);
// The hold-to-load panel over the frame, just before each present.
void draw_load_hold(SDL_Renderer* renderer);
>>>>>>> main

// ---- Run diagnostics and reports ---------------------------------------------

// After each frame's layout: RAM dump, frame log, sound dumps.
void runner_frame_diagnostics(uint32_t frame);
// After the audio flush.
void runner_audio_queue_report(uint32_t frame, int turbo, size_t psg_count, size_t fm_count);
// The --hash-frames / --hash-on-mode lines for the next frame number.
void runner_hash_lines(uint32_t next_frame);
// "[presentation]" counts at the end of a run.
void runner_presentation_report(uint32_t frames);
// Input-script dumps (path as the script gives it).
void runner_write_ram_dump(const char* path);
void runner_write_vram_dump(const char* path);

// ---- Input-script dumps ---------------------------------------------------------

// The 64 KiB of work RAM / VRAM into path (a relative one in the runner's
// file folder), with the line that says how it went.
void runner_write_ram_dump(const char* path);
void runner_write_vram_dump(const char* path);

// ---- Crash-report symbols and built-in video mods -------------------------

// Entries read from the symbol file (0 when it cannot be read).
int crash_report_load_symbols(const char* path);
// The runner's mod provider over the video table's settings: the built-in
// features with their enabled flags and options (for the feedback replay;
// the launcher's entries come with the module).
const FerroxLauncherCModProvider* app_config_video_mods(const GameVideo* video, const char* settings_path);
// Pushes the widescreen-mod settings into the video table; configure's result.
int app_config_apply_video(const GameVideo* video);

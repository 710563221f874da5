// Stand-ins for the runner modules that start-up, the frame loop and shutdown
// call before they exist: hold-to-load with the save-state modal and window
// events, run diagnostics (the input script's two dumps among them) and the
// crash-report symbols. Each module replaces its section and its names.
#pragma once

#include <cstddef>
#include <cstdint>

struct FerroxRuntimeUi;
struct GameVideo;
struct HostFrameTiming;
struct ReplayDisplayPolicy;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;
union SDL_Event;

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

// ---- Run diagnostics and reports ---------------------------------------------

// After each frame's layout: RAM dump, frame log, sound dumps.
void runner_frame_diagnostics(uint32_t frame);
// After the audio flush.
void runner_audio_queue_report(uint32_t frame, int turbo, size_t psg_count, size_t fm_count);
// The --hash-frames / --hash-on-mode lines for the next frame number.
void runner_hash_lines(uint32_t next_frame);
// The hitch ring: a frame's total and its phases.
void host_hitch_update(uint32_t frame, uint32_t total_us, const HostFrameTiming* timing);
void host_timing_dump(void);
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

// ---- Crash-report symbols ------------------------------------------------------

// Entries read from the symbol file (0 when it cannot be read).
int crash_report_load_symbols(const char* path);

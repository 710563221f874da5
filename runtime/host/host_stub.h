// Stand-ins for the runner modules that start-up, the frame loop and shutdown
// call before they exist: run diagnostics (the input script's two dumps among
// them). Each module replaces its section and its names.
#pragma once

#include <cstddef>
#include <cstdint>

struct FerroxRuntimeUi;
struct GameVideo;
struct ReplayDisplayPolicy;
struct SDL_Renderer;
struct SDL_Texture;

// ---- Run diagnostics and reports ---------------------------------------------

// After each frame's layout: RAM dump, frame log, sound dumps.
void runner_frame_diagnostics(uint32_t frame);
// After the audio flush.
void runner_audio_queue_report(uint32_t frame, int turbo, size_t psg_count, size_t fm_count);
// The --hash-frames / --hash-on-mode lines for the next frame number.
void runner_hash_lines(uint32_t next_frame);
// "[presentation]" counts at the end of a run.
void runner_presentation_report(uint32_t frames);

// ---- Input-script dumps ---------------------------------------------------------

// The 64 KiB of work RAM / VRAM into path (a relative one in the runner's
// file folder), with the line that says how it went.
void runner_write_ram_dump(const char* path);
void runner_write_vram_dump(const char* path);

// Game 2's video producer: the video table kd2_video (the descriptor's first
// slot) with its wide view over a viewport record, and the services the
// adapter calls: the reset at the game's entry, the observer of the game's
// scene PCs (the retire hook), the title-screen test (the descriptor's
// title_active) and the two display-option setters (bound by the settings
// hook). Main thread; the observer runs on the game fiber between guest
// instructions.
//
// Functions, by file:
//   kd2_video.cpp         the table and its entries, the frame's acceptance,
//                         held and native frames, reset, options, traces
//   kd2_video_rows.cpp    scanline: line-0 resets, the capture's HUD-layout
//                         step, native and menu-style rows
//   kd2_video_scenes.cpp  kd2_video_observe, kd2_video_title_active, the
//                         producer epoch
#pragma once

#include <cstdint>

struct GameVideo;
struct GenesisVdp;

extern const GameVideo kd2_video;

// Forgets every observation and reads VASK_KD2_VIDEO_TRACE ("1" diagnostics,
// "2" with a line per frame). The game's entry calls it; 1 when the
// per-frame lines are on.
int kd2_video_reset(void);
// The retire hook's call at one of the 16 watched guest PCs (24-bit).
void kd2_video_observe(uint32_t pc);
// 1 while the VDP state shows the game's title screen (no world or briefing
// scene flagged). 0 for null.
int kd2_video_title_active(const GenesisVdp* machine);
// The visor offset in 8-pixel tiles, and what was last stored.
void kd2_video_visor_offset(int32_t tiles);
int32_t kd2_video_visor_requested(void);
// The free-HUD flag, stored as 0 or 1, which is the answer.
int kd2_video_free_hud(int32_t flag);
// Completed object updates, and 1 while one is under way.
uint32_t kd2_video_producer_epoch(void);
uint32_t kd2_video_producer_dirty(void);

// Stand-in for the game-2 video producer's services that the adapter calls
// (the retire hook, the entry, the settings and title hooks); the video
// module replaces this header and its .cpp.
#pragma once

#include <cstdint>

struct GenesisMachine;

// Forgets every observation (the game's entry).
void kd2_video_reset(void);
// One of the producer's watched guest PCs is about to run.
void kd2_video_observe(uint32_t pc);
// 1 while the machine shows the game's title screen.
int kd2_video_title_active(const GenesisMachine* machine);
// The display options' setters: the visor offset in 8-pixel tiles, and the
// free-HUD flag (stored as 0 or 1, which is the answer).
void kd2_video_visor_offset(int32_t tiles);
int kd2_video_free_hud(int32_t flag);

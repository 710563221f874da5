// Stand-in for the game-1 video producer's services that the entry, the
// retire hook and the UI hooks call; the video module replaces this header
// and its .cpp.
#pragma once

#include <cstdint>

// Forgets every observation (the game's entry).
void kd1_video_reset(void);
// One of the producer's watched guest PCs is about to run.
void kd1_video_observe(uint32_t pc);
// The run's language: 1 English, 0 the Japanese original.
void kd1_video_set_english(int english);
int kd1_video_english(void);
// 1 while the enhanced (wide) view is on.
int kd1_video_enhanced(void);
// The visor offset in 8-pixel tiles (-64..64).
void kd1_video_set_visor_offset_tiles(int32_t tiles);

// Stand-in for the game-2 video producer's services that the retire hook and
// the entry call; the video module replaces this header and its .cpp.
#pragma once

#include <cstdint>

// Forgets every observation (the game's entry).
void kd2_video_reset(void);
// One of the producer's watched guest PCs is about to run.
void kd2_video_observe(uint32_t pc);

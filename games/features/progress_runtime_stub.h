// Stand-in for saved progress's run-time services that the game adapters
// call; the progress module replaces this header and its .cpp.
#pragma once

#include <cstdint>

// Starts saved progress for the (language-patched) image of game 1 or 2.
void vask_progress_runtime_start(int32_t game, const uint8_t* rom, uint64_t size);
// Per-instruction observer: guest PC, work RAM and its size, D0-D7, A0-A7.
void vask_progress_runtime_before(uint32_t pc, const uint8_t* ram, uint32_t ram_size, const uint32_t* d,
                                  const uint32_t* a);

// Stand-in for saved progress's run-time services that the game adapters
// call; the progress module replaces this header and its .cpp.
#pragma once

#include <cstdint>

// Remembers the folder of the progress files (that of the settings file).
void vask_progress_runtime_settings(const char* settings_path);
// The accepted game-1 identities for the next start: count SHA-256 texts of
// 64 hexadecimal digits (1..8).
void vask_progress_runtime_kd1_identities(const char* const* identities, uint32_t count);
// Starts saved progress for the (language-patched) image of game 1 or 2.
void vask_progress_runtime_start(int32_t game, const uint8_t* rom, uint64_t size);
// Per-instruction observer: guest PC, work RAM and its size, D0-D7, A0-A7.
void vask_progress_runtime_before(uint32_t pc, const uint8_t* ram, uint32_t ram_size, const uint32_t* d,
                                  const uint32_t* a);
// The pad word (GenesisPadBits) the game gets for port 0 or 1 this frame.
uint16_t vask_progress_runtime_input(int32_t port, uint16_t buttons);
// 1 while a saved-progress prompt shows, with its selected choice and text
// (either out-argument may be null); 0 otherwise.
int vask_progress_runtime_prompt(int32_t* choice, const char** text);
// The prompt's kind: 0 none, 1 password screen, 2 ending save.
int32_t vask_progress_runtime_prompt_kind(void);
// 1 and cleared when a level-navigation request is pending.
int vask_progress_runtime_take_navigation_request(void);
// The game-1 navigation state as the Extras notice; cancel: also cancels a
// running password replay.
void vask_progress_runtime_navigation_status(const char* text, int32_t cancel);

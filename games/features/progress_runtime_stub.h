// Stand-in for saved progress's run-time services that the game adapters
// call; the progress module replaces this header and its .cpp.
#pragma once

#include <cstdint>

// Sets the folder of the progress files: the settings file's.
void vask_progress_runtime_settings(const char* settings_path);
// The accepted game-1 identities for the next start: count SHA-256 texts of
// 64 hexadecimal digits (1..8).
void vask_progress_runtime_kd1_identities(const char* const* identities, uint32_t count);
// Starts saved progress for the (language-patched) image of game 1 or 2.
void vask_progress_runtime_start(int32_t game, const uint8_t* rom, uint64_t size);
// Per-instruction observer: guest PC, work RAM and its size, D0-D7, A0-A7.
void vask_progress_runtime_before(uint32_t pc, const uint8_t* ram, uint32_t ram_size, const uint32_t* d,
                                  const uint32_t* a);
// Port 0 or 1's GenesisPadBits for the frame, rewritten while a stored
// password is replayed or a prompt is answered.
uint16_t vask_progress_runtime_input(int32_t port, uint16_t pad_bits);
// Non-zero while a prompt shows; fills the selected choice and the prompt's
// text when asked (either may be null).
int vask_progress_runtime_prompt(int32_t* selected, const char** text);
// The showing prompt's kind: 2 the ending's save prompt, any other the
// progress prompt.
int32_t vask_progress_runtime_prompt_kind(void);
// Runs a menu action ("vask.save"; id may be null): 1 when handled.
int vask_progress_runtime_action(const char* action_id);
// 1 and cleared when a level-navigation request is pending.
int vask_progress_runtime_take_navigation_request(void);
// The game-1 navigation state as the Extras notice; cancel: also cancels a
// running password replay.
void vask_progress_runtime_navigation_status(const char* text, int32_t cancel);

// Saved progress at run time: the one module through which a game program
// uses it. It takes the image's identity (SHA-256 of the image as patched for
// the language), chooses the progress file, loads or migrates it, owns the
// store, the password session, the password-screen replay and the game-1
// prompt, keeps a status text and serves Extras its level list. One instance
// per process, main thread only; every hook does nothing until a start
// succeeded.
#pragma once

#include <cstdint>

// The accepted game-1 identities (64 hexadecimal digits each) for the next
// start; the list is borrowed and must outlive the run.
void vask_progress_runtime_kd1_identities(const char* const* identities, uint32_t count);
// Clears the progress file and the started state; the folder of the progress
// files becomes the settings path's up to its last '/' or '\' ("./" without
// one; none for a null path or one of 1,800 bytes or more).
void vask_progress_runtime_settings(const char* settings_path);
// Starts saved progress for the image of game 1 or 2 (borrowed for the run).
// 1 when ready. A start that leaves saving off shows its status as the Extras
// notice. One whose progress file exists but cannot be loaded ("SAVE FILE
// COULD NOT BE READ", game 1's "SAVED PROGRESS COULD NOT BE LOADED") also
// shows it as a toast once after the settings were loaded, never touches the
// file, answers "vask.save" with that status, and still offers game 1's
// levels that the achievements open: the hooks run, the result is 0.
int vask_progress_runtime_start(int32_t game, const uint8_t* image, uint64_t size);
// Before every guest instruction: guest PC, the 64 KiB work RAM from $FF0000
// (guest byte order) and its size, D0-D7 and A0-A7. A replay writes work RAM
// and the low words of D2-D4. 1 when pc lies in a block it watches (it may
// have acted); 0 when it did nothing, as it does there whatever the state.
int vask_progress_runtime_before(uint32_t pc, uint8_t* ram, uint32_t ram_size, uint32_t* d, uint32_t* a);
// Port 0's pad word (GenesisPadBits) for the frame, replaced while a replay
// or the prompt owns the pad; other ports pass unchanged.
uint16_t vask_progress_runtime_input(int32_t port, uint16_t pad_bits);
// "vask.save": saves the shown password and opens Extras with the result;
// 1 when handled (only that id).
int vask_progress_runtime_action(const char* action_id);
// The last status text.
const char* vask_progress_runtime_status(void);
// Nonzero while the game-1 prompt shows, with its choice and text (either
// pointer may be null).
int vask_progress_runtime_prompt(int32_t* choice, const char** text);
// The showing prompt's kind: 1 password screen, 2 ending save, 0 none.
int32_t vask_progress_runtime_prompt_kind(void);
// 1 when a game-1 level load waits for the adapter's navigation to the
// password screen; the request is cleared either way.
int vask_progress_runtime_take_navigation_request(void);
// The adapter's navigation state as the status and Extras notice (null:
// empty; cut to 127 characters); cancel also cancels a running replay.
void vask_progress_runtime_navigation_status(const char* text, int32_t cancel);

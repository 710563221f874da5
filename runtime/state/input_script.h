// Input scripts: a text file that plays the pads of players 1 to 6 by host
// frame, waits for frames or guest RAM values, checks and writes guest RAM
// and A7, and asks the runner for state saves and loads, a game restart, RAM
// and VRAM dumps, screenshots and the process's end. Loaded once at start-up
// (--input-script), ticked once per host frame after the frame's simulation;
// the runner then takes the requests the tick left. The file format is in
// input_script.md. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// Clears the module and parses the file: a relative path in the user folder
// (GENESIS_USER_DIR, else the program's folder); an absolute path or one with
// a ".." component is refused. 1 (the script is then active) after
// "input_script: loaded %d directives from %s"; 0 after the line saying why
// (the module stays cleared and inactive).
int input_script_load(const char* path);

// One tick at host frame frame (1-based): timed releases, the frame wait,
// then directives until a WAIT, an unmet WAIT_RAM or EXIT. The readers take a
// 24-bit guest address (a missing one reads 0); a missing writer skips its
// write. A failed ASSERT_RAM8/16 writes a crash report and ends the process
// with exit code 3 inside the tick.
void input_script_tick(uint64_t frame, uint8_t (*read8)(uint32_t), uint16_t (*read16)(uint32_t),
                       void (*write8)(uint32_t, uint8_t), void (*write16)(uint32_t, uint16_t),
                       void (*write32)(uint32_t, uint32_t));

// A script is loaded and active.
bool input_script_active(void);
// Player 0..5's held buttons (the low byte of GenesisPadBits); 0 without an
// active script or for another player.
uint8_t input_script_player_mask(int player);
// The script names player 0..5 (PLAYER, HOLD or PRESS).
bool input_script_player_used(int player);
// Player 1's held buttons.
uint8_t input_script_held_mask(void);

// One-shot requests: when one of that kind is pending, its path goes into
// buffer (cut to size, NUL-terminated), the request is cleared and the result
// is true; else false. Paths are relative to the user folder as the script
// wrote them.
bool input_script_take_screenshot(char* buffer, size_t size);
bool input_script_take_save_state(char* buffer, size_t size);
bool input_script_take_load_state(char* buffer, size_t size);
bool input_script_take_ram_dump(char* buffer, size_t size);
bool input_script_take_vram_dump(char* buffer, size_t size);
// The same for a game restart: its 24-bit guest address into *address.
bool input_script_take_restart_game(uint32_t* address);

// The runner could not carry out the request it took last (a state file
// not saved or loaded, a dump or screenshot not written): prints
// "input_script: line %d: %s failed at frame %llu" with the directive's line
// and keyword; the runner then ends the run with exit code 3.
void input_script_request_failed(uint64_t frame);
// The run ends for another reason than the script's EXIT: when a directive
// has not run yet, prints "input_script: ended at frame %llu before line %d"
// and answers true (the runner's exit code is then 3). False without an
// active script, after EXIT, or when every directive ran.
bool input_script_unfinished(uint64_t frame);

// EXIT ran: the runner ends the process with input_script_exit_code().
bool input_script_should_exit(void);
int32_t input_script_exit_code(void);
// The script writes guest state: it holds a WRITE_RAM8/16/32, WRITE_CPU_A7,
// RESTART_GAME, SAVE_STATE or LOAD_STATE directive.
bool input_script_mutates_state(void);

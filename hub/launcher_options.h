// The hub's command line: the options record, its parser, the help text, the
// integration text of --integration-info, and a game program's command line
// built from the record (as one quoted text, and as the argument vector the
// hub starts games with). Texts are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>

struct HubLaunchOptions {
  int32_t game;  // 0 none named, 1 game 1 ("kd1"), 2 game 2 ("kd2")
  int32_t no_launcher;
  int32_t setup;  // becomes "--launcher" on a game's command line
  int32_t fullscreen;
  int32_t help;
  int32_t integration_info;
  const char* rom;         // as typed, or null; borrowed from the argument vector
  const char* widescreen;  // "off", "16:9", "fit" or null; borrowed the same way
};

// The capacity, terminator included, of a game program's command line.
constexpr size_t VASK_LAUNCH_COMMAND_CAPACITY = 8192;
// Program, "--no-launcher", "--launcher", "--fullscreen", "--widescreen",
// mode, ROM, and the closing null.
constexpr int VASK_LAUNCH_ARGV_MAX = 8;

// Parses argv[1..argc-1] (argv[0] is the program) into *options, which it
// clears first. 1 on success; 0 with the reason in error (when given, cut to
// error_cap - 1 bytes and terminated).
int vask_launcher_options_parse(int argc, const char* const* argv, HubLaunchOptions* options, char* error,
                                size_t error_cap);

// The constant help text, lines ending in LF.
const char* vask_launcher_options_help(void);

// The constant integration text: one line of JSON ending in LF.
const char* vask_launcher_integration_info(void);

// The command line of program started with the record's no_launcher, setup,
// fullscreen, widescreen and rom, every argument in double quotes by the
// Windows splitting rules, into out (capacity cap, terminator included). 1
// when all of it fitted; 0 with out empty otherwise, also for a null record,
// a null or empty program, a null out or a zero cap.
int vask_launcher_options_command(const HubLaunchOptions* options, const char* program, char* out, size_t cap);

// The same arguments in the same order as a null-terminated argument vector
// (pointers borrowed from program, the record and constant texts; no text is
// ever split again or handed to a shell). 1 with the count in *argc when
// their command line would fit VASK_LAUNCH_COMMAND_CAPACITY; 0 with *argc 0
// and argv[0] null otherwise (or for the same missing inputs).
int vask_launcher_options_argv(const HubLaunchOptions* options, const char* program,
                               const char* argv[VASK_LAUNCH_ARGV_MAX], int* argc);

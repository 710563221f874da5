// A headless program over the end-to-end host: reads a ROM image, starts the
// machine in the runner's order and runs frames (pad 1 from the built-in
// script), printing hash lines (and the last frame's co-simulation hash) and
// writing the last frame as PNG. cart_run is built on it (the game programs
// run on the runner's main). The program's descriptor is g_game_spec, as
// always.
// --wav captures every frame's mixed sound (there is no audio device).
//
//   <name> [--frames N] [--rom FILE | ROM] [--png FILE] [--wav FILE] [--hash-frames a,b,...]
//          [--load-state FILE] [--save-state FILE] [--load-sections FILE]
//          [--save-sections FILE] [--quiet]
#pragma once

#include <cstddef>
#include <cstdint>

struct E2eHeadless {
  // Tag of every line ("[cart_run] ..."), the usage text and the default
  // picture "<name>.png" in the runner's file folder.
  const char* name;
  // Image run without --rom; null: the ROM path is the one argument that is
  // not an option, and there is no --rom.
  const char* default_rom;
  // 1 offers the state and sections files (--load-state ... --save-sections).
  int state_files;
  // Called with the image before the machine starts (null: none): 1 runs it;
  // 0 ends the program with exit code 1 (the check printed why).
  int (*check_image)(const uint8_t* bytes, size_t size);
  // Called after the run (null: exit code 0): prints the program's verdict
  // line unless quiet and answers the exit code.
  int (*verdict)(int quiet);
};

// main of such a program. Exit code: the verdict's, 1 when start-up, the
// image check, a state file or the picture failed, 2 for a bad option
// (numbers: decimal digits within 64 bits, nothing after them).
int e2e_headless_main(int argc, char** argv, const E2eHeadless* program);

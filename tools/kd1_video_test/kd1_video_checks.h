// The checks of kd1_video_test: game 1's video table driven directly with
// synthetic VDP states, guest RAM and ROM (this file pair's own g_ram and
// g_rom), each native row captured by the real renderer.
#pragma once

#include <cstdint>

// Runs the fourteen groups in order. Returns 0 when every check held; the
// first failing check prints "Assertion failed: <expression>, file
// tests/kd1_video_test, line <n>" to standard error and aborts.
int kd1_video_checks_run(void);

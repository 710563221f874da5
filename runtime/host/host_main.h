// The runner's main: a game program calls it from its own main after its own
// checks. It knows the game only through g_game_spec: start-up in its fixed
// order, the frame loop, the ordered shutdown. Main thread, once a process.
#pragma once

// The process exit code: 0 normal end, 1 start-up failure, 2 option error,
// invalid catalogue or failed diagnostic run, 42 quit to desktop.
int genesis_runner_main(int argc, char** argv);

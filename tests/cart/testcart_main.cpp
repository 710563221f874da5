// TestcartAOT: a game program over the end-to-end cartridge, run by the
// runner's main like a shipped game.
#include "runtime/host/host_main.h"

int main(int argc, char** argv) { return genesis_runner_main(argc, argv); }

// kd1_video_test: checks game 1's video table against synthetic machine
// states. No options, no files: exit 0 without output when every check
// holds; otherwise the first failing check on standard error and an abort.
#include "tools/kd1_video_test/kd1_video_checks.h"

int main() { return kd1_video_checks_run(); }

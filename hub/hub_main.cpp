// VaskorinLauncher, the hub program: its command line. The parse errors and
// the help text go to the player in message boxes titled "Vaskorin"; the
// integration text goes to standard output with nothing else happening.
// The hub's window is not built yet: any other start ends with a line saying
// so and exit code 1.
#include <cstdio>
#include <cstring>

#include "hub/launcher_options.h"
#include "platform/message_box.h"
#include "platform/process.h"

namespace {
HubLaunchOptions options;
}

int main(int argc, char** argv) {
  char error[256];
  if (!vask_launcher_options_parse(argc, argv, &options, error, sizeof error)) {
    platform_message_box("Vaskorin", error, PLATFORM_MESSAGE_ERROR);
    return 2;
  }
  if (options.integration_info) {
    const char* text = vask_launcher_integration_info();
    return platform_stdout_write(text, std::strlen(text)) ? 0 : 1;
  }
  if (options.help) {
    platform_message_box("Vaskorin", vask_launcher_options_help(), PLATFORM_MESSAGE_PLAIN);
    return 0;
  }
  std::fputs("[hub] The hub window is not built yet; only --help and --integration-info answer.\n", stderr);
  return 1;
}

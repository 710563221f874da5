// Vaskorin: the program the player starts from the product's root folder.
// It starts the hub in data/ with the arguments it was given, unchanged and
// in order, and ends at once without waiting for it. A stop request (SIGTERM,
// SIGINT, SIGHUP) that reaches it before it ends goes on to the hub it started;
// one while its box is up ends the box, and the stub still ends with 1.
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/message_box.h"
#include "platform/process.h"

namespace {

constexpr size_t kPathMax = 2048;  // the program's own path, with its terminator
constexpr size_t kDataPathMax = 2200;

}  // namespace

int main(int argc, char** argv) {
  platform_stop_requests_catch();
  char self[kPathMax];
  if (!platform_program_path(self, sizeof self) || !self[0]) return 1;
  char* slash = std::strrchr(self, '/');
  if (!slash) return 1;
  *slash = 0;  // the root folder ("" for a program at "/")
  char hub[kDataPathMax], data[kDataPathMax];
  if (std::snprintf(hub, sizeof hub, "%s/data/VaskorinLauncher", self) >= int(sizeof hub) ||
      std::snprintf(data, sizeof data, "%s/data", self) >= int(sizeof data))
    return 1;
  std::vector<const char*> args;
  args.push_back(hub);
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  long pid = 0;
  if (!platform_process_spawn(hub, args.data(), data, &pid)) {
    platform_message_box("Vaskorin",
                         "data/VaskorinLauncher was not found. Keep Vaskorin next to the data and roms folders.",
                         PLATFORM_MESSAGE_ERROR);
    return 1;
  }
  if (const int stop = platform_stop_requested()) platform_process_signal(pid, stop);
  return 0;
}

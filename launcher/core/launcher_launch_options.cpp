// Launch options: the launcher switches of a host's command line and the
// game version text the launcher shows.
#include <cstdio>
#include <cstring>

#include "launcher/core/launcher_services.h"

namespace {

char g_game_version[128];

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

}  // namespace

int ferrox_launcher_parse_cli_args(int* argc, char** argv) {
  if (!argc || !argv || *argc <= 0) return FERROX_LAUNCHER_CLI_NONE;
  const int count = *argc;
  for (int i = 1; i < count; ++i)
    if (!argv[i]) return FERROX_LAUNCHER_CLI_NONE;

  int result = FERROX_LAUNCHER_CLI_NONE;
  int kept = 1;
  int i = 1;
  for (; i < count; ++i) {
    const char* a = argv[i];
    if (is(a, "--")) break;
    if (is(a, "--no-launcher") || is(a, "--skip-launcher")) {
      result = FERROX_LAUNCHER_CLI_SKIP;
    } else if (is(a, "--launcher")) {
      result = FERROX_LAUNCHER_CLI_SHOW;
    } else {
      argv[kept++] = argv[i];
    }
  }
  for (; i < count; ++i) argv[kept++] = argv[i];
  // A vector with nothing removed keeps its own end: the entry after the
  // last may not belong to the caller's array.
  if (kept < count) argv[kept] = nullptr;
  *argc = kept;
  return result;
}

bool ferrox_launcher_cli_should_skip(int cli_result, int skip_setting) {
  if (cli_result == FERROX_LAUNCHER_CLI_SKIP) return true;
  return skip_setting != 0 && cli_result != FERROX_LAUNCHER_CLI_SHOW;
}

void ferrox_launcher_set_game_version(const char* text) {
  std::snprintf(g_game_version, sizeof g_game_version, "%s", text ? text : "");
}

const char* ferrox_launcher_get_game_version(void) { return g_game_version; }

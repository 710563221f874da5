// The netplay launch hand-off: the record path taken from the environment,
// the record read whole, the client's accept and settle, the mods cleared for
// the match, and the status reply next to the record.
#include "launcher/core/launcher_handoff.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/core/ferrox_mod_provider.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

constexpr const char* kLaunchVariable = "FERROX_NETPLAY_LAUNCH";
constexpr const char* kNoClient =
    "this build of the game cannot start a match it did not negotiate itself; update the game";
constexpr size_t kStatusPathMax = 1099;

// The record's bytes with a NUL after them; freed with the record on every
// path out of the hand-off.
struct Record {
  char* text = nullptr;
  ~Record() { std::free(text); }
};

// Reads the record at path into r; "" or the failure's reason into why.
void read_record(const char* path, Record* r, char* why, size_t why_size) {
  uint64_t size = 0;
  const int fd = platform_file_open_regular(path, &size);
  if (fd < 0) {
    std::snprintf(why, why_size, "cannot read the launch record %s", path);
    return;
  }
  if (size == 0 || size > uint64_t(LAUNCHER_HANDOFF_RECORD_MAX)) {
    platform_file_close(fd);
    std::snprintf(why, why_size, "the launch record %s is empty or too large", path);
    return;
  }
  r->text = static_cast<char*>(std::malloc(size_t(size) + 1));
  if (!r->text || platform_file_read(fd, r->text, size_t(size)) != (long long)size) {
    platform_file_close(fd);
    std::snprintf(why, why_size, "cannot read the launch record %s", path);
    return;
  }
  platform_file_close(fd);
  r->text[size] = 0;
  why[0] = 0;
}

// {"ok":true} or {"ok":false,"why":"..."} with a line feed, stored whole;
// a status that cannot be stored is left out.
void write_status(const char* record_path, const char* why) {
  char path[kStatusPathMax + 1];
  const int n = std::snprintf(path, sizeof path, "%s.status", record_path);
  if (n < 0 || size_t(n) >= sizeof path) return;
  std::string body;
  if (!why) {
    body = "{\"ok\":true}\n";
  } else {
    body = "{\"ok\":false,\"why\":\"";
    for (const char* p = why; *p; ++p) {
      const unsigned char c = static_cast<unsigned char>(*p);
      if (c == '"' || c == '\\') body += '\\';
      body += c < 32 ? ' ' : char(c);
    }
    body += "\"}\n";
  }
  platform_atomic_store_in_place(platform_atomic_file_store(path, body.data(), body.size()), path, "launcher");
}

int fail(const char* record_path, const char* why) {
  std::fprintf(stderr, "netplay handoff: %s\n", why);
  if (record_path) write_status(record_path, why);
  return 1;
}

}  // namespace

int ferrox_launcher_netplay_handoff(FerroxLauncherCSettings* settings, const FerroxLauncherCIntegration* integration,
                                    const char* default_rom_path, char* out, size_t out_size) {
  const char* value = std::getenv(kLaunchVariable);
  if (!value || !value[0]) return -1;
  char path[LAUNCHER_HANDOFF_PATH_MAX + 1];
  const size_t length = std::strlen(value);
  std::snprintf(path, sizeof path, "%s", value);
  platform_env_remove(kLaunchVariable);

  char why[2048];
  // A longer path would be cut to the name of some other file: neither that
  // file nor a status beside it belongs to the starting process.
  if (length > LAUNCHER_HANDOFF_PATH_MAX) {
    std::snprintf(why, sizeof why, "cannot read the launch record %s", path);
    return fail(nullptr, why);
  }

  const FerroxLauncherCNetplayCallbacks* np = integration ? integration->netplay : nullptr;
  if (!np || !np->accept_launch_record || !np->settle) return fail(path, kNoClient);

  Record record;
  read_record(path, &record, why, sizeof why);
  if (why[0]) return fail(path, why);

  char reason[LAUNCHER_HANDOFF_REASON] = {};
  if (np->accept_launch_record(np->user_data, record.text, reason, sizeof reason) != 0) {
    reason[sizeof reason - 1] = 0;
    return fail(path, reason[0] ? reason : "the game refused the launch record");
  }

  FerroxLauncherCNetplayMatch match;
  std::memset(&match, 0, sizeof match);
  if (!np->settle(np->user_data, &match) || !match.valid) {
    const char* error = np->last_error ? np->last_error(np->user_data) : nullptr;
    const bool said = error && error[0];
    std::snprintf(why, sizeof why, "the game could not settle the match%s%s", said ? ": " : "", said ? error : "");
    return fail(path, why);
  }

  const char* rom = default_rom_path ? default_rom_path : "";
  const FerroxLauncherCModProvider* mods = integration->mods;
  if (mods && mods->clear_for_match && !mods->clear_for_match(mods->user, rom))
    return fail(path, "the game's mods could not be cleared for the match");

  if (np->after_settle) np->after_settle(np->user_data);
  if (settings) std::memcpy(settings->netplay_match, &match, sizeof match);
  if (out && out_size) std::snprintf(out, out_size, "%s", rom);

  std::fprintf(stderr, "netplay handoff: %s -> session %u, slot %d\n", path, unsigned(match.session), int(match.slot));
  write_status(path, nullptr);
  return 0;
}

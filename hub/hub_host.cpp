// The hub's host pieces for the shared settings, input and controller code.
#include "hub/hub_host.h"

#include <cstdio>

#include "hub/launcher_discovery.h"
#include "runtime/host/app_config.h"
#include "runtime/host/controller_profiles.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/game_video.h"
#include "runtime/host/input_map.h"
#include "runtime/state/diagnostic_replay.h"

namespace {

GameSpec make_spec(void) {
  GameSpec s = {};
  s.controller_prepare = vask_controller_prepare;
  s.controller_mask = vask_controller_mask;
  s.controller_removed = vask_controller_removed;
  return s;
}

int video_configure(const char* mode) { return mode ? 1 : 0; }
// Read from the configuration at each call, so a changed setting counts without building the
// description again.
int video_enabled(void) { return g_app_config.mod_widescreen_enabled; }
int video_width(int, int, int, int) { return 398; }

GameVideo make_video(void) {
  GameVideo v = {};
  v.configure = video_configure;
  v.enabled = video_enabled;
  v.width = video_width;
  return v;
}

// The labels the game programs give their known images.
const char* dump_label(int game, int32_t role) {
  switch (role) {
    case LD_ROLE_OWN: return hub_game_title(game);
    case LD_ROLE_ORIGINAL: return "Japanese original";
    default: return game == 2 ? "English gameplay prompts (partial)" : "English translation";
  }
}

}  // namespace

// Every slot empty but the controller-profile hooks.
const GameSpec g_game_spec = make_spec();
// Filled by a function call, possibly only at program start, so static initialisers in other
// source files must not rely on its contents.
const GameVideo video = make_video();
const char* const patterns[kHubPatternCount] = {"*.md", "*.bin", "*.gen", "*.68k"};

// No replay is ever played in the hub.
int genesis_replay_playing(void) { return 0; }

int bindings(int32_t player, int32_t button, int32_t* scancode, int32_t* kind, int32_t* index, int32_t* sign) {
  return runtime_binding_snapshot(player, button, scancode, kind, index, sign);
}

// Games count from 1 here, while the hub's arrays count from 0. Any number but 2 gives the first
// game's title.
const char* hub_game_title(int game) { return game == 2 ? "Vaskorin 2 Special" : "Vaskorin"; }

// The rows' crc32 pointers lead into the crc array of the same struct. A copied HubKnownDumps
// would still point into the one it was copied from, so fill it where it will be used and keep it
// alive as long as its rows.
void hub_known_dumps(int game, HubKnownDumps* out) {
  *out = HubKnownDumps{};
  for (uint64_t i = 0; i < revisions_count && size_t(out->count) < kHubKnownDumpsMax; ++i) {
    const KnownRevision& r = revisions[i];
    if (r.game != game) continue;
    const int32_t role = revision_roles[i];
    if (role == LD_ROLE_OWN && !out->has_expected) {
      out->expected_crc32 = r.crc32;
      out->has_expected = 1;
    }
    // Taken before count goes up below, so the text and its row share one index. A CRC of 0x1A2B
    // becomes "00001A2B", which with its terminator fills the 9 bytes.
    char* crc = out->crc[out->count];
    std::snprintf(crc, sizeof out->crc[0], "%08X", unsigned(r.crc32));
    FerroxLauncherCKnownDump& row = out->rows[out->count++];
    row = FerroxLauncherCKnownDump{};
    row.name = dump_label(game, role);
    row.sha256 = "";
    row.sha1 = "";
    row.crc32 = crc;
    row.accepted = 1;
    row.note = "";
  }
  // The placeholder makes count 1 but leaves has_expected at 0, so only has_expected tells whether
  // expected_crc32 means anything.
  if (out->count == 0) {
    FerroxLauncherCKnownDump& row = out->rows[out->count++];
    row = FerroxLauncherCKnownDump{};
    row.name = "a ROM this build was made for (it was made without any)";
    row.sha256 = row.sha1 = row.crc32 = "";
    row.accepted = 1;
    row.note = "";
  }
}

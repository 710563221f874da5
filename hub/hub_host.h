// What the shared settings, input and controller code needs of its host in
// the hub: the game descriptor (only the controller-profile hooks), the video
// description the built-in video mods are built over, the ROM patterns, the
// binding snapshot, and the known dumps of this build as the launcher's rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/core/ferrox_launcher.h"

struct GameVideo;

// configure answers 1 for a configuration (0 for none), enabled the
// widescreen-mod setting of g_app_config, width 398 columns.
extern const GameVideo video;
// "*.md", "*.bin", "*.gen", "*.68k".
extern const char* const patterns[];
constexpr int32_t kHubPatternCount = 4;
// The launcher's binding snapshot: player 0..5's key and controller binding
// of button 0..11 from g_input_map; 0 out of range or for a missing output.
int bindings(int32_t player, int32_t button, int32_t* scancode, int32_t* kind, int32_t* index, int32_t* sign);

// The title of game 1 or 2 ("Vaskorin", "Vaskorin 2 Special").
const char* hub_game_title(int game);

constexpr size_t kHubKnownDumpsMax = 16;
struct HubKnownDumps {
  FerroxLauncherCKnownDump rows[kHubKnownDumpsMax];
  char crc[kHubKnownDumpsMax][9];  // "%08X" of each row
  int32_t count;
  uint32_t expected_crc32;  // the CRC-32 the game program is built for
  int32_t has_expected;
};

// Fills the rows of game 1 or 2 from `revisions` (at most kHubKnownDumpsMax):
// each row's CRC-32 as 8 upper-case hexadecimal digits, flag 1, and the label
// the game program gives the same image (its title for the image it is built
// for). The expected CRC-32 is that image's. A build that knows no dump of
// the game gets one accepted row without any digest, which no file matches,
// so that the launcher refuses every ROM the hub refuses and says what is
// needed.
void hub_known_dumps(int game, HubKnownDumps* out);

// What a launcher run keeps for the screens beside the ImGui context: the
// polled gamepads, the pad-navigation switch and the shared pictures. All of
// it is set up by launcher_backend_run and released at its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "launcher/core/launcher_platform.h"

// The connected gamepads, polled every frame.
extern LauncherGamepadInfo g_pads[LAUNCHER_GAMEPAD_SLOTS];
extern int g_pad_count;
// A gamepad button was pressed in this run: ImGui may be driven by the pad.
extern bool s_pad_nav_armed;
// A pad input that a binding capture took may still be held: until every
// pad is at rest again no pad press reaches the interface (navigation,
// the footer's shortcut, a host view's back button).
extern bool s_capture_pad_held;
// Escape was pressed with nothing to close or cancel: the frame goes one
// step back (the view's "< Back", or RESUME over a running game).
extern bool s_escape_back;

// The pictures of a run; all zero when the file is missing or unreadable.
extern LauncherTexture g_boxart;
extern LauncherTexture g_pad;
extern LauncherTexture g_pad_analog;
extern LauncherTexture g_pad_digital;
extern LauncherTexture g_brand;
extern LauncherTexture g_wordmark;
extern LauncherTexture g_cart[5];
extern LauncherTexture g_tpak;
extern LauncherTexture g_verdict_ok;
extern LauncherTexture g_verdict_warn;
extern LauncherTexture g_verdict_bad;
extern LauncherTexture g_verdict_none;
extern LauncherTexture g_memcard;

// The transfer-pak panel's cartridge pictures: empty, red, blue, yellow, green.
extern const char* const kCartFiles[5];

// The cover gallery of disc profiles, kept across frames.
struct ArtworkCache {
  std::string key;                        // the disc serial it was built for
  std::vector<std::string> files;         // cover files of the last scan
  std::vector<LauncherTexture> textures;  // the covers that loaded
  uint32_t index = 0;                     // the cover shown
  bool gallery_open = false;
};
extern ArtworkCache g_artwork;

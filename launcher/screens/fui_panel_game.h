// The dashboard's game panel: the hero picture of a cartridge or the cover
// gallery and disc verdict of a disc profile, the media verdict and facts,
// the buttons that choose the game file, and the BIOS, error, MSU-1 and save
// rows. Also the game-file pick requests shared with the setup wizard and the
// lobby room, and the cover-file scanner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_platform.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/screens/fui_pickers.h"

// Set by the dashboard before it draws the panel: the column's height and
// whether the panel fills what is left of it.
extern float g_game_visible_h;
extern bool g_game_fill_h;

// A cover file is looked at only up to this many bytes; the covers kept for
// one serial hold at most this many pixels together.
constexpr uint64_t kArtworkFileLimit = 33554432u;
constexpr uint64_t kArtworkPixelBudget = 33554432u;

namespace launcher_artwork {
// The cover files of root/key: regular files (no links) ending in .png,
// .jpg, .jpeg or .tga (any case) of at most kArtworkFileLimit bytes, ordered
// by rank, then by path. Empty for a key that is not 1-64 characters of
// [A-Za-z0-9._-] or that starts with ".", and when the folder cannot be read.
std::vector<std::string> scan(const std::string& root, const std::string& key);
// 0 when the file name contains "front" (any case), 1 "back", 2 "disc", else 3.
int rank(const std::string& path);
}  // namespace launcher_artwork

// The registry's draw function: draw_game_panel filling when g_game_fill_h.
void panel_game_draw(LauncherModel* model, const LauncherTheme* theme);
// The panel in a child "game"; with fill it takes the remaining height,
// else its content's.
void draw_game_panel(LauncherModel* model, const LauncherTheme* theme, bool fill);
// The picture fitted to height (and width), centred in width with a rounded
// outline; the placeholder cartridge without one. Reserves its size.
void hero_boxart_centered(const LauncherTexture& texture, float height, float width);
// The disc verdict line, the disc choice and the checklist, width wide.
void draw_verdict_block(LauncherModel* model, const LauncherTheme* theme, float width);

// The rows the panel keeps below its picture, in pixels.
float game_panel_reserved_height(const LauncherModel* model);
// The picture height for a column visible_h high with reserved pixels under
// it and pad_y of vertical window padding: at most 368, 0 (none) below 96.
float game_panel_picture_height(float visible_h, float pad_y, float reserved);
// Rebuilds g_artwork for the disc serial when it changed: frees the old
// covers, scans root (the host's artwork folder, else the assets' "artwork")
// and loads the covers within kArtworkPixelBudget.
void game_panel_refresh_artwork(const LauncherModel* model);

// An open-file request for the game: title (empty or null: "Select game
// file"), the non-null patterns, the description when not null, the start
// path (the selected media when it is a regular file, else FERROX_DISC_HINT's
// file, else empty) and in_setup. No completion.
PickRequest rom_pick_request(const LauncherModel* model, const char* title, const char* const* patterns,
                             int32_t count, const char* description, bool in_setup);
// rom_pick_request answered through ui_pick into launcher_model_set_rom.
void request_rom_picker(LauncherModel* model, const char* title, const char* const* patterns, int32_t count,
                        const char* description, bool in_setup);

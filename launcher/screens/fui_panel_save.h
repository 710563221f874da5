// The dashboard's save panel: the battery save and game-password row, the
// memory-card cells with their block maps, and the entry to the memory-card
// manager. The save row is shared with the game panel.
#pragma once

#include <cstdint>
#include <string>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

// The password edit buffer (127 characters) and whether the password row is
// being edited; kept across frames.
extern char s_pw_buf[128];
extern bool s_pw_editing;

void panel_save_draw(LauncherModel* model, const LauncherTheme* theme);
// The password row and the native save row.
void draw_save_row(LauncherModel* model, const LauncherTheme* theme);
// One memory-card cell (slot 0 or 1).
void draw_memcard_slot(LauncherModel* model, const LauncherTheme* theme, int32_t slot);

// How the cells of the memory-card panel are laid out in avail pixels with
// gap pixels between them: the cell width and the cells on a row.
struct SaveCellLayout {
  float cell_width;
  int32_t columns;
};
SaveCellLayout save_cell_layout(int32_t cells, float avail, float gap);

// The card picture's height: 108 normally; in the fill layout
// min(width x 0.5 x 41 / 37, height - 110) kept within 92..200.
float memcard_picture_height(bool fill, float avail_width, float avail_height);

// The save file's shown name: the last path component (at most 127 bytes of
// whole characters), shortened from the end with "…" until it fits width in
// the current font ("…" alone when nothing does).
std::string save_file_label(const char* path, float width);

// The card's name: the last component of its path (at most 39 bytes of
// whole characters), or the translated "Memory Card" and the slot number
// when the path is empty or ends in a separator.
std::string memcard_name(const LauncherModel* model, int32_t slot);

// Used blocks among the low 15 bits of the slot's block map.
int32_t memcard_used_count(const LauncherModel* model, int32_t slot);

// The dashboard's controller card: a tab per player, the pad picture, the
// pad mode, the input source, "Configure" and the connection status; and
// the input-source list shared with the controller configuration view.
#pragma once

#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

// The selected player tab; reset to 0 when not below the visible player count.
extern int s_player_tab;

// The card: the registry's draw function of the "controller" row.
void panel_controller_draw(LauncherModel* model, const LauncherTheme* theme);
// One player's card, width wide.
void draw_player_panel(LauncherModel* model, const LauncherTheme* theme, int32_t player, float width);
// One entry of the source list, with what choosing it does.
enum : int32_t {
  kSourceChooseAutomatic,     // keyboard + gamepad ("genesis")
  kSourceChooseNone,
  kSourceChooseKeyboard,
  kSourceChooseMouse,         // keyboard + mouse (player 1 with the mouse offer)
  kSourceChooseKeyboardOnly,  // keyboard, mouse off
  kSourceChoosePad,
  kSourceChoosePsxPad,
  kSourceChooseNesPad,
  kSourceChooseNothing,       // "(no gamepad connected)"
};
struct SourceEntry {
  char label[128];  // translated
  bool selected;
  bool disabled;
  int32_t action;
  int32_t instance;  // the pad's instance id, -1 none
  char name[64];
  char guid[40];
};
// Room for every entry: four fixed ones and at most 32 pads.
constexpr int kSourceEntryLimit = 40;

// The source list of player (0-based) over the connected pads, in order:
// the number of entries written (at most capacity).
int source_entries(const LauncherModel* model, int32_t player, SourceEntry* out, int capacity);
// What choosing entry does; nothing for a disabled entry.
void source_choose(LauncherModel* model, int32_t player, const SourceEntry& entry);
// The items of a source combo, drawn between the combo's begin and end.
void draw_source_selectables(LauncherModel* model, int32_t player);

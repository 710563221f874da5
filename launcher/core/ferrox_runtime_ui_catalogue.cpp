// The standard settings catalogue: common runtime settings, each switched on
// by one feature bit, in a fixed order, followed by the host's own rows.
#include <cstring>

#include "launcher/core/ferrox_runtime_ui.h"
#include "launcher/core/ferrox_runtime_ui_internal.h"

namespace {

// A caption's position is its value, since rows built from these lists get limits 0 to n - 1 and
// no value table: Windowed is 0, Exclusive is 2. A new entry also needs the count passed in kRows
// raised.
const char* const kFullscreenChoices[] = {"Windowed", "Borderless", "Exclusive"};
const char* const kTextureFilterChoices[] = {"Nearest", "Linear"};
const char* const kFmvFilterChoices[] = {"Nearest", "Bilinear", "Sharp", "Bicubic"};

// Names the descriptor field that overrides part of a row before it is stored; a PLAIN row goes in
// exactly as the table has it.
enum Slot { PLAIN, WINDOW_SCALE, VIEW_MODE, RESOLUTION_SCALE, STATE_SLOT };

// One standard row: its bit, what fills its limits, and the row itself
// (limits of the sized ranges and the view mode's list come from the
// descriptor).
struct StandardRow {
  // Not unique: two rows share bit 19, and the room count in the create function allows for that
  // pair by hand.
  int bit;
  Slot slot;
  const char* confirm;  // press-again text, or null
  // A template only: the create function copies it and changes the copy, so one call's limits
  // never leak into the next.
  FerroxRuntimeUiItem item;
};

constexpr FerroxRuntimeUiItem toggle(const char* key, const char* section, const char* label, const char* text) {
  return {key, section, label, text, FERROX_RUNTIME_UI_TOGGLE, 0, 1, 1, nullptr, 0, nullptr};
}
constexpr FerroxRuntimeUiItem range(const char* key, const char* section, const char* label, const char* text,
                                    int32_t min, int32_t max, int32_t step) {
  return {key, section, label, text, FERROX_RUNTIME_UI_RANGE, min, max, step, nullptr, 0, nullptr};
}
// The number of choices reaches the item only through max: four FMV filters give limits 0 to 3.
constexpr FerroxRuntimeUiItem choice(const char* key, const char* section, const char* label, const char* text,
                                     const char* const* choices, size_t n) {
  return {key, section, label, text, FERROX_RUNTIME_UI_CHOICE, 0, int32_t(n) - 1, 1, choices, 0, nullptr};
}
constexpr FerroxRuntimeUiItem action(const char* key, const char* section, const char* label, const char* text) {
  return {key, section, label, text, FERROX_RUNTIME_UI_ACTION, 0, 0, 0, nullptr, 0, nullptr};
}

// Table order is menu order, whatever the bit numbers: the bit 19 rows sit between bits 3 and 4. A
// second row on an already used bit needs one more slot counted in room, and a press-again text on
// a new bit needs that bit in the condition that allocates confirms.
const StandardRow kRows[] = {
    {0, PLAIN, nullptr,
     choice("display.fullscreen", "Display", "Fullscreen", "Choose windowed or fullscreen output.", kFullscreenChoices,
            3)},
    {1, WINDOW_SCALE, nullptr,
     range("display.window_scale", "Display", "Window scale", "Resize the window in native-size steps.", 1, 8, 1)},
    {2, VIEW_MODE, nullptr,
     {"display.view_mode", "Display", "View mode", "Native, fixed widescreen, or live window aspect.",
      FERROX_RUNTIME_UI_CHOICE, 0, 2, 1, nullptr, 0, nullptr}},
    {3, PLAIN, nullptr,
     toggle("display.widescreen_hud", "Display", "Edge HUD", "Anchor status groups to widescreen edges.")},
    {19, PLAIN, nullptr,
     range("display.menu_dim", "Display", "Game dimming", "How dark the game gets behind a menu.", 0, 100, 10)},
    {19, PLAIN, nullptr,
     range("display.menu_opacity", "Display", "Menu opacity", "How solid the menus' backgrounds are.", 0, 100, 10)},
    {4, PLAIN, nullptr,
     toggle("graphics.integer_scale", "Graphics", "Integer scaling", "Snap output to whole native-pixel multiples.")},
    {5, PLAIN, nullptr, toggle("graphics.linear_filter", "Graphics", "Linear filter", "Smooth the final game image.")},
    {6, PLAIN, nullptr,
     choice("graphics.texture_filter", "Graphics", "Texture filtering", "Choose nearest or linear sampling.",
            kTextureFilterChoices, 2)},
    {16, PLAIN, nullptr,
     choice("graphics.fmv_filter", "Graphics", "FMV filtering", "Choose how full-motion video is scaled up.",
            kFmvFilterChoices, 4)},
    {7, RESOLUTION_SCALE, nullptr,
     range("graphics.resolution_scale", "Graphics", "Resolution scale", "Set the internal rendering resolution.", 1, 8,
           1)},
    {8, PLAIN, nullptr,
     toggle("graphics.color_correction", "Graphics", "Color correction",
            "Use display-aware handheld color correction.")},
    {9, PLAIN, nullptr,
     toggle("graphics.lcd_ghosting", "Graphics", "LCD ghosting", "Simulate the original LCD response.")},
    {10, PLAIN, nullptr, toggle("audio.enabled", "Audio", "Audio", "Enable or mute game audio output.")},
    {11, PLAIN, nullptr, range("audio.volume", "Audio", "Volume", "Set the in-game mixer volume.", 0, 100, 5)},
    {12, PLAIN, nullptr, action("system.resume", "System", "Resume game", "Close settings and return to the game.")},
    {21, STATE_SLOT, nullptr,
     range("system.state_slot", "System", "State slot", "The slot Save state and Load state use.", 1, 10, 1)},
    {13, PLAIN, nullptr, action("system.save_state", "System", "Save state", "Save the current state.")},
    {14, PLAIN, nullptr, action("system.load_state", "System", "Load state", "Load the current state slot.")},
    {20, PLAIN, nullptr,
     toggle("system.pause_in_menu", "System", "Pause in menu", "Hold the game while a menu is open.")},
    {15, PLAIN, nullptr, action("system.reset", "System", "Reset game", "Reset the emulated machine.")},
    {17, PLAIN, "Press again for the launcher",
     action("system.return_to_launcher", "System", "Return to launcher",
            "Close the game, open the launcher. Press twice.")},
    {18, PLAIN, "Press again to quit",
     action("system.quit", "System", "Quit game", "Close the game. Press twice.")},
};

// Shifting before masking gives exactly 0 or 1, so results can be added up as a count. The bit
// must lie in 0 to 63.
int has(uint64_t features, int bit) { return (features >> bit) & 1u; }

// Zero and negative limits count as unset. A window_scale_max of 0 gives 8, while 12 stays 12, as
// there is no upper cap.
int32_t or_default(int32_t v, int32_t fallback) { return v > 0 ? v : fallback; }

}  // namespace

// Counts an upper bound of rows, allocates arrays of that size, fills them in table order and
// builds the UI from them. Returns null for a null descriptor, for no rows at all, or when an
// allocation or the final create fails; in the failure cases the arrays are freed first.
FerroxRuntimeUi* ferrox_runtime_ui_create_standard(const FerroxRuntimeUiStandard* standard) {
  if (!standard) return nullptr;
  const uint64_t features = standard->features;
  // Each set bit counts, even one with no row in the table, so room may exceed the final n but
  // covers the rows that are written.
  size_t room = 0;
  for (int bit = 0; bit < 64; ++bit) room += has(features, bit);
  // Bit 19 switches on two rows but was counted once. With bits 0 and 19 set, the loop gives 2 and
  // this makes it 3.
  room += has(features, 19);
  // A null list makes the count irrelevant, which also keeps the copy below from reading through
  // null.
  const size_t extras = standard->extra_items ? standard->extra_count : 0;
  room += extras;
  if (!room) return nullptr;

  FerroxRuntimeUiItem* items =
      static_cast<FerroxRuntimeUiItem*>(ferrox_runtime_ui_calloc(room, sizeof(FerroxRuntimeUiItem)));
  // These start as null because the shared failure path passes all of them to the free function,
  // whether or not they were allocated.
  const char** confirms = nullptr;
  const char** view_labels = nullptr;
  int32_t* view_values = nullptr;
  size_t views = 0;
  int ok = items != nullptr;
  // Only the rows on these two bits have a press-again text. The array has room entries so that it
  // shares its index with items; entries for other rows are never written and rely on the
  // allocation being zeroed.
  if (ok && (has(features, 17) || has(features, 18))) {
    confirms = static_cast<const char**>(ferrox_runtime_ui_calloc(room, sizeof(const char*)));
    ok = confirms != nullptr;
  }
  if (ok && has(features, 2)) {
    // Native is always offered, and each flag adds one more: both flags give 3 entries.
    views = 1 + ((standard->view_modes & FERROX_UI_VIEW_FIXED) ? 1 : 0) +
            ((standard->view_modes & FERROX_UI_VIEW_ADAPTIVE) ? 1 : 0);
    view_labels = static_cast<const char**>(ferrox_runtime_ui_calloc(views, sizeof(const char*)));
    view_values = static_cast<int32_t*>(ferrox_runtime_ui_calloc(views, sizeof(int32_t)));
    ok = view_labels && view_values;
  }
  FerroxRuntimeUi* ui = nullptr;
  if (ok) {
    if (has(features, 2)) {
      size_t v = 0;
      view_labels[v] = standard->native_label ? standard->native_label : "Native";
      view_values[v++] = 0;
      if (standard->view_modes & FERROX_UI_VIEW_FIXED) {
        view_labels[v] = standard->fixed_label ? standard->fixed_label : "16:9 fixed";
        view_values[v++] = 1;
      }
      // Values stay fixed while positions close up. Without the fixed mode the labels are Native
      // and Adaptive with values 0 and 2, so a stored 2 keeps its meaning.
      if (standard->view_modes & FERROX_UI_VIEW_ADAPTIVE) {
        view_labels[v] = standard->adaptive_label ? standard->adaptive_label : "Adaptive";
        view_values[v++] = 2;
      }
    }
    size_t n = 0;
    for (const StandardRow& row : kRows) {
      if (!has(features, row.bit)) continue;
      FerroxRuntimeUiItem item = row.item;
      switch (row.slot) {
        case WINDOW_SCALE: item.max = or_default(standard->window_scale_max, 8); break;
        case RESOLUTION_SCALE: item.max = or_default(standard->resolution_scale_max, 8); break;
        case STATE_SLOT: item.max = or_default(standard->state_slot_max, 10); break;
        // Only the list is replaced; the limits stay 0 to 2 from the table, matching the values
        // rather than the number of entries.
        case VIEW_MODE:
          item.choices = view_labels;
          item.choice_count = views;
          item.choice_values = view_values;
          break;
        case PLAIN: break;
      }
      // Must come before n is advanced, so that the text lands at the same index as its item.
      if (row.confirm) confirms[n] = row.confirm;
      items[n++] = item;
    }
    // A shallow copy: the labels and choice lists these rows point to remain the host's memory.
    // Host rows follow the standard ones and get no press-again text.
    if (extras) memcpy(items + n, standard->extra_items, extras * sizeof(FerroxRuntimeUiItem));
    n += extras;

    FerroxRuntimeUiDesc desc = {};
    desc.title = standard->title;
    desc.subtitle = standard->subtitle;
    desc.items = items;
    desc.item_count = n;
    desc.user = standard->user;
    desc.get_value = standard->get_value;
    desc.set_value = standard->set_value;
    desc.action = standard->action;
    desc.is_enabled = standard->is_enabled;
    desc.save = standard->save;
    desc.capture_changed = standard->capture_changed;
    desc.get_text = standard->get_text;
    desc.set_text = standard->set_text;
    desc.theme = standard->theme;
    desc.select_label = standard->select_label;
    desc.back_label = standard->back_label;
    desc.layout = standard->layout;
    desc.flags = standard->flags;
    ui = ferrox_runtime_ui_create(&desc);
  }
  // Reached with null both when an allocation failed and when create refused the descriptor, so
  // one path releases whatever was allocated.
  if (!ui) {
    ferrox_runtime_ui_free(items);
    ferrox_runtime_ui_free(confirms);
    ferrox_runtime_ui_free(view_labels);
    ferrox_runtime_ui_free(view_values);
    return nullptr;
  }
  // Ownership of the four arrays passes to the UI object here. The last three stay null when their
  // feature bits are off.
  ui->owned_items = items;
  ui->confirm_texts = confirms;
  ui->owned_view_labels = view_labels;
  ui->owned_view_values = view_values;
  return ui;
}

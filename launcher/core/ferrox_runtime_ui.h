// The in-game settings menu: the catalogue row and descriptor records, the
// menu model (navigation, status message, press-again confirmation, toast),
// the menu actions, and the standard catalogue of common runtime settings.
// The menu holds no setting values: it asks the host for every value through
// the descriptor's callbacks and hands every change back the same way. A
// catalogue is a list of rows owned by the host (or by the standard
// catalogue) that outlives the menu. Every operation takes a null menu and
// then does nothing and answers 0 or null. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

enum FerroxRuntimeUiKind : uint32_t {
  FERROX_RUNTIME_UI_TOGGLE = 0,
  FERROX_RUNTIME_UI_RANGE = 1,
  FERROX_RUNTIME_UI_CHOICE = 2,
  FERROX_RUNTIME_UI_ACTION = 3,
  FERROX_RUNTIME_UI_TEXT = 4,
};

struct FerroxRuntimeUiItem {
  const char* key;                 // stable id handed to the host ("display.fullscreen")
  const char* section;             // section name, then optional folders, '/'-separated; null: "Settings"
  const char* label;               // row caption
  const char* description;         // footer help while the row is selected
  uint32_t kind;                   // FerroxRuntimeUiKind
  int32_t min;                     // lowest value (range; choice without a value list)
  int32_t max;                     // highest value
  int32_t step;                    // range step; below 1 counts as 1
  const char* const* choices;      // choice captions
  size_t choice_count;             // 0: max - min + 1 choices
  const int32_t* choice_values;    // value of each caption; null: caption i is min + i
};

// The menu's input numbers, each given with a pressed and a repeat flag.
enum FerroxRuntimeUiAction : int32_t {
  FERROX_UI_TOGGLE_MENU = 0,
  FERROX_UI_BACK = 1,
  FERROX_UI_UP = 2,
  FERROX_UI_DOWN = 3,
  FERROX_UI_LEFT = 4,
  FERROX_UI_RIGHT = 5,
  FERROX_UI_ACCEPT = 6,
};

enum : uint32_t {
  FERROX_UI_FEATURES_HOST = 0x1827,          // fullscreen, scale, view mode, filter, volume, resume
  FERROX_UI_FEATURES_NO_VIEW_MODE = 0x1823,  // the same without view mode
  FERROX_UI_MAX_ROWS = 24,                   // the game runner's catalogue: its rows and the game's together
  FERROX_UI_FLAG_SKIP_DISABLED = 1,          // descriptor flags bit 0: the selection passes over disabled rows
  FERROX_UI_LAYOUT_TOUCH = 1,                // descriptor layout bit 0
};

// The host's callbacks: user first; nonzero answers mean success.
typedef int (*FerroxRuntimeUiGetValue)(void* user, const FerroxRuntimeUiItem* item, int32_t* value);
typedef int (*FerroxRuntimeUiSetValue)(void* user, const FerroxRuntimeUiItem* item, int32_t value);
typedef int (*FerroxRuntimeUiItemCall)(void* user, const FerroxRuntimeUiItem* item);
// Stores the host's settings after a change: nonzero when stored, else 0 with
// the reason (may stay empty) in reason (reason_size bytes).
typedef int (*FerroxRuntimeUiSave)(void* user, char* reason, size_t reason_size);
typedef void (*FerroxRuntimeUiCaptureChanged)(void* user, int32_t open);
typedef int (*FerroxRuntimeUiGetText)(void* user, const FerroxRuntimeUiItem* item, char* buffer, size_t size);
typedef int (*FerroxRuntimeUiSetText)(void* user, const FerroxRuntimeUiItem* item, const char* text);

// What the host hands to ferrox_runtime_ui_create; the menu keeps a copy.
struct FerroxRuntimeUiDesc {
  const char* title;     // heading; "Settings" when null
  const char* subtitle;  // second heading, right-aligned; optional
  const FerroxRuntimeUiItem* items;
  size_t item_count;  // at least 1
  void* user;         // first argument of every callback
  FerroxRuntimeUiGetValue get_value;
  FerroxRuntimeUiSetValue set_value;
  FerroxRuntimeUiItemCall action;          // runs an action row
  FerroxRuntimeUiItemCall is_enabled;      // optional: every row enabled without it
  FerroxRuntimeUiSave save;                // optional: after every applied change, before "Saved"
  FerroxRuntimeUiCaptureChanged capture_changed;  // optional: 1 on opening, 0 on closing
  FerroxRuntimeUiGetText get_text;         // optional: text rows
  FerroxRuntimeUiSetText set_text;         // optional: text rows
  const char* theme;         // theme name for the renderers
  const char* select_label;  // accept button's name in the Dear ImGui footer; "Select" when null
  const char* back_label;    // back button's name there; "Back" when null
  uint32_t layout;           // FERROX_UI_LAYOUT_*
  uint32_t flags;            // FERROX_UI_FLAG_*
};

enum : uint32_t {
  FERROX_UI_FOLDER_DEPTH_MAX = 8,
  FERROX_UI_FOLDER_SIZE = 192,  // at most 191 characters
  FERROX_UI_MESSAGE_SIZE = 48,
  FERROX_UI_EDIT_SIZE = 128,
  FERROX_UI_TOAST_TITLE_SIZE = 96,
  FERROX_UI_TOAST_BODY_SIZE = 320,
  FERROX_UI_ROW_TEXT_SIZE = 96,
};

struct FerroxRuntimeUi {
  FerroxRuntimeUiDesc desc;
  char** sections;  // section names in order of first appearance
  size_t section_count;
  size_t current_section;  // on the section list: the selected row
  size_t row;              // selected row on a page
  uint32_t open;
  uint32_t in_section;  // a section page is shown (not the section list)
  char folder[FERROX_UI_FOLDER_SIZE];  // folder path inside the section; empty at its top
  size_t depth;                        // folder levels entered
  size_t folder_rows[FERROX_UI_FOLDER_DEPTH_MAX];  // the row to return to, per entered level
  uint32_t message_frames;  // remaining display time of the message
  float message_fraction;   // part of a frame carried by a time-based renderer
  char message[FERROX_UI_MESSAGE_SIZE];
  FerroxRuntimeUiItem* owned_items;      // the standard catalogue's lists, else null
  const char** owned_view_labels;
  int32_t* owned_view_values;
  const char** confirm_texts;  // per owned item: its press-again text, or null
  const FerroxRuntimeUiItem* pending_confirm;
  uint32_t text_entry;  // a text row is being edited
  char edit_text[FERROX_UI_EDIT_SIZE];
  float backdrop_dim;   // 0..1, how dark the game gets behind the menu
  float panel_opacity;  // 0..1, the panel's and the toast box's opacity
  char toast_title[FERROX_UI_TOAST_TITLE_SIZE];
  char toast_body[FERROX_UI_TOAST_BODY_SIZE];  // lines separated by '\n'
};

// One row as the renderers show it.
struct FerroxRuntimeUiRow {
  const FerroxRuntimeUiItem* item;  // null for section and folder rows
  char label[FERROX_UI_ROW_TEXT_SIZE];
  char value[FERROX_UI_ROW_TEXT_SIZE];
  int32_t enabled;
};

// ---- Life and visibility ------------------------------------------------------

// A closed menu on the section list; null for a missing descriptor, item list
// or count, or when memory runs out.
FerroxRuntimeUi* ferrox_runtime_ui_create(const FerroxRuntimeUiDesc* desc);
// An open menu reports capture 0 first.
void ferrox_runtime_ui_destroy(FerroxRuntimeUi* ui);
int ferrox_runtime_ui_is_open(const FerroxRuntimeUi* ui);
// Shows the section list (the section stays selected); opening reports capture 1.
void ferrox_runtime_ui_open(FerroxRuntimeUi* ui);
// Ends text entry, drops a pending confirmation with its message and, when
// open, closes (page, folders and remembered rows forgotten) reporting capture 0.
void ferrox_runtime_ui_close(FerroxRuntimeUi* ui);
// One action; 1 when the input belongs to the menu (always while open), 0
// when the game may have it. Closed, only a pressed, unrepeated toggle opens.
int ferrox_runtime_ui_handle_input(FerroxRuntimeUi* ui, int32_t action, int32_t pressed, int32_t repeat);

// ---- Navigation ---------------------------------------------------------------------

void ferrox_runtime_ui_enter_section(FerroxRuntimeUi* ui, size_t index);
// Opens the menu on the section of exactly that name; 0 when there is none.
int ferrox_runtime_ui_open_section(FerroxRuntimeUi* ui, const char* name);
void ferrox_runtime_ui_leave_section(FerroxRuntimeUi* ui);
// 1 after entering the folder of that page row; 0 at depth 8, for a row that
// is no folder or a path that would pass 191 characters.
int ferrox_runtime_ui_enter_folder(FerroxRuntimeUi* ui, size_t row);
// 1 after going up one folder level to its remembered row; 0 at the top.
int ferrox_runtime_ui_leave_folder(FerroxRuntimeUi* ui);
size_t ferrox_runtime_ui_page_entry_count(const FerroxRuntimeUi* ui);
// The row's item, or null for a folder row (its name copied into name) or a
// row out of range; name is emptied first.
const FerroxRuntimeUiItem* ferrox_runtime_ui_page_entry(const FerroxRuntimeUi* ui, size_t row, char* name,
                                                         size_t size);
// The page path with " > " between levels; empty without a current section.
void ferrox_runtime_ui_page_title(const FerroxRuntimeUi* ui, char* out, size_t size);
// The items whose section path is exactly that section's name.
size_t ferrox_runtime_ui_section_item_count(const FerroxRuntimeUi* ui, size_t section);
const FerroxRuntimeUiItem* ferrox_runtime_ui_section_item(const FerroxRuntimeUi* ui, size_t section, size_t n);
// Sections on the section list, page rows on a page.
size_t ferrox_runtime_ui_view_row_count(const FerroxRuntimeUi* ui);
size_t ferrox_runtime_ui_view_selected_row(const FerroxRuntimeUi* ui);
// Fills out with the row's label, value text and enabled flag; 0 for a row
// out of range.
int ferrox_runtime_ui_view_row(const FerroxRuntimeUi* ui, size_t index, FerroxRuntimeUiRow* out);

// ---- Values and text ----------------------------------------------------------------

int ferrox_runtime_ui_item_enabled(const FerroxRuntimeUi* ui, const FerroxRuntimeUiItem* item);
int ferrox_runtime_ui_current_value(const FerroxRuntimeUi* ui, const FerroxRuntimeUiItem* item, int32_t* out);
void ferrox_runtime_ui_current_text(const FerroxRuntimeUi* ui, const FerroxRuntimeUiItem* item, char* buffer,
                                    size_t size);
// Hands text to the host; on success the save callback, then "Saved" (or
// "Not saved: <reason>" when it failed), 1. Text entry goes on: the caller
// ends it.
int ferrox_runtime_ui_commit_text(FerroxRuntimeUi* ui, const FerroxRuntimeUiItem* item, const char* text);
int ferrox_runtime_ui_wants_text_input(const FerroxRuntimeUi* ui);

// ---- Messages, confirmation, look ------------------------------------------------

// The message for 180 frames (none when empty); a pending confirmation drops.
void ferrox_runtime_ui_set_status(FerroxRuntimeUi* ui, const char* text);
// 1 on the second call for the same key while the first call's text
// ("Press again to confirm" when null) still shows; else 0 after showing it.
int ferrox_runtime_ui_confirm(FerroxRuntimeUi* ui, const FerroxRuntimeUiItem* item, const char* text);
void ferrox_runtime_ui_set_backdrop(FerroxRuntimeUi* ui, float dim, float opacity);
// Both empty hide the toast.
void ferrox_runtime_ui_set_toast(FerroxRuntimeUi* ui, const char* title, const char* body);
int ferrox_runtime_ui_toast_visible(const FerroxRuntimeUi* ui);
// Changes the selected row: direction -1 or +1, accept as for Enter.
void ferrox_runtime_ui_adjust_current(FerroxRuntimeUi* ui, int32_t direction, int32_t accept, int32_t repeat);

// Draws the open menu with its message, and the toast (also over a closed
// menu), into a 32-bit ARGB frame (pitch in bytes, at least width x 4);
// each frame drawn open counts the message down by one.
void ferrox_runtime_ui_render_argb8888(FerroxRuntimeUi* ui, uint32_t* pixels, int32_t width, int32_t height,
                                       int32_t pitch);

// Adds the open menu (mouse and touch driven: selectable rows, "-" and "+"
// buttons, an inline text editor, a Resume button) and the toast as Dear
// ImGui windows to the frame the caller has begun; nothing without a current
// Dear ImGui context. The message runs down by 60 frames per second of the
// frame time. Desktop or touch layout by the descriptor's layout bit 0.
void ferrox_runtime_ui_render_imgui(FerroxRuntimeUi* ui);

// ---- The standard catalogue ----------------------------------------------------------

// Standard feature bits, one per catalogue row (bit 19: two rows).
enum : uint64_t {
  FERROX_UI_STD_FULLSCREEN = 1ull << 0,
  FERROX_UI_STD_WINDOW_SCALE = 1ull << 1,
  FERROX_UI_STD_VIEW_MODE = 1ull << 2,
  FERROX_UI_STD_WIDESCREEN_HUD = 1ull << 3,
  FERROX_UI_STD_INTEGER_SCALE = 1ull << 4,
  FERROX_UI_STD_LINEAR_FILTER = 1ull << 5,
  FERROX_UI_STD_TEXTURE_FILTER = 1ull << 6,
  FERROX_UI_STD_RESOLUTION_SCALE = 1ull << 7,
  FERROX_UI_STD_COLOR_CORRECTION = 1ull << 8,
  FERROX_UI_STD_LCD_GHOSTING = 1ull << 9,
  FERROX_UI_STD_AUDIO = 1ull << 10,
  FERROX_UI_STD_VOLUME = 1ull << 11,
  FERROX_UI_STD_RESUME = 1ull << 12,
  FERROX_UI_STD_SAVE_STATE = 1ull << 13,
  FERROX_UI_STD_LOAD_STATE = 1ull << 14,
  FERROX_UI_STD_RESET = 1ull << 15,
  FERROX_UI_STD_FMV_FILTER = 1ull << 16,
  FERROX_UI_STD_RETURN_TO_LAUNCHER = 1ull << 17,
  FERROX_UI_STD_QUIT = 1ull << 18,
  FERROX_UI_STD_MENU_LOOK = 1ull << 19,
  FERROX_UI_STD_PAUSE_IN_MENU = 1ull << 20,
  FERROX_UI_STD_STATE_SLOT = 1ull << 21,
};

// View-mode offers beside the native mode (view_modes).
enum : uint32_t {
  FERROX_UI_VIEW_FIXED = 1u << 1,     // 16:9 fixed, value 1
  FERROX_UI_VIEW_ADAPTIVE = 1u << 2,  // live window aspect, value 2
};

// The descriptor's head (items and item_count ignored), then the catalogue's choices.
struct FerroxRuntimeUiStandard {
  const char* title;
  const char* subtitle;
  const FerroxRuntimeUiItem* items;
  size_t item_count;
  void* user;
  FerroxRuntimeUiGetValue get_value;
  FerroxRuntimeUiSetValue set_value;
  FerroxRuntimeUiItemCall action;
  FerroxRuntimeUiItemCall is_enabled;
  FerroxRuntimeUiSave save;
  FerroxRuntimeUiCaptureChanged capture_changed;
  FerroxRuntimeUiGetText get_text;
  FerroxRuntimeUiSetText set_text;
  const char* theme;
  const char* select_label;
  const char* back_label;
  uint32_t layout;
  uint32_t flags;
  uint64_t features;               // FERROX_UI_STD_* bits
  uint32_t view_modes;             // FERROX_UI_VIEW_* bits; the native mode is always offered
  const char* native_label;        // "Native" when null
  const char* fixed_label;         // "16:9 fixed" when null
  const char* adaptive_label;      // "Adaptive" when null
  int32_t window_scale_max;        // 8 when 0 or less
  int32_t resolution_scale_max;    // 8 when 0 or less
  const FerroxRuntimeUiItem* extra_items;  // the host's rows, after the standard ones
  size_t extra_count;
  int32_t state_slot_max;  // 10 when 0 or less
};

// The menu over the chosen standard rows and the extra rows; it owns the
// lists it made. Null for a null descriptor, nothing chosen, or no memory.
FerroxRuntimeUi* ferrox_runtime_ui_create_standard(const FerroxRuntimeUiStandard* standard);

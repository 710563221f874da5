// The player's own list of lobby accounts to ignore (chat hidden) or block
// (hidden everywhere, and the matchmaker asked not to pair them), kept in
// "moderation.ini" beside the program; plus the screens' player menu, the
// "Ignored & Blocked" dialog and the hand-off of the blocked ids to the
// netplay client.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

enum : int32_t {
  FERROX_MODERATION_MAX = 512,
  FERROX_MODERATION_ID_MAX = 255,    // characters of an account id
  FERROX_MODERATION_LABEL_MAX = 63,  // characters of a label
  FERROX_MODERATION_IGNORED = 1,
  FERROX_MODERATION_BLOCKED = 2,
};

struct ModerationEntry {
  char id[FERROX_MODERATION_ID_MAX + 1];
  char label[FERROX_MODERATION_LABEL_MAX + 1];
  int32_t level;  // 1 ignored, 2 blocked
};

extern ModerationEntry g_entries[FERROX_MODERATION_MAX];
extern int32_t g_count;
extern char g_path[1024];
extern bool g_loaded;  // a path is set: changes are written

// Reads "<dir>/moderation.ini" ("." for a null or empty dir) into a fresh
// list; an id in both sections is one blocked entry. 0 when there is no file
// (or it cannot be read), else 1.
int ferrox_moderation_load(const char* dir);
// Rewrites the file whole under its lock: what it holds now (another
// program's changes included) with this run's changes not yet written
// applied on top. -1 without a path or when it cannot be written, else 0.
int ferrox_moderation_save();
// Why the last write failed ("No space left on device", ...), while the list
// holds changes the file does not; null once they are written.
const char* ferrox_moderation_unsaved();
// 0 none, 1 ignored, 2 blocked.
int ferrox_moderation_level(const char* id);
// Non-zero when listed at any level (blocked counts as ignored).
int ferrox_moderation_is_ignored(const char* id);
int ferrox_moderation_is_blocked(const char* id);
// Level 0 removes (the last entry moves into its place); another level sets
// it (and the label when one is given) or appends. Ids that would not read
// back from the file, or longer than FERROX_MODERATION_ID_MAX, are refused
// with a line on the error stream. Every change rewrites the file; a failed
// write is told on the error stream and by ferrox_moderation_unsaved.
void ferrox_moderation_set(const char* id, const char* label, int32_t level);
int ferrox_moderation_count();
int ferrox_moderation_get(int32_t index, char* id, size_t id_size, char* label, size_t label_size, int32_t* level);
// The length of the ";"-joined blocked ids; written into buffer when given
// (an id that does not fit is skipped but still counted).
size_t ferrox_moderation_blocked_list(char* buffer, size_t size);

// The right-click menu on the item just drawn (a player name), online only.
void np_player_menu(LauncherModel* model, const LauncherTheme* theme, const char* account_id, const char* name,
                    const char* message_id);
// The menu's Ignore / Block / undo: sets the level; false when the list
// refused it, with the reason in the lobby's status line (np_status).
bool np_moderation_change(LauncherModel* model, const char* account_id, const char* name, int32_t level);
// Hands the blocked ids to the client once per connection unless they change.
void np_push_blocks(LauncherModel* model);
void np_moderation_open(LauncherModel* model);
// "Ignored & Blocked", drawn every frame by the window frame.
void draw_netplay_moderation_modal(LauncherModel* model, const LauncherTheme* theme);

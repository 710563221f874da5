// Achievements: the game's catalogue as a runtime list, unlock reports from
// the detector, milestones that unlock with their requirements, the queue of
// unlock events for the toast, and the player's profile beside the settings
// file (format: achievement_profile.md). One instance per process, main
// thread only.
#pragma once

#include <cstdint>

// One entry of the runtime list, copied from the catalogue at start.
struct AchievementItem {
  uint32_t id;
  const char* title;
  const char* description;
  uint32_t points;
  const char* locked_badge;  // relative badge path while locked
  const char* badge;         // relative badge path once unlocked
  uint32_t tracked;          // nonzero: can unlock and may be in the profile
  uint64_t unlock_time;      // Unix seconds; 0 = locked
};

// One unlock event. serial counts the unlocks of this process from 1; unlocks
// taken over from the profile do not count.
struct AchievementUnlock {
  uint32_t id;
  uint64_t serial;
};

// Selects game 2's catalogue (game2 nonzero) or game 1's and loads the
// profile "vaskorin-achievements-kd<N>.txt" from the settings file's folder
// (the working folder when the path has no separator). 1 when the profile was
// read or does not exist yet; 0 for no usable path, a profile that cannot be
// opened or a rejected one. A rejected profile is salvaged: every line of it
// that is an unlock of this catalogue stands, and the next flush keeps the
// file aside as "<profile>.bad" (or the first free "<profile>.bad.<n>")
// before it writes the salvaged profile. A profile that cannot be read leaves
// everything locked and is never replaced. May run again.
int vask_achievements_init(const char* settings_path, int game2);
// What the player is to be told about the profile read by the last init:
// "Achievements file was damaged; N unlocks recovered", "Achievements file
// could not be read", or "" when it was read or did not exist.
const char* vask_achievements_notice(void);
// The detector's callback: unlocks id now. Unknown, untracked, already
// unlocked and milestone ids are ignored; user is ignored.
void vask_achievements_emit(void* user, uint32_t id);
// Writes the profile when something changed. 1 when nothing was pending or
// the write succeeded; 0 otherwise, and the change stays pending.
int vask_achievements_flush(void);
// Entries in the list: 99 for game 2, 76 for game 1, 0 before init.
uint32_t vask_achievements_count(void);
// The entry at a list index (catalogue order), or null past the end.
const AchievementItem* vask_achievements_item(uint32_t index);
// The last unlock of this process ({0, 0} before the first).
AchievementUnlock vask_achievements_last_unlock(void);
// Moves the oldest queued unlock into *out: 1, or 0 when the queue is empty
// or out is null.
int vask_achievements_pop_unlock(AchievementUnlock* out);

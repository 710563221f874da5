// The SNES pad map ([GamepadMap] lists of controller button names), the
// controller profiles' reader and the Controls-page texts of the entries.
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/binds/launcher_ini.h"
#include "launcher/binds/launcher_ini_internal.h"
#include "launcher/core/launcher_model.h"

// Reads and writes each player's list of twelve controller button names and turns the names into
// texts for the Controls page. A list is stored in a fixed slot order, which differs from the row
// order of the page, so a change goes through kSnesUiToGamepadConfig. Changing one button reads
// the whole list, replaces one entry and writes everything back. Players count from 0 here, while
// the key names in the file count from 1.
const char* const kSnesGamepadDefaultControls[SNES_PAD_SLOTS] = {
    "DpadUp", "DpadDown", "DpadLeft", "DpadRight", "Back", "Start", "B", "A", "Y", "X", "Lb", "Rb",
};

// Indexed by page row, giving the slot in the stored list: row 4 edits slot 6, whose default is
// "B", and row 11 edits slot 4, "Back". Each slot must occur exactly once, or two rows would edit
// the same entry.
const int kSnesUiToGamepadConfig[SNES_PAD_SLOTS] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 5, 4};

// Indexed by SDL's game controller button number, so the order must not change.
const char* const kSnesGamepadButtonName[SNES_PAD_BUTTONS] = {
    "A", "B", "X", "Y", "Back", "Guide", "Start", "L3", "R3", "Lb", "Rb", "DpadUp", "DpadDown", "DpadLeft", "DpadRight",
};

const char* const kSnesGamepadTriggerName[2] = {"L2", "R2"};

namespace {

enum : int { PLAYERS = 8, LIST_BYTES = 768 };

bool valid_player(int player) { return player >= 0 && player < PLAYERS; }

// "Controls" for player 0, "ControlsP<n>" with the player number after.
std::string list_key(int player) {
  // Player 0 gives "Controls" and player 1 gives "ControlsP2"; no "ControlsP1" is ever produced.
  char key[24] = "Controls";
  if (player > 0) snprintf(key, sizeof key, "ControlsP%d", player + 1);
  return key;
}

std::string trimmed_piece(const std::string& piece) {
  size_t begin = 0, end = piece.size();
  while (begin < end && (piece[begin] == ' ' || piece[begin] == '\t')) ++begin;
  while (end > begin && (piece[end - 1] == ' ' || piece[end - 1] == '\t' || piece[end - 1] == '\r')) --end;
  return piece.substr(begin, end - begin);
}

}  // namespace

void snes_gamepad_read_config_order(int player, char entries[SNES_PAD_SLOTS][SNES_PAD_ENTRY]) {
  if (!entries) return;
  // Defaults go in first, so an invalid player, a missing line or a short list still leaves every
  // entry filled.
  for (int slot = 0; slot < SNES_PAD_SLOTS; ++slot)
    launcher_ini_copy(entries[slot], SNES_PAD_ENTRY, kSnesGamepadDefaultControls[slot]);
  if (!valid_player(player)) return;
  const std::string key = list_key(player);
  launcher_ini_scan(launcher_config_path(), "GamepadMap", {false, true},
                    [&](const std::string& name, const std::string& value) {
                      if (!launcher_ini_same(name, key.c_str())) return true;
                      size_t start = 0;
                      for (int slot = 0; slot < SNES_PAD_SLOTS; ++slot) {
                        const size_t comma = value.find(',', start);
                        // An empty piece replaces the default and means unbound. "A,,B" gives slot
                        // 0 "A", slot 1 nothing and slot 2 "B", and the slots from 3 on keep their
                        // defaults. Pieces beyond the last slot are ignored.
                        launcher_ini_copy(entries[slot], SNES_PAD_ENTRY,
                                          trimmed_piece(value.substr(start, comma == std::string::npos
                                                                                ? std::string::npos
                                                                                : comma - start)));
                        if (comma == std::string::npos) break;
                        start = comma + 1;
                      }
                      // Ends the scan at the first line with this key.
                      return false;
                    });
}

int snes_gamepad_write_config_order(int player, const char entries[SNES_PAD_SLOTS][SNES_PAD_ENTRY]) {
  if (!valid_player(player) || !entries) return 0;
  std::string list;
  for (int slot = 0; slot < SNES_PAD_SLOTS; ++slot) {
    if (slot > 0) list += ", ";
    // strnlen keeps the read inside the entry even if it fills its array without a terminator.
    list.append(entries[slot], strnlen(entries[slot], SNES_PAD_ENTRY));
  }
  // Limits the line to 767 characters, which a 768-byte buffer can hold with its terminator.
  if (list.size() > LIST_BYTES - 1) list.resize(LIST_BYTES - 1);
  return launcher_ini_kv_write(launcher_config_path(), "GamepadMap", list_key(player).c_str(), list.c_str());
}

int snes_gamepad_reset_player(int player) {
  char entries[SNES_PAD_SLOTS][SNES_PAD_ENTRY];
  for (int slot = 0; slot < SNES_PAD_SLOTS; ++slot)
    launcher_ini_copy(entries[slot], SNES_PAD_ENTRY, kSnesGamepadDefaultControls[slot]);
  return snes_gamepad_write_config_order(player, entries);
}

int snes_gamepad_set_button(LauncherModel* model, int player, int row, int type, int32_t code, int32_t sign) {
  if (!model || !valid_player(player) || row < 0 || row >= SNES_PAD_SLOTS) return 0;
  const char* name = nullptr;
  // Type 0 unbinds, type 1 is a button, and type 2 is an axis of which just the two triggers,
  // codes 4 and 5, are accepted, and not in the negative direction.
  if (type == 0)
    name = "";
  else if (type == 1 && code >= 0 && code < SNES_PAD_BUTTONS)
    name = kSnesGamepadButtonName[code];
  else if (type == 2 && sign >= 0 && (code == 4 || code == 5))
    name = kSnesGamepadTriggerName[code - 4];
  // Rejects unknown input before the file or the page text is touched.
  if (!name) return 0;
  char entries[SNES_PAD_SLOTS][SNES_PAD_ENTRY];
  snes_gamepad_read_config_order(player, entries);
  // The row is translated here, while the page text below stays indexed by the row itself.
  launcher_ini_copy(entries[kSnesUiToGamepadConfig[row]], SNES_PAD_ENTRY, name);
  const int written = snes_gamepad_write_config_order(player, entries);
  // The page shows the new button even when the write failed; the return value tells the caller.
  snes_gamepad_label(name, model->pad_text[player][row], sizeof model->pad_text[player][row]);
  return written;
}

int snes_profile_get(const char* pad_key, const char* key, char* buffer, size_t capacity) {
  // Cleared before the checks, so a failed lookup leaves an empty string rather than old text.
  if (buffer && capacity > 0) buffer[0] = '\0';
  if (!pad_key || !pad_key[0] || !key || !buffer || capacity == 0) return 0;
  char section[96];
  snprintf(section, sizeof section, "Controller.%s", pad_key);
  launcher_ini_scan(launcher_config_path(), section, {true, false},
                    [&](const std::string& name, const std::string& value) {
                      if (!launcher_ini_same(name, key)) return true;
                      launcher_ini_copy(buffer, capacity, value);
                      return false;
                    });
  // A key that is present but blank returns 0, just like a missing one.
  return buffer[0] != '\0';
}

void snes_gamepad_label(const char* entry, char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  if (!entry || !entry[0]) {
    launcher_ini_copy(buffer, size, "(unbound)");
    return;
  }
  // Two spellings lead to one label, so both "L1" and "Lb" show as "L1".
  static const struct {
    const char* name;
    const char* label;
  } kLabels[] = {
      {"L1", "L1"},       {"Lb", "L1"},       {"R1", "R1"},         {"Rb", "R1"},
      {"L2", "L2"},       {"R2", "R2"},       {"L3", "L3"},         {"R3", "R3"},
      {"Back", "Back"},   {"Guide", "Guide"}, {"Start", "Start"},   {"DpadUp", "D-Pad Up"},
      {"DpadDown", "D-Pad Down"}, {"DpadLeft", "D-Pad Left"}, {"DpadRight", "D-Pad Right"},
  };
  const std::string text(entry);
  for (const auto& row : kLabels)
    if (launcher_ini_same(text, row.name)) {
      launcher_ini_copy(buffer, size, row.label);
      return;
    }
  // Names outside the table, such as "A", are shown as they stand, cut to 31 characters.
  launcher_ini_copy(buffer, size, text.substr(0, 31));
}

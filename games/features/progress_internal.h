// What only the saved-progress files and their tests need: the path check,
// row equality, the games' password tables and the validity rule.
#pragma once

#include <cstddef>
#include <cstdint>

#include "games/features/progress_file.h"

enum : uint32_t {
  PROGRESS_FILE_HEADER = 88,
  PROGRESS_FILE_ROW = 17,
  PROGRESS_FILE_MAX = PROGRESS_FILE_HEADER + PROGRESS_FILE_ROW * PROGRESS_MAX_ROWS,  // 4440
  PROGRESS_PATH_MAX = 30064,       // bytes of a path the file calls take
  PROGRESS_SAVE_PATH_MAX = 30000,  // bytes of a path a save writes to

  // Game 1: 97 four-byte codes, one per level index (8..19 hold none); the
  // level's 74-byte record in work RAM.
  KD1_PASSWORD_TABLE = 0x1E87E,
  KD1_LEVELS = 97,
  KD1_RECORD_BASE = 0xFFADDE,
  KD1_RECORD_SIZE = 74,
  KD1_ALIEN_16 = 95,      // the level whose fourth code byte may be 106
  KD1_NO_FOURTH = 106,    // ... meaning no fourth character
  KD1_CHARACTER_MAX = 103,

  // Game 2: big-endian offsets from the table's start to zero-ended strings.
  KD2_PASSWORD_TABLE = 0x49F8A,
  KD2_PASSWORD_MAX = 6,
};

// The path as the file calls take it: refuses a null or empty path and one of
// more than 30064 bytes. 1 usable, 0 refused. Paths are bytes here: a name
// that is not UTF-8 is used as it stands.
int wide_path(const char* path);

// Equal in mode, stage, length and the first length code bytes.
bool vask_progress_same_row(const ProgressEntry* a, const ProgressEntry* b);

// Game 1: the level index of mode and stage (Practice 1..8, Normal, Hard and
// Back 1..20, Alien 1..17), or -1.
int vask_progress_kd1_index(uint32_t mode, uint32_t stage);
// Game 2: the table entry of mode and stage, or -1 (mode 2 has none).
int vask_progress_kd2_entry(uint32_t mode, uint32_t stage);

// The validity rule: the row is the password the image's own table holds for
// its mode and stage (game 1 also within the font's character ranges). Value
// takes no part. Every image read is bounded by size.
bool vask_progress_expected(int game, const uint8_t* image, uint64_t size, const ProgressEntry* row);

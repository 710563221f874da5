// Saved progress store: the stage passwords a player has reached on one ROM
// image identity, and their file (format: progress_file.md). Plain functions,
// 1 for success and 0 for failure; nothing allocated outlives a call.
#pragma once

#include <cstdint>

enum : uint32_t { PROGRESS_MAX_ROWS = 256 };

// One saved stage password.
struct ProgressEntry {
  uint16_t mode;    // game mode (game 1: 0..4, game 2: 0..6)
  uint16_t stage;   // stage within the mode, from 1
  uint8_t length;   // meaningful code bytes, 1..8
  uint8_t code[8];  // the password as the game keeps it; zero past length
  uint32_t value;   // at most 0xFFFFFF: the guest address it was seen at (0 for rows built from the ROM table)
};

// The saved passwords of one ROM identity. Invariants: game 1 or 2; count at
// most 256; identity 64 lower-case hexadecimal digits and a zero byte; no
// two rows equal in mode, stage, length and their first length code bytes
// (value takes no part). A plain value: copied whole for a trial change.
struct ProgressStore {
  int32_t game;
  uint32_t count;
  char identity[65];
  ProgressEntry entries[PROGRESS_MAX_ROWS];  // rows 0..count-1 in insertion order
};

// Clears the whole store for game (1 or 2) and identity (exactly 64
// hexadecimal digits, A-F stored as a-f). 0 leaves the store untouched.
int vask_progress_init(ProgressStore* store, int game, const char* identity);
// Appends a row (length 1..8, value at most 0xFFFFFF) to a valid store. A row
// equal to a stored one is 1 without change, also when the store is full; a
// full store is 0.
int vask_progress_add(ProgressStore* store, const ProgressEntry* entry);
// Replaces the store, initialised with the expected game and identity, with
// the rows of the file at path (any bytes) as a whole; on failure the store is
// unchanged. A load never merges.
int vask_progress_load(ProgressStore* store, const char* path);
// Writes the store to path (any bytes) through the atomic replace: a failure
// leaves the old file as it was and no temporary behind.
int vask_progress_save(const ProgressStore* store, const char* path);
// 0 only when the file system reports path as missing; 1 when it exists and
// for any doubt (null, empty or over-long path, other errors).
int vask_progress_file_exists(const char* path);

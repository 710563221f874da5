// Game 1's level catalogue and progress migration, over the password session.
// The catalogue turns saved passwords and four achievements into the levels
// Extras offers: a saved stage unlocks every earlier stage of its mode, all
// codes coming from the image's own table. The migration runs at game start
// in place of a plain load and merges the rows of every accepted identity's
// file that are valid for the running image into the current identity's
// file; the other files are only read. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "games/features/progress_file.h"
#include "games/features/progress_session.h"

enum : uint32_t { KD1_CATALOG_MODES = 5, KD1_CATALOG_IMAGE_MIN = 0x1EA02 };

struct Kd1LevelItem {
  uint32_t mode;
  uint32_t stage;
  const char* mode_name;
  char title[32];  // "%s %u": mode name and stage
  int64_t saved;   // the stage has a saved row of its own
};

// Migration statuses.
enum : uint32_t {
  KD1_MIGRATION_OK = 0,
  KD1_MIGRATION_ARGUMENTS = 1,  // bad arguments or identity list
  KD1_MIGRATION_CURRENT = 2,    // current file unreadable or holding a row not valid for the image
  KD1_MIGRATION_FULL = 3,       // merged store full
  KD1_MIGRATION_WRITE = 4,      // writing failed
};

struct ProgressMigrationStats {
  uint32_t status;
  uint32_t legacy_files;
  uint32_t imported;
  uint32_t invalid;
  uint32_t corrupt_legacy;
  uint32_t written;  // 1 when the current file was written
};

// "Practice", "Normal", "Hard", "Back", "Alien" for modes 0..4, else null.
const char* kd1_level_catalog_mode_name(uint32_t mode);

// The next three answer 0 unless the session's store is game 1 with at most
// 256 rows and a valid identity and its image holds the whole table
// (0x1EA02 bytes or more). The unlock flags are the session's.

// Levels offered.
uint32_t kd1_level_catalog_count(const ProgressSession* session);
// The n-th offered level in catalogue order: 1, or 0 with *item untouched.
int kd1_level_catalog_item(const ProgressSession* session, uint32_t n, Kd1LevelItem* item);
// The row to replay for an offered level (length 4, the table's code, value
// 0): 1, or 0 when the level is not offered.
int kd1_level_catalog_request_code(const ProgressSession* session, uint32_t mode, uint32_t stage, ProgressEntry* row);

// Merges into the current identity's file "vask1-progress-%.16s.bin" in folder
// the rows of every accepted identity's file valid for the image, and writes
// it only when the merge differs from what it held. 1 with the merged rows
// in *store; 0 with *store unchanged. *stats is always filled.
int kd1_progress_migration_run(ProgressStore* store, const char* folder, const char* identity,
                               const char* const* accepted, uint32_t accepted_count, const uint8_t* image,
                               uint64_t image_size, ProgressMigrationStats* stats);

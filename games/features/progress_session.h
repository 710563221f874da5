// Stage password detection: watches the games' password routines, takes a
// password only when it equals the entry of the game's own table in the ROM
// image, keeps it as the current row, and answers which saved rows are valid
// for the running image. Passwords are never data of this system: every
// code comes from the image or the progress file. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "games/features/progress_file.h"

struct ProgressSession {
  ProgressStore* store;  // borrowed; its game selects the game's rules
  const uint8_t* image;  // the ROM image as hashed at start; borrowed
  uint64_t image_size;
  ProgressEntry current;  // the last valid password seen; value = the program counter it was seen at
  int32_t current_valid;
  uint32_t unlock_flags;  // game-1 achievement bits the progress runtime writes before catalogue queries
};

// Binds a store of game 1 or 2 and an image; clears the current row and the
// unlock flags. 1, or 0 for a missing store, game or image.
int vask_progress_session_init(ProgressSession* session, ProgressStore* store, const uint8_t* image,
                               uint64_t size);
// Forgets the current row.
void vask_progress_session_reset(ProgressSession* session);
// The detection hook before the guest instruction at pc runs. ram: work RAM
// from $FF0000 (guest byte order), at least 64 KiB; a: A0-A7 of the guest
// (low 24 bits used as addresses). Reads only.
void vask_progress_session_before(ProgressSession* session, uint32_t pc, const uint8_t* ram, size_t ram_size,
                                  const uint32_t* a);
// The current row while it is still valid for the image, else null.
const ProgressEntry* vask_progress_session_current(const ProgressSession* session);
// Adds the current row to the store and writes the file, through a copy of
// the store kept only when both succeed. 1, or 0 with store and file as they
// were.
int vask_progress_session_save(ProgressSession* session, const char* path);
// Rows of the store valid for this image (0 without store or image).
uint32_t vask_progress_session_count(const ProgressSession* session);
// The n-th valid row in store order, or null.
const ProgressEntry* vask_progress_session_item(const ProgressSession* session, uint32_t n);
// The password as the player types it into out (at least 9 bytes) when the
// row is valid: 1; else 0.
int vask_progress_session_text(const ProgressSession* session, const ProgressEntry* row, char* out);

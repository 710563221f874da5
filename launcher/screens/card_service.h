// The host's memory-card service: the table a host passes in its integration
// record and the three records exchanged with it. The service owns the card
// image format, the drafts, their validation and the backups; the manager
// (card_manager_ui.h) sends it one request per user action and copies what it
// reports. The records cross to the host as they are laid out here: natural
// alignment, little-endian, 64-bit pointers (card_service.md).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// What a request asks for; the fields each one uses are listed in
// card_service.md.
enum FerroxCardOp : int32_t {
  FERROX_CARD_OPEN = 0,              // open a card file into the slot's draft, or read it again
  FERROX_CARD_DISCARD = 1,           // drop the draft's unsaved changes
  FERROX_CARD_COPY = 2,              // copy one save into the other slot's draft
  FERROX_CARD_DELETE = 3,            // delete one save from the draft
  FERROX_CARD_IMPORT = 4,            // import a single-save file into the draft
  FERROX_CARD_EXPORT = 5,            // export one save as a single-save file
  FERROX_CARD_SAVE = 6,              // write the draft over its own disk file
  FERROX_CARD_SAVE_AS = 7,           // write the draft to a new file, never over an existing one
  FERROX_CARD_BACKUP_PRIMARY = 8,    // set the primary backup folder
  FERROX_CARD_BACKUP_SECONDARY = 9,  // set the secondary backup folder
};

// One request (40 bytes).
struct CardServiceRequest {
  int32_t op;                  // FerroxCardOp
  int32_t slot;                // 0 or 1
  int32_t target;              // destination slot of a copy, else 0
  uint32_t confirm;            // 1 once the player confirmed a destructive or writing step
  uint64_t entry;              // save index for copy, delete and export, else 0
  uint64_t expected_revision;  // the slot's draft revision the request was made against
  const char* path;            // NUL-terminated UTF-8; "" when the op names none
};

// One save of a card (3,128 bytes). The five texts are never null.
struct CardServiceEntry {
  const char* file;       // the save's file name in the card directory
  const char* title;      // display title, UTF-8
  const char* region;
  const char* game_id;
  const char* raw_title;  // the title as stored (Shift-JIS), passed through unchanged
  uint64_t size;          // bytes
  uint32_t blocks;        // card blocks the save occupies
  uint32_t frames;        // icon frames, 0..3
  // 16 x 16 pixels a frame in row order; red in the low byte, then green,
  // blue and alpha in the high byte; alpha 0 is transparent.
  uint32_t icon[3][256];
};

// One slot's state as the service reports it.
struct CardServiceView {
  const char* path;         // the card file open in the slot; null counts as empty
  const char* unavailable;  // why the slot cannot be shown; null or empty when it can
  const char* message;      // one remark about the card; null or empty for none
  uint32_t loaded;          // a card is open in the slot
  uint32_t valid;           // the image is valid as a whole
  uint32_t structure_ok;    // block chains and directory consistent and editable
  uint32_t writable;        // the disk file may be written in place
  uint32_t dirty;           // the draft differs from the disk file
  int32_t free_blocks;      // free data blocks of 15
  uint16_t used_blocks;     // bit n: data block n + 1 in use; bit 15 ignored
  uint64_t revision;        // changes whenever the draft changes
  uint64_t entry_count;
  const CardServiceEntry* entries;  // entry_count consecutive records
};

// The host's table; the launcher never frees it. Only version 1 is accepted.
struct CardServiceApi {
  uint32_t version;
  // A new service, or null on failure.
  void* (*create)();
  void (*destroy)(void* service);
  // The slot's (0 or 1) current draft, or null; valid until the next call on
  // the service.
  const CardServiceView* (*view)(void* service, int32_t slot);
  // Nonzero on success; on failure a NUL-terminated English message in error.
  int32_t (*execute)(void* service, const CardServiceRequest* request, char* error, size_t error_size);
  // The backup folder (0 primary, 1 secondary) as UTF-8, or null or "" for none.
  const char* (*backup_folder)(void* service, int32_t index);
};

static_assert(sizeof(void*) == 8, "the card service records carry 64-bit pointers");
static_assert(std::endian::native == std::endian::little, "the card service records are little-endian");

static_assert(sizeof(CardServiceRequest) == 40);
static_assert(offsetof(CardServiceRequest, op) == 0);
static_assert(offsetof(CardServiceRequest, slot) == 4);
static_assert(offsetof(CardServiceRequest, target) == 8);
static_assert(offsetof(CardServiceRequest, confirm) == 12);
static_assert(offsetof(CardServiceRequest, entry) == 16);
static_assert(offsetof(CardServiceRequest, expected_revision) == 24);
static_assert(offsetof(CardServiceRequest, path) == 32);

static_assert(sizeof(CardServiceEntry) == 3128);
static_assert(offsetof(CardServiceEntry, file) == 0);
static_assert(offsetof(CardServiceEntry, title) == 8);
static_assert(offsetof(CardServiceEntry, region) == 16);
static_assert(offsetof(CardServiceEntry, game_id) == 24);
static_assert(offsetof(CardServiceEntry, raw_title) == 32);
static_assert(offsetof(CardServiceEntry, size) == 40);
static_assert(offsetof(CardServiceEntry, blocks) == 48);
static_assert(offsetof(CardServiceEntry, frames) == 52);
static_assert(offsetof(CardServiceEntry, icon) == 56);

static_assert(sizeof(CardServiceView) == 80);
static_assert(offsetof(CardServiceView, path) == 0);
static_assert(offsetof(CardServiceView, unavailable) == 8);
static_assert(offsetof(CardServiceView, message) == 16);
static_assert(offsetof(CardServiceView, loaded) == 24);
static_assert(offsetof(CardServiceView, valid) == 28);
static_assert(offsetof(CardServiceView, structure_ok) == 32);
static_assert(offsetof(CardServiceView, writable) == 36);
static_assert(offsetof(CardServiceView, dirty) == 40);
static_assert(offsetof(CardServiceView, free_blocks) == 44);
static_assert(offsetof(CardServiceView, used_blocks) == 48);
static_assert(offsetof(CardServiceView, revision) == 56);
static_assert(offsetof(CardServiceView, entry_count) == 64);
static_assert(offsetof(CardServiceView, entries) == 72);

// local_states inside: the module record its three files share, the slot
// files and thumbnails, the live thumbnail's fit and the two pictures. For
// the module's files and its tests.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int {
  LOCAL_STATES_SLOTS = 9,
  SLOT_THUMB_W = 128,
  SLOT_THUMB_H = 90,
  SLOT_THUMB_PIXELS = SLOT_THUMB_W * SLOT_THUMB_H,
  SLOT_THUMB_MAGIC_BYTES = 8,
  SLOT_THUMB_FILE_BYTES = SLOT_THUMB_MAGIC_BYTES + SLOT_THUMB_PIXELS * 4,
  // After the pixels: "GTSTATE" and a zero byte, the u64 length and the u32
  // CRC-32 of the state file the picture belongs to (little-endian).
  SLOT_THUMB_STATE_BYTES = 8 + 8 + 4,
  SLOT_THUMB_BOUND_BYTES = SLOT_THUMB_FILE_BYTES + SLOT_THUMB_STATE_BYTES,
  LOCAL_STATES_PICTURE_W = 640,
  LOCAL_STATES_PICTURE_H = 448,
  LOCAL_STATES_STATUS_MAX = 64,   // 63 characters and the terminator
  LOCAL_STATES_PREFIX_MAX = 512,  // 511 characters
  LOCAL_STATES_PATH_MAX = 640,    // 639 characters
};
static_assert(SLOT_THUMB_FILE_BYTES == 46088, "a thumbnail file is the magic and 128 x 90 u32 pixels");

enum : int { LOCAL_STATES_CLOSED = 0, LOCAL_STATES_REWIND = 1, LOCAL_STATES_MENU = 2 };

// "GTHUMB1" and a zero byte; "GTSTATE" and a zero byte.
extern const char k_slot_thumb_magic[SLOT_THUMB_MAGIC_BYTES];
extern const char k_slot_thumb_state_magic[8];

// Fault injection for the tests: called at the two points of a slot save
// where a kill splits the thumbnail from its state (null: nothing).
enum : int { LOCAL_STATES_FAULT_THUMB_STAGED = 1, LOCAL_STATES_FAULT_STATE_STORED = 2 };
extern void (*g_local_states_fault)(int point);

struct LocalStateSlot {
  int32_t exists;       // the state file opens for reading
  int32_t thumb_valid;  // its thumbnail file read whole with the magic, and
                        // it pictures the state file there now
  uint32_t thumb[SLOT_THUMB_PIXELS];
};

// One history position. Every entry is charged its own size against the
// budget, whatever its snapshot weighs.
struct RewindEntry {
  int32_t tick;  // the ring tick of its snapshot
  uint32_t thumb[SLOT_THUMB_PIXELS];
  void* presentation;           // always empty here
  uint64_t presentation_bytes;  // always 0
  uint64_t snapshot_bytes;
};
static_assert(sizeof(RewindEntry) == 46112, "a history entry is charged 46,112 bytes");

enum : int {
  REWIND_DEPTH_MIN = 4,
  REWIND_DEPTH_MAX = 240,
  REWIND_INTERVAL_MAX = 60,
};
enum : size_t {
  REWIND_ENTRY_CHARGE = sizeof(RewindEntry),
  REWIND_BUDGET = size_t(128) << 20,
};

struct RbeSnapRing;

struct LocalStates {
  int32_t mode;      // LOCAL_STATES_*
  int32_t selected;  // menu: slot index 0..8
  char status[LOCAL_STATES_STATUS_MAX];
  char prefix[LOCAL_STATES_PREFIX_MAX];
  uint32_t live[SLOT_THUMB_PIXELS];  // from the last frame noted with no modal open
  int32_t pending_slot;              // deferred save: 1..9, 0 none
  char pending_path[LOCAL_STATES_PATH_MAX];
  uint32_t pending_thumb[SLOT_THUMB_PIXELS];
  LocalStateSlot slots[LOCAL_STATES_SLOTS];
  uint32_t picture[LOCAL_STATES_PICTURE_W * LOCAL_STATES_PICTURE_H];
  // Rewind: on while the ring exists. Age a (0 the newest) is the entry at
  // (head - 1 - a + depth) mod depth; selected is the age in the view.
  RbeSnapRing* ring;
  RewindEntry* entries;  // depth of them
  int32_t depth;
  int32_t interval;
  int32_t cadence;  // frames noted since the last capture
  uint32_t tick;    // of the last capture; the next is tick + 1
  int32_t head;     // the entry the next capture writes
  int32_t count;
  size_t history_bytes;  // snapshot and presentation bytes of the entries
};
extern LocalStates g_local_states;

// ---- local_states.cpp ----------------------------------------------------------

// Slot n's (1..9) state file and thumbnail file under the prefix; 0 when the
// name does not fit.
int local_states_slot_path(int n, char* out, size_t cap);
int local_states_thumb_path(int n, char* out, size_t cap);
// Rescans the nine slots: state file present, thumbnail read and checked.
void local_states_refresh_slots(void);
// Stores pixels as slot n's thumbnail file, bound to the slot's state file
// as it is now, through the atomic replace (failures silent: the previous
// file stays whole), then rescans.
void local_states_write_thumbnail(int n, const uint32_t* pixels);
// Saves the machine into slot n with pixels as its thumbnail, in the order
// that keeps the pair true to each other: thumbnail staged, state stored,
// thumbnail moved into place. The runner's answer (1 saved).
int local_states_save_slot(int n, const uint32_t* pixels);
// The frame (w x h, pitch in pixels) fitted into 128 x 90 with its aspect,
// black around it, nearest-neighbour, every pixel opaque.
void local_states_fit_thumbnail(const uint32_t* pixels, int pitch, int width, int height,
                                uint32_t out[SLOT_THUMB_PIXELS]);

// The history entry of age a (0 the newest).
RewindEntry* local_states_rewind_entry(int age);

// ---- local_states_modal.cpp -----------------------------------------------------

// Draw the slot menu / the rewind view into g_local_states.picture.
void local_states_draw_menu(void);
void local_states_draw_rewind(void);

// The game descriptor: one constant GameSpec per game program (g_game_spec,
// defined by the game adapter), through which everything game-specific reaches
// the shared runtime. 72 pointer-sized slots in a fixed order; a slot holds a
// pointer or one or two 32-bit numbers (the first in the slot's low 4 bytes).
// A null or zero slot switches its feature off; `entry` alone must be filled.
#pragma once

#include <cstddef>
#include <cstdint>

// Declared only, since the descriptor holds no more than pointers to these; code that looks inside
// one needs its full definition.
struct GameVideo;
struct FerroxLauncherCModProvider;
struct FerroxRuntimeUiItem;
struct GameCommand;
struct GameFrameBlock;
// Repeats SDL's own typedef, which C++ allows, so this header can name the type without including
// SDL.
typedef struct _SDL_GameController SDL_GameController;

// One accepted alternate ROM revision.
struct GameRomAlias {
  const char* label;
  uint32_t crc32;
  // Fills the last four bytes, which makes the 16-byte size visible in the fields rather than left
  // to alignment.
  uint32_t zero;
};
// Holds only with 8-byte pointers: with 4-byte ones crc32 would lie at byte 4, and the build would
// stop here.
static_assert(sizeof(GameRomAlias) == 16 && offsetof(GameRomAlias, crc32) == 8, "GameRomAlias");

// The order of the fields is the layout: 72 slots of 8 bytes, 576 in all. Inserting or removing a
// field moves every later one, so a new feature has to take over a reserved slot, and the trailing
// number on each line must match its assertion below.
struct GameSpec {
  const GameVideo* video;                                               // 1
  const char* video_default;                                            // 2
  // Two numbers share slot 3: aspect_w at byte 16 and aspect_h at byte 20.
  uint32_t aspect_w, aspect_h;                                          // 3
  // The pad takes the upper half of the slot, as do the other fields ending in _pad, so that a
  // lone 32-bit number still fills 8 bytes.
  int32_t players; uint32_t players_pad;                                // 4
  void (*settings)(const char* settings_path);                          // 5
  // Takes one provider and returns one, both const, so neither side may change the other's through
  // these pointers.
  const FerroxLauncherCModProvider* (*game_mods)(const FerroxLauncherCModProvider* runner);  // 6
  // Holds slot 7 open; the reserved pointers keep the slots after them at their fixed offsets.
  void* reserved7;                                                      // 7
  const char* (*snapshot_reason)(void);                                 // 8
  const char* state_backend_name;                                       // 9
  uint64_t (*state_collect)(void);                                      // 10
  int (*state_write)(void* buffer, uint64_t size);                      // 11
  // Unlike state_write, the buffer is const here, and the extra apply argument is passed along
  // with the size.
  int (*state_read)(const void* buffer, uint64_t size, int32_t apply);  // 12
  int (*boundary_ready)(void);                                          // 13
  uint32_t boundary_mode; uint32_t boundary_mode_pad;                   // 14
  const char* title;                                                    // 15
  const char* region;                                                   // 16
  const FerroxRuntimeUiItem* runtime_items;                             // 17
  // The length of the array at runtime_items, which carries no length itself; keep the two in
  // step. Being 64 bits wide, it fills its slot without a pad.
  uint64_t runtime_item_count;                                          // 18
  // The value comes back through the pointer, which leaves the int result free for a status.
  int (*game_runtime_get)(const char* key, int32_t* value);             // 19
  int (*game_runtime_set)(const char* key, int32_t value);              // 20
  int (*game_ui_action)(const char* action_id);                         // 21
  int (*title_active)(void);                                            // 22
  int (*game_ui_open)(void);                                            // 23
  int (*game_ui_active)(void);                                          // 24
  void (*game_ui_input)(int32_t action, int32_t pressed, int32_t repeat);               // 25
  void (*game_ui_render)(uint32_t* pixels, int32_t width, int32_t height, int32_t pitch);  // 26
  void (*diagnostic_session)(void);                                     // 27
  void (*controller_prepare)(int32_t device_index);                     // 28
  // The mask is passed by value, so a change reaches the caller only through the result.
  uint16_t (*controller_mask)(int32_t player, SDL_GameController* controller, uint16_t mask);  // 29
  void (*controller_removed)(int32_t player);                           // 30
  const char* exe_id;                                                   // 31
  const char* boxart;                                                   // 32
  // Slot 33 pairs two numbers, rom_crc32 at byte 256 and rom_size at byte 260.
  uint32_t rom_crc32, rom_size;                                         // 33
  const GameRomAlias* rom_aliases;                                      // 34
  // Counts the entries at rom_aliases, each 16 bytes long, not bytes.
  uint64_t rom_alias_count;                                             // 35
  uint32_t floor_default; uint32_t floor_default_pad;                   // 36
  const char* pacing_default;                                           // 37
  uint32_t master_clock_hz, cycles_per_frame;                           // 38
  void* reserved39;                                                     // 39
  uint32_t sram_start, sram_end;                                        // 40
  const char* (*sram_name)(void);                                       // 41
  // The bytes are const both here and in sram_flushed: a hook may read the data but not alter it
  // through this pointer.
  void (*sram_loaded)(const char* path, const uint8_t* bytes, uint32_t size, int32_t flag);  // 42
  void (*sram_flushed)(const char* path, const uint8_t* bytes, uint32_t size);             // 43
  uint64_t (*replay_metadata)(void* buffer, uint64_t size, int32_t mode);                 // 44
  void (*entry)(void);                                                  // 45
  void (*vint)(void);                                                   // 46
  void (*hint)(void);                                                   // 47
  // Zero means absent here, so address 0 cannot be given as a restart address; the same goes for
  // resume_dispatcher_pc.
  uint32_t restart_pc; uint32_t restart_pc_pad;                         // 48
  uint32_t (*restart_hook)(uint8_t mode);                               // 49
  void (*resume)(uint32_t pc);                                          // 50
  uint32_t resume_dispatcher_pc; uint32_t resume_dispatcher_pc_pad;     // 51
  void (*vblank_wait)(void);                                            // 52
  void* reserved53;                                                     // 53
  void (*after_restore)(void);                                          // 54
  void (*frame_begin)(uint32_t tick);                                   // 55
  void (*frame_end)(uint32_t tick);                                     // 56
  // Slots 57 to 59 are all reserved and cover bytes 448 to 471.
  void* reserved57;                                                     // 57
  void* reserved58;                                                     // 58
  void* reserved59;                                                     // 59
  int (*dispatch_miss)(uint32_t pc);                                    // 60
  int (*instruction_hook)(uint32_t pc);                                 // 61
  // The execution core calls it with a chunk's budget; the answer is the cycle
  // divisor of the chunk's budget accounting (0 counts as 1).
  uint32_t (*chunk_runner)(uint32_t budget);                            // 62
  // The block is not const, so the hook may write into it.
  void (*cmd_frame_record)(GameFrameBlock* block);                      // 63
  void* reserved64;                                                     // 64
  const GameCommand* commands;                                          // 65
  // A signed 32-bit count with a pad, unlike the 64-bit counts in slots 18 and 35.
  int32_t command_count; uint32_t command_count_pad;                    // 66
  // Sizes are size_t here and uint64_t in the state hooks of slots 10 to 12; both are 8 bytes wide
  // under this layout, but the function types may still differ.
  size_t (*rb_save)(void* buffer, size_t size);                         // 67
  int (*rb_load)(const void* buffer, size_t size);                      // 68
  void* reserved69;                                                     // 69
  void* reserved70;                                                     // 70
  // As with controller_mask, the bits go in by value and the result carries any change.
  uint16_t (*game_input_filter)(int32_t port, uint16_t pad_bits);       // 71
  // Has two outputs, the returned number and the one written through blocked.
  int32_t (*menu_tick)(uint32_t menu_mask, int32_t menu_open, uint64_t ticks_ms, int32_t* blocked);  // 72
};

// The slot count that the size check at the end multiplies by 8; it changes together with the
// field list.
enum : size_t { GAME_SPEC_SLOTS = 72 };

// Slot n (1-based) lies at byte (n - 1) * 8.
#define GAME_SPEC_SLOT(field, n) static_assert(offsetof(GameSpec, field) == ((n) - 1) * 8, #field)
// Each line checks one field at compile time, and a failure prints that field's name. Here slot 1
// means byte 0 and slot 2 means byte 8.
GAME_SPEC_SLOT(video, 1);
GAME_SPEC_SLOT(video_default, 2);
// Covers only the first number of the pair; aspect_h is checked with the other second numbers
// after the list.
GAME_SPEC_SLOT(aspect_w, 3);
GAME_SPEC_SLOT(players, 4);
GAME_SPEC_SLOT(settings, 5);
GAME_SPEC_SLOT(game_mods, 6);
// Reserved slots are checked too, so that a change of one's type or place shows at its own line.
GAME_SPEC_SLOT(reserved7, 7);
GAME_SPEC_SLOT(snapshot_reason, 8);
GAME_SPEC_SLOT(state_backend_name, 9);
GAME_SPEC_SLOT(state_collect, 10);
GAME_SPEC_SLOT(state_write, 11);
GAME_SPEC_SLOT(state_read, 12);
GAME_SPEC_SLOT(boundary_ready, 13);
GAME_SPEC_SLOT(boundary_mode, 14);
GAME_SPEC_SLOT(title, 15);
GAME_SPEC_SLOT(region, 16);
GAME_SPEC_SLOT(runtime_items, 17);
GAME_SPEC_SLOT(runtime_item_count, 18);
GAME_SPEC_SLOT(game_runtime_get, 19);
GAME_SPEC_SLOT(game_runtime_set, 20);
GAME_SPEC_SLOT(game_ui_action, 21);
GAME_SPEC_SLOT(title_active, 22);
GAME_SPEC_SLOT(game_ui_open, 23);
GAME_SPEC_SLOT(game_ui_active, 24);
GAME_SPEC_SLOT(game_ui_input, 25);
GAME_SPEC_SLOT(game_ui_render, 26);
GAME_SPEC_SLOT(diagnostic_session, 27);
GAME_SPEC_SLOT(controller_prepare, 28);
GAME_SPEC_SLOT(controller_mask, 29);
GAME_SPEC_SLOT(controller_removed, 30);
GAME_SPEC_SLOT(exe_id, 31);
GAME_SPEC_SLOT(boxart, 32);
GAME_SPEC_SLOT(rom_crc32, 33);
GAME_SPEC_SLOT(rom_aliases, 34);
GAME_SPEC_SLOT(rom_alias_count, 35);
GAME_SPEC_SLOT(floor_default, 36);
GAME_SPEC_SLOT(pacing_default, 37);
GAME_SPEC_SLOT(master_clock_hz, 38);
GAME_SPEC_SLOT(reserved39, 39);
GAME_SPEC_SLOT(sram_start, 40);
GAME_SPEC_SLOT(sram_name, 41);
GAME_SPEC_SLOT(sram_loaded, 42);
GAME_SPEC_SLOT(sram_flushed, 43);
GAME_SPEC_SLOT(replay_metadata, 44);
// Slot 45 lies at byte 44 * 8 = 352.
GAME_SPEC_SLOT(entry, 45);
GAME_SPEC_SLOT(vint, 46);
GAME_SPEC_SLOT(hint, 47);
GAME_SPEC_SLOT(restart_pc, 48);
GAME_SPEC_SLOT(restart_hook, 49);
GAME_SPEC_SLOT(resume, 50);
GAME_SPEC_SLOT(resume_dispatcher_pc, 51);
GAME_SPEC_SLOT(vblank_wait, 52);
GAME_SPEC_SLOT(reserved53, 53);
GAME_SPEC_SLOT(after_restore, 54);
GAME_SPEC_SLOT(frame_begin, 55);
GAME_SPEC_SLOT(frame_end, 56);
GAME_SPEC_SLOT(reserved57, 57);
GAME_SPEC_SLOT(reserved58, 58);
GAME_SPEC_SLOT(reserved59, 59);
GAME_SPEC_SLOT(dispatch_miss, 60);
GAME_SPEC_SLOT(instruction_hook, 61);
GAME_SPEC_SLOT(chunk_runner, 62);
GAME_SPEC_SLOT(cmd_frame_record, 63);
GAME_SPEC_SLOT(reserved64, 64);
GAME_SPEC_SLOT(commands, 65);
GAME_SPEC_SLOT(command_count, 66);
GAME_SPEC_SLOT(rb_save, 67);
GAME_SPEC_SLOT(rb_load, 68);
GAME_SPEC_SLOT(reserved69, 69);
GAME_SPEC_SLOT(reserved70, 70);
GAME_SPEC_SLOT(game_input_filter, 71);
// The last slot starts at byte 568, which leaves exactly 8 bytes up to the full size of 576.
GAME_SPEC_SLOT(menu_tick, 72);
#undef GAME_SPEC_SLOT
// These sit four bytes into their slots, at bytes 20, 260, 300 and 316, where the slot macro
// cannot express them.
static_assert(offsetof(GameSpec, aspect_h) == 2 * 8 + 4 && offsetof(GameSpec, rom_size) == 32 * 8 + 4 &&
              offsetof(GameSpec, cycles_per_frame) == 37 * 8 + 4 && offsetof(GameSpec, sram_end) == 39 * 8 + 4,
              "second numbers of paired slots");
// Catches a field added after slot 72, which no offset check above would notice.
static_assert(sizeof(GameSpec) == GAME_SPEC_SLOTS * 8, "GameSpec is 72 pointer-sized slots");

// The program's descriptor, defined by the game adapter; never written.
extern const GameSpec g_game_spec;

// The end-to-end cartridge on the whole machine: a game adapter of its own
// (e2e_adapter.cpp: entry into the step main loop, the retire hook over the
// cartridge's step modules, the step bus, vint/hint; e2e_spec.cpp: the
// descriptor of cart_run and the tests; testcart_spec.cpp: TestcartAOT's) and a
// headless host around it (e2e_cart.cpp: start-up in the runner's order, one
// frame at a time as the simulation step runs it, an indexed row sink into a
// native frame, the end-of-frame mixer's drain into an FM and a PSG block,
// hashes, rollback and the sections file; the runner's state file and PNG
// writer). Used by cart_run (over e2e_headless.h), the tests and the
// benchmarks; the host alone (vask_e2e_host) also drives the game adapters'
// synthetic images in their in-process tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/sound/audio_event.h"

// ---- Adapter (e2e_adapter.cpp) --------------------------------------------

// The descriptor's entry (into the step main loop; does not return) and the
// interrupt routines, for each program's own g_game_spec (cart_run's and the
// tests' in e2e_spec.cpp).
void e2e_adapter_entry(void);
void e2e_adapter_vint(void);
void e2e_adapter_hint(void);
// The descriptor's resume: the step main loop from pc, in supervisor mode
// with interrupts off as after a reset (a restarted game fiber).
void e2e_adapter_resume(uint32_t pc);

// The adapter's "game" rollback part: its main step CPU's guest state, an
// instruction in progress included, 128 bytes little-endian without host
// addresses (layout in e2e_cart.md). Null buffer -> size; too small -> 0.
size_t e2e_adapter_rb_save(void* buffer, size_t size);
// 1 when loaded; 0 (nothing changed) for a wrong length, a value out of its
// range or non-zero padding.
int e2e_adapter_rb_load(const void* buffer, size_t size);
// Instructions the retire hook ran on the main step CPU / on interrupt CPUs.
uint64_t e2e_adapter_main_instructions(void);
// The retire hook on the main step CPU, as the step main loop calls it (the
// benchmark drives it directly): 1 with *cycles set, 0 after a miss.
int e2e_adapter_retire(uint32_t* cycles);
// The cartridge's step code (its two modules) for glue_program_code_set.
// With VASK_E2E_MISS_FRAME=n set at the entry, the main CPU's retire finds no
// row from serviced frame n on: a forced step-code miss.
struct GlueProgramCode;
const GlueProgramCode* e2e_adapter_program_code(void);

// ---- Host (e2e_cart.cpp) --------------------------------------------------

enum : uint32_t {
  E2E_FRAME_MAX_W = 512,
  E2E_FRAME_MAX_H = 480,
  E2E_MIXER_FRAME = 895780,   // master cycles a mixer frame takes from the queue
  E2E_EVENTS_MAX = 262144,
  E2E_FM_CAP = 4096,          // stereo frames a frame's FM block may hold
  E2E_PSG_CAP = 16384,        // samples a frame's PSG block may hold
  // Work-RAM addresses of the cartridge (game.s).
  E2E_RAM_FRAME_COUNT = 0xFF0000,
  E2E_RAM_SPRITE_X = 0xFF0006,
  E2E_RAM_SPRITE_Y = 0xFF0008,
  E2E_RAM_IDLE_COUNT = 0xFF000C,
  E2E_RAM_RAM_RESULT = 0xFF0010,
  E2E_RAM_RAM_CALLS = 0xFF0012,
  E2E_RAM_Z80_SEEN = 0xFF0014,
  E2E_RAM_TITLE_FLAG = 0xFF001C,  // word, 1 once start-up is done
  E2E_RAM_RESULT = 0xFF0020,
  E2E_RESULT_PASS = 0x600D,
  E2E_SPRITE_X0 = 152,
  E2E_SPRITE_Y0 = 104,
  // What the host reads at most: a cartridge image (the ROM reader's limit)
  // and a sections file (far above the largest one, a full chip-write queue).
  E2E_ROM_READ_MAX = 8388608,
  E2E_SECTIONS_READ_MAX = 8388608,
};

enum E2eRead { E2E_READ_OK, E2E_READ_FAILED, E2E_READ_TOO_LARGE };

struct E2eHashes {
  uint64_t frame;  // FNV-1a 64 over the native frame's ARGB pixels, row by row
  uint64_t ram;    // over work RAM and the SRAM bytes
  uint64_t sound;  // over the chip writes drained after the frame (stamp, port, value), the frame's
                   // FM and PSG blocks and the two chips' digests
};

// Reads the image, then machine_init, glue_init, SRAM from the header, the
// mixer and the enhanced-FM worker (the runner's order). 1, or 0 after
// printing why.
int e2e_start(const char* rom_path);
// The same from an image already read (copied by glue_init).
int e2e_start_image(const uint8_t* rom, size_t size);
// The whole file into out, at most max bytes: E2E_READ_OK, E2E_READ_FAILED
// when it cannot be opened or read, E2E_READ_TOO_LARGE past max (out then
// holds the first bytes only).
E2eRead e2e_read_file(const char* path, std::vector<uint8_t>* out, size_t max);
// The pad-1 buttons (GenesisPadBits) the built-in script holds in frame n
// (1-based): Right in 10-59, Down in 20-39, Left in 100-119, Up in 130-149.
uint16_t e2e_pad_script(uint64_t frame);
// One guest frame as the simulation step runs it, with pad 1 = pad; then the
// mixer drains the frame's chip writes into the chips (writes stamped past the
// mixer frame go back into the queue, shifted) and renders both blocks.
void e2e_run_frame(uint16_t pad);
// Frames run since power-on (restored by the state loads).
uint64_t e2e_frame_number(void);
// The last frame: ARGB pixels (E2E_FRAME_MAX_W per row), its size and, per
// pixel, the row colour index the VDP delivered.
const uint32_t* e2e_frame_argb(int* width, int* height);
uint8_t e2e_frame_index(int x, int y);
E2eHashes e2e_hashes(void);
// Chip writes drained after the last frame, in queue order; carried = how many
// leading ones were put back by the previous frame's drain.
const AudioEvent* e2e_frame_events(size_t* count, size_t* carried);
// The last frame's FM block (stereo frames, left and right) and PSG block.
const int16_t* e2e_frame_fm(size_t* frames);
const int16_t* e2e_frame_psg(size_t* samples);
// Guest memory through the side-effect-free peeks.
uint16_t e2e_peek16(uint32_t address);
uint32_t e2e_peek32(uint32_t address);
uint8_t e2e_sram_byte(uint32_t offset);
// Guest memory write as a tool makes it (work RAM directly).
void e2e_poke16(uint32_t address, uint16_t value);

// In-process rollback: the "exec", "sched", "machine", "evq", "fm" and "psg"
// sections, the guest registers and work RAM, the adapter's part and the
// host's frame state, in one buffer. Size query with a null buffer; 0 when
// too small.
size_t e2e_rb_save(void* buffer, size_t size);
// 1 when every part loaded, else 0.
int e2e_rb_load(const void* buffer, size_t size);

// The runner's direct state file (runner_save_state_file and
// runner_load_state_file; relative paths under the runner's file folder).
// Loadable into a fresh process once e2e_warm_up has brought the game fiber
// into the step main loop. 1 / 0 after printing why; both refuse unless the
// game fiber last yielded with its budget spent (between instructions). A
// load empties the chip-write queue.
int e2e_state_save(const char* path);
int e2e_state_load(const char* path);
// The rollback sections that hold no host address ("sched", "machine", "evq",
// "fm", "psg"), with the registers, work RAM and the host's frame state, as
// one file ("VASKSEC1", then the parts as in the rollback buffer): loadable
// into a fresh process like the direct state file, under the same
// conditions. 1 / 0 after a line. Saves go through the atomic replace (a
// failed one keeps the previous file); a load refused by any part leaves the
// machine as it was.
int e2e_sections_save(const char* path);
int e2e_sections_load(const char* path);
// Runs frames from power-on until the game fiber last yielded at an
// instruction boundary (budget spent). 1, or 0 after 8 frames without.
int e2e_warm_up(void);

// Writes the last frame as an RGB PNG (the runner's encoder). 1 / 0.
int e2e_write_png(const char* path);

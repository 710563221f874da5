// Headless host of the end-to-end cartridge: start-up in the runner's order,
// the simulation step, the indexed row sink, the end-of-frame mixer's drain,
// hashes, in-process rollback, the sections file, and the runner's direct
// state file and PNG writer over its frame.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/cpu/glue.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/host_atomic_file.h"
#include "runtime/host/host_frame_utils.h"
#include "runtime/host/host_options.h"
#include "runtime/host/runner_screenshot.h"
#include "runtime/host/runner_state_file.h"
#include "runtime/machine/machine.h"
#include "runtime/machine/vdp_hd.h"
#include "runtime/sound/audio_event.h"
#include "runtime/sound/fm/fm_chip.h"
#include "runtime/sound/mixer.h"
#include "runtime/sound/sn76489.h"
#include "runtime/sound/ym2612.h"
#include "tests/cart/e2e_cart.h"

namespace {

// Rows sit E2E_FRAME_MAX_W pixels apart whatever the width of the frame, so pixel (x, y) is at y *
// 512 + x. Rows and columns that a smaller frame does not reach keep older pixels, so readers must
// stay within s_width and s_height.
uint32_t s_argb[E2E_FRAME_MAX_W * E2E_FRAME_MAX_H];
uint8_t s_index[E2E_FRAME_MAX_W * E2E_FRAME_MAX_H];
int s_width;
int s_height;
// One more than the highest row delivered so far; e2e_run_frame clears it before the machine frame
// and copies it to s_height afterwards.
int s_rows_this_frame;
uint64_t s_frame;

AudioEvent s_events[E2E_EVENTS_MAX];
size_t s_event_count;
// How many leading entries of s_events the previous drain had put back, so it describes the same
// frame as s_events while s_carry_next already describes the next one.
size_t s_event_carried;
size_t s_carry_next;  // events put back by the last drain
uint8_t s_queue_copy[4 + 8 * size_t(E2E_EVENTS_MAX)];

int16_t s_fm_block[2 * E2E_FM_CAP];
int16_t s_psg_block[E2E_PSG_CAP];
size_t s_fm_frames, s_psg_samples;

// FNV-1a: xor the byte, then multiply. The caller passes the running hash in, so hashing two
// blocks in turn gives the same result as hashing them joined, and n = 0 returns h unchanged.
uint64_t fnv(uint64_t h, const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 0x100000001B3ull;
  }
  return h;
}
const uint64_t kFnvBasis = 0xCBF29CE484222325ull;

// The palette needs 256 entries, because index bytes are used unchecked and all 256 are bound for
// the HD recorder. A row outside the buffer is dropped and a long one is cut to 512 pixels.
void indexed_row(void*, int row, const uint8_t* indices, int count, const uint32_t* palette) {
  if (row < 0 || row >= int(E2E_FRAME_MAX_H)) return;
  if (count > int(E2E_FRAME_MAX_W)) count = E2E_FRAME_MAX_W;
  // Eight indices at a time in a register: they are stored once for the
  // index frame and looked up from the register, two pixels a store.
  uint8_t* index_out = &s_index[size_t(row) * E2E_FRAME_MAX_W];
  uint32_t* out = &s_argb[size_t(row) * E2E_FRAME_MAX_W];
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t ix;
    memcpy(&ix, indices + i, 8);
    memcpy(index_out + i, &ix, 8);
    uint64_t pairs[4];
    // The first pixel is the low byte of ix and the low half of its pair, which relies on a
    // little-endian host. Indices 5, 9 give palette[5] in the low 32 bits and palette[9] in the
    // high ones, so the store puts them in left-to-right order.
    pairs[0] = uint64_t(palette[ix & 0xFF]) | uint64_t(palette[(ix >> 8) & 0xFF]) << 32;
    pairs[1] = uint64_t(palette[(ix >> 16) & 0xFF]) | uint64_t(palette[(ix >> 24) & 0xFF]) << 32;
    pairs[2] = uint64_t(palette[(ix >> 32) & 0xFF]) | uint64_t(palette[(ix >> 40) & 0xFF]) << 32;
    pairs[3] = uint64_t(palette[(ix >> 48) & 0xFF]) | uint64_t(palette[ix >> 56]) << 32;
    memcpy(out + i, pairs, sizeof pairs);
  }
  // The rest of a row whose length is no multiple of eight: with count 12, eight pixels went
  // through the block loop and four are done here.
  for (; i < count; ++i) {
    index_out[i] = indices[i];
    out[i] = palette[indices[i]];
  }
  // Row 0 sets the width afresh and later rows can only widen it, so a 256-pixel frame after a
  // 320-pixel one does not keep the old width.
  if (row == 0 || count > s_width) s_width = count;
  if (row + 1 > s_rows_this_frame) s_rows_this_frame = row + 1;
  // As the runner's sink: the HD recorder takes the row's palette (ignored
  // while it records nothing).
  gvdp_hd_bind_palette(row, palette, 256);
}

// Not used: every row goes out indexed.
void argb_row(void*, int row, const uint32_t* pixels, int count) {
  if (row < 0 || row >= int(E2E_FRAME_MAX_H)) return;
  if (count > int(E2E_FRAME_MAX_W)) count = E2E_FRAME_MAX_W;
  memcpy(&s_argb[size_t(row) * E2E_FRAME_MAX_W], pixels, size_t(count) * 4);
  if (row + 1 > s_rows_this_frame) s_rows_this_frame = row + 1;
}

GenesisIndexedSink s_sink = {nullptr, argb_row, indexed_row, nullptr};

// The frame's sound as the simulation step makes it; the host keeps a copy of
// the writes the mixer takes (the queue in order, as its section holds it).
void drain_events(void) {
  // Must be read before the end of this function overwrites s_carry_next with the count for the
  // next frame.
  s_event_carried = s_carry_next;
  // The copy has to be taken before audio_mixer_drain, which removes the writes it plays from the
  // queue.
  const size_t n = audio_event_rb_save(s_queue_copy, sizeof s_queue_copy);
  // The section is a 4-byte head and 8-byte records: n = 28 gives (28 - 4) / 8 = 3 events. The n
  // >= 4 test keeps a failed save (0) from wrapping to a huge count, and the size of s_queue_copy
  // limits the result to E2E_EVENTS_MAX.
  s_event_count = n >= 4 ? (n - 4) / 8 : 0;
  static_assert(sizeof(AudioEvent) == 8, "the section's records are AudioEvents");
  memcpy(s_events, s_queue_copy + 4, s_event_count * sizeof(AudioEvent));
  audio_mixer_drain(E2E_MIXER_FRAME, s_fm_block, E2E_FM_CAP, &s_fm_frames, s_psg_block, E2E_PSG_CAP,
                    &s_psg_samples);
  s_carry_next = audio_event_queue_count();
}

// At most max bytes: a larger file (or an endless one, /dev/zero) is read
// only up to one byte past max.
E2eRead read_file(const char* path, std::vector<uint8_t>* out, size_t max) {
  out->clear();
  FILE* f = fopen(path, "rb");
  if (!f) return E2E_READ_FAILED;
  uint8_t buf[65536];
  size_t n;
  while (out->size() <= max && (n = fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  // fread returns 0 both at the end of the file and on an error, so the error flag tells them
  // apart; it has to be read before fclose ends the stream.
  const bool ok = !ferror(f);
  fclose(f);
  if (!ok) return E2E_READ_FAILED;
  return out->size() > max ? E2E_READ_TOO_LARGE : E2E_READ_OK;
}

// Host frame state carried by the rollback buffer.
struct HostPart {
  // Both are u64 so the stored layout does not depend on size_t. carry_next belongs with the event
  // queue part: restoring the queue without it would make the next drain report a wrong carried
  // count.
  uint64_t frame;
  uint64_t carry_next;
};

// Rollback parts, each length-prefixed (u64) in this order.
enum Part {
  // The values are the bit positions in the part masks as well as the order in the buffer and the
  // sections file. Parts carry no tag of their own, so moving or inserting one changes how
  // existing files are read.
  PART_EXEC, PART_SCHED, PART_MACHINE, PART_EVQ, PART_FM, PART_PSG, PART_CPU, PART_RAM, PART_GAME, PART_HOST,
  PART_COUNT
};

// Each case follows the contract parts_save depends on: a null buffer returns the size needed, a
// buffer that is too small returns 0, otherwise the bytes written are returned. A game without
// rb_save has an empty part.
size_t part_save(int part, void* buffer, size_t size) {
  switch (part) {
    case PART_EXEC: return glue_rb_exec_save(buffer, size);
    case PART_SCHED: return glue_rb_sched_save(buffer, size);
    case PART_MACHINE: return machine_rb_save(buffer, size);
    case PART_EVQ: return audio_event_rb_save(buffer, size);
    case PART_FM: return ym2612_rb_save(buffer, size);
    case PART_PSG: return psg_rb_save(buffer, size);
    case PART_CPU:
      if (!buffer) return sizeof g_cpu;
      if (size < sizeof g_cpu) return 0;
      memcpy(buffer, &g_cpu, sizeof g_cpu);
      return sizeof g_cpu;
    case PART_RAM:
      if (!buffer) return sizeof g_ram;
      if (size < sizeof g_ram) return 0;
      memcpy(buffer, g_ram, sizeof g_ram);
      return sizeof g_ram;
    case PART_GAME: return g_game_spec.rb_save ? g_game_spec.rb_save(buffer, size) : 0;
    case PART_HOST: {
      if (!buffer) return sizeof(HostPart);
      if (size < sizeof(HostPart)) return 0;
      HostPart h = {s_frame, s_carry_next};
      memcpy(buffer, &h, sizeof h);
      return sizeof h;
    }
    default: return 0;
  }
}

// A part takes effect as soon as it is accepted, so when a later one is refused the earlier ones
// stay applied. A caller that needs all or nothing must keep a pre-image, as e2e_sections_load
// does.
int part_load(int part, const void* buffer, size_t size) {
  switch (part) {
    case PART_EXEC: return glue_rb_exec_load(buffer, size);
    case PART_SCHED: return glue_rb_sched_load(buffer, size);
    case PART_MACHINE: return machine_rb_load(buffer, size);
    case PART_EVQ: return audio_event_rb_load(buffer, size);
    case PART_FM: return ym2612_rb_load(buffer, size);
    case PART_PSG: return psg_rb_load(buffer, size);
    case PART_CPU: {
      if (size != sizeof g_cpu) return 0;
      // The registers are checked in a local copy, so a refused set leaves g_cpu untouched.
      M68kCpu cpu;
      memcpy(&cpu, buffer, size);
      char why[96];
      if (!glue_cpu_runnable(&cpu, why, sizeof why)) {
        fprintf(stderr, "[cart_run] registers refused: %s\n", why);
        return 0;
      }
      g_cpu = cpu;
      return 1;
    }
    case PART_RAM:
      if (size != sizeof g_ram) return 0;
      memcpy(g_ram, buffer, size);
      return 1;
    // Without a loader only an empty part is accepted, which is what part_save produces for a game
    // without rb_save.
    case PART_GAME: return g_game_spec.rb_load ? g_game_spec.rb_load(buffer, size) : size == 0;
    case PART_HOST: {
      if (size != sizeof(HostPart)) return 0;
      HostPart h;
      memcpy(&h, buffer, sizeof h);
      s_frame = h.frame;
      s_carry_next = size_t(h.carry_next);
      return 1;
    }
    default: return 0;
  }
}

}  // namespace

E2eRead e2e_read_file(const char* path, std::vector<uint8_t>* out, size_t max) {
  return read_file(path, out, max);
}

int e2e_start(const char* rom_path) {
  std::vector<uint8_t> rom;
  const E2eRead r = read_file(rom_path, &rom, E2E_ROM_READ_MAX);
  if (r == E2E_READ_TOO_LARGE) {
    fprintf(stderr, "[cart_run] the cartridge image %s is larger than %u bytes\n", rom_path,
            unsigned(E2E_ROM_READ_MAX));
    return 0;
  }
  if (r != E2E_READ_OK || rom.empty()) {
    fprintf(stderr, "[cart_run] cannot read the cartridge image %s\n", rom_path);
    return 0;
  }
  // The image vector is freed on return; this works because glue_init makes its own copy.
  return e2e_start_image(rom.data(), rom.size());
}

int e2e_start_image(const uint8_t* rom, size_t size) {
  GenesisBus* bus = machine_init();
  if (!glue_init(rom, size)) return 0;
  gbus_sram_setup(bus, uint32_t(size));
  gbus_sram_set_geometry(bus, g_game_spec.sram_start, g_game_spec.sram_end, uint32_t(size));
  audio_event_queue_reset();
  audio_mixer_init();
  // The enhanced-FM worker, as the runner's start-up makes it.
  HostEnv env;
  host_env_read(nullptr, &env);
  host_shadow_executor_setup(env.engine_workers_off);
  // The host counters must match the machine just started: no frame run yet, and nothing carried
  // over in the queue that was reset above.
  s_frame = 0;
  s_carry_next = 0;
  s_fm_frames = s_psg_samples = 0;
  return 1;
}

uint16_t e2e_pad_script(uint64_t frame) {
  uint16_t bits = 0;
  // The ranges include both ends and may overlap: frame 25 holds Right and Down, 0x008 | 0x002 =
  // 0x00A, while frame 70 holds nothing.
  if (frame >= 10 && frame <= 59) bits |= 0x008;    // Right
  if (frame >= 20 && frame <= 39) bits |= 0x002;    // Down
  if (frame >= 100 && frame <= 119) bits |= 0x004;  // Left
  if (frame >= 130 && frame <= 149) bits |= 0x001;  // Up
  return bits;
}

// The order of the calls matters: the row count is cleared just before the machine frame that
// delivers rows, and the sound is drained only after that frame. s_frame rises last, so before a
// call it counts finished frames, and the 1-based pad script wants e2e_frame_number() + 1 for the
// frame about to run.
void e2e_run_frame(uint16_t pad) {
  glue_reset_frame_sync();
  glue_run_game_frame();
  machine_set_pad(0, pad);
  machine_set_pad_type(0, 0);
  machine_set_pad(1, 0);
  machine_set_pad_type(1, 0);
  glue_sched_frame_begin();
  s_rows_this_frame = 0;
  machine_run_frame_ex(genesis_indexed_sink_adapter, &s_sink, nullptr);
  s_height = s_rows_this_frame;
  drain_events();
  glue_service_vblank();
  glue_end_of_wall_frame();
  s_frame += 1;
}

uint64_t e2e_frame_number(void) { return s_frame; }

const uint32_t* e2e_frame_argb(int* width, int* height) {
  // The pointer is to the live buffer, which the next e2e_run_frame overwrites; a caller comparing
  // frames must copy it.
  if (width) *width = s_width;
  if (height) *height = s_height;
  return s_argb;
}

uint8_t e2e_frame_index(int x, int y) {
  // The limits are those of the buffer, not of the current frame, so a point beyond s_width or
  // s_height can return an index left by an earlier frame.
  if (x < 0 || y < 0 || x >= int(E2E_FRAME_MAX_W) || y >= int(E2E_FRAME_MAX_H)) return 0;
  return s_index[size_t(y) * E2E_FRAME_MAX_W + size_t(x)];
}

E2eHashes e2e_hashes(void) {
  // Pixels, drained events and sound blocks are not in the rollback buffer. After a load they
  // still belong to the frame run before it, so frame and sound are comparable only once another
  // frame has run.
  E2eHashes h = {kFnvBasis, kFnvBasis, kFnvBasis};
  // Only the s_width visible pixels of each row are hashed, which keeps leftovers in the rest of
  // the 512-pixel row out of the result.
  for (int y = 0; y < s_height; ++y) h.frame = fnv(h.frame, &s_argb[size_t(y) * E2E_FRAME_MAX_W], size_t(s_width) * 4);
  h.ram = fnv(h.ram, g_ram, sizeof g_ram);
  GenesisBus* bus = &g_machine.bus_io;
  h.ram = fnv(h.ram, gbus_sram_buffer(bus), gbus_sram_size(bus));
  for (size_t i = 0; i < s_event_count; ++i) {
    const AudioEvent& e = s_events[i];
    // Hashed field by field: these cover 6 of the record's 8 bytes, and the other two must not
    // influence the hash.
    h.sound = fnv(h.sound, &e.stamp, 4);
    h.sound = fnv(h.sound, &e.port, 1);
    h.sound = fnv(h.sound, &e.value, 1);
  }
  // An FM frame is two 16-bit samples, hence 4 bytes; a PSG sample is a single one of 2 bytes.
  h.sound = fnv(h.sound, s_fm_block, s_fm_frames * 4);
  h.sound = fnv(h.sound, s_psg_block, s_psg_samples * 2);
  const uint64_t digests[2] = {ym2612_cosim_hash(), psg_cosim_hash()};
  h.sound = fnv(h.sound, digests, sizeof digests);
  return h;
}

const AudioEvent* e2e_frame_events(size_t* count, size_t* carried) {
  if (count) *count = s_event_count;
  if (carried) *carried = s_event_carried;
  return s_events;
}

const int16_t* e2e_frame_fm(size_t* frames) {
  if (frames) *frames = s_fm_frames;
  return s_fm_block;
}

const int16_t* e2e_frame_psg(size_t* samples) {
  if (samples) *samples = s_psg_samples;
  return s_psg_block;
}

uint16_t e2e_peek16(uint32_t address) { return glue_peek16(address); }
uint32_t e2e_peek32(uint32_t address) { return glue_peek32(address); }
void e2e_poke16(uint32_t address, uint16_t value) { glue_poke16(address, value); }

uint8_t e2e_sram_byte(uint32_t offset) {
  GenesisBus* bus = &g_machine.bus_io;
  return offset < gbus_sram_size(bus) ? gbus_sram_buffer(bus)[offset] : 0;
}

namespace {

// The parts of a mask, each a u64 length and its bytes, in part order.
size_t parts_save(unsigned mask, void* buffer, size_t size) {
  // The total is worked out first, so a buffer that is too small is refused before anything is
  // written. The host part, for example, needs 8 + 16 = 24 bytes.
  size_t need = 0;
  for (int p = 0; p < PART_COUNT; ++p)
    if (mask & (1u << p)) need += 8 + part_save(p, nullptr, 0);
  if (!buffer) return need;
  if (size < need) return 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  size_t at = 0;
  for (int p = 0; p < PART_COUNT; ++p) {
    if (!(mask & (1u << p))) continue;
    size_t n = part_save(p, out + at + 8, size - at - 8);
    // A zero length is valid for an empty part but also signals failure; asking for the size again
    // tells the two apart.
    if (n == 0 && part_save(p, nullptr, 0) != 0) return 0;
    uint64_t len = n;
    memcpy(out + at, &len, 8);
    at += 8 + n;
  }
  return at;
}

int parts_load(unsigned mask, const void* buffer, size_t size) {
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  if (!in) return 0;
  // Walk the length prefixes first: a malformed buffer loads nothing.
  size_t at = 0;
  size_t offset[PART_COUNT] = {}, length[PART_COUNT] = {};
  for (int p = 0; p < PART_COUNT; ++p) {
    if (!(mask & (1u << p))) continue;
    uint64_t len;
    if (at + 8 > size) return 0;
    memcpy(&len, in + at, 8);
    // Comparing with what is left avoids the overflow that at + len could have with a huge length.
    // The test before it guarantees size - at - 8 cannot wrap: with size 24 and at 0, len may be
    // at most 16.
    if (len > size - at - 8) return 0;
    offset[p] = at + 8;
    length[p] = size_t(len);
    at += 8 + size_t(len);
  }
  // Leftover bytes mean the buffer was made with another mask or is damaged, so it is refused
  // before any part is applied.
  if (at != size) return 0;
  for (int p = 0; p < PART_COUNT; ++p) {
    if (!(mask & (1u << p))) continue;
    if (!part_load(p, in + offset[p], length[p])) {
      fprintf(stderr, "[cart_run] rollback part %d refused\n", p);
      return 0;
    }
  }
  return 1;
}

// Ten parts give 0x3FF. Leaving out exec (bit 0) and game (bit 8) makes the portable mask 0x2FE.
const unsigned kAllParts = (1u << PART_COUNT) - 1;
// Everything but the parts with host addresses ("exec", the adapter's StepCpu).
const unsigned kPortableParts = kAllParts & ~((1u << PART_EXEC) | (1u << PART_GAME));
// Eight characters without a terminating zero, so it may only be used with memcpy and memcmp of
// length 8.
const char kSectionsMagic[8] = {'V', 'A', 'S', 'K', 'S', 'E', 'C', '1'};

// The sections file holds registers, not a fiber (as the runner's direct file).
bool at_instruction_boundary(void) {
  if (glue_yield_site() == YIELD_BUDGET) return true;
  fprintf(stderr, "[SAVE] the game fiber is inside an instruction (yield site %u); not saved\n",
          (unsigned)glue_yield_site());
  return false;
}

}  // namespace

size_t e2e_rb_save(void* buffer, size_t size) { return parts_save(kAllParts, buffer, size); }

// Keeps no pre-image: a part refused after others were applied leaves a mixed state, which the
// caller must replace by loading a good buffer.
int e2e_rb_load(const void* buffer, size_t size) { return parts_load(kAllParts, buffer, size); }

int e2e_sections_save(const char* path) {
  if (!at_instruction_boundary()) return 0;
  std::vector<uint8_t> buf(8 + parts_save(kPortableParts, nullptr, 0));
  memcpy(buf.data(), kSectionsMagic, 8);
  // The snapshot must fill the buffer exactly; if it does not, the && skips the store and an
  // existing file at path stays as it is.
  const bool ok = parts_save(kPortableParts, buf.data() + 8, buf.size() - 8) == buf.size() - 8 &&
                  genesis_atomic_file_store(path, buf.data(), buf.size());
  if (!ok) fprintf(stderr, "[SAVE] failed while writing %s\n", path);
  return ok ? 1 : 0;
}

int e2e_sections_load(const char* path) {
  std::vector<uint8_t> buf;
  const E2eRead r = read_file(path, &buf, E2E_SECTIONS_READ_MAX);
  if (r == E2E_READ_TOO_LARGE) {
    fprintf(stderr, "[LOAD] %s is larger than any sections file\n", path);
    return 0;
  }
  if (r != E2E_READ_OK || buf.size() < 8 || memcmp(buf.data(), kSectionsMagic, 8) != 0) {
    fprintf(stderr, "[LOAD] %s is no sections file\n", path);
    return 0;
  }
  // A part refused after others were applied: the pre-image puts every part
  // back, so a refusal leaves the machine as it was.
  std::vector<uint8_t> before(parts_save(kAllParts, nullptr, 0));
  if (parts_save(kAllParts, before.data(), before.size()) != before.size()) {
    fprintf(stderr, "[LOAD] could not preserve current state: %s\n", path);
    return 0;
  }
  if (!parts_load(kPortableParts, buf.data() + 8, buf.size() - 8)) {
    // If even the pre-image is refused, the machine holds a mixture of two states that no caller
    // could go on from, so the process ends.
    if (!parts_load(kAllParts, before.data(), before.size())) {
      fprintf(stderr, "[LOAD] fatal: could not restore pre-load state\n");
      abort();
    }
    fprintf(stderr, "[LOAD] failed/truncated %s\n", path);
    return 0;
  }
  return 1;
}

int e2e_state_save(const char* path) { return runner_save_state_file(path); }

int e2e_state_load(const char* path) {
  if (!runner_load_state_file(path)) return 0;
  // The load emptied the chip-write queue.
  s_frame = g_frame_count;
  s_carry_next = audio_event_queue_count();
  return 1;
}

int e2e_warm_up(void) {
  // The yield site is tested after each frame, so at least one always runs, and the frames run
  // here count in e2e_frame_number.
  for (int i = 0; i < 8; ++i) {
    e2e_run_frame(0);
    if (glue_yield_site() == YIELD_BUDGET) return 1;
  }
  fprintf(stderr, "[cart_run] the game fiber never yielded at an instruction boundary\n");
  return 0;
}

int e2e_write_png(const char* path) {
  // No size is known until a frame has delivered rows, so a call before that writes nothing and
  // returns 0.
  if (s_width <= 0 || s_height <= 0) return 0;
  // The last argument is the distance between rows in pixels, not the frame width. The encoder
  // returns 0 on success, which is turned into this function's 1.
  return png_write_argb(path, s_argb, s_width, s_height, E2E_FRAME_MAX_W) == 0 ? 1 : 0;
}

// The machine-state blob: the section table, the four providers rb_state
// keeps itself (cpu, ram, input, game), save, load and the framing walk.
// Layout in rb_state.md.
//
// Sections: local providers; the table; framing; save; load.
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/cpu/glue.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/game_video.h"
#include "runtime/host/sim_step.h"
#include "runtime/machine/machine.h"
#include "runtime/sound/audio_event.h"
#include "runtime/sound/sn76489.h"
#include "runtime/sound/ym2612.h"
#include "runtime/state/diagnostic_replay.h"
#include "runtime/state/rb_state_internal.h"

static_assert(std::endian::native == std::endian::little, "the blob is written in host order, defined little-endian");
// Both sections are raw copies of the objects, so a change to either one's size must come with a
// change of the section constant.
static_assert(sizeof(M68kCpu) == RB_CPU_SECTION && sizeof g_ram == RB_RAM_SECTION, "cpu and ram sections");
// The four extra bytes hold the tick count that follows the input.
static_assert(sizeof(SimInput) + 4 == RB_INPUT_SECTION, "input section");

// HD raster recorder: drops the frame being built (before any section is restored).
void gvdp_hd_reset(void);

namespace {

const char kMagic[4] = {'G', 'R', 'B', '2'};

// memcpy because the words in a blob need not be aligned: a section of odd length shifts
// everything after it.
void put_u32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
void put_u64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }
uint32_t get_u32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint64_t get_u64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// ---- Local providers --------------------------------------------------------

size_t sec_cpu_save(void* buffer, size_t capacity) {
  // The contract of every save provider: a null buffer asks for the maximum size, too little room
  // returns 0, and otherwise the bytes written are returned.
  if (!buffer) return RB_CPU_SECTION;
  if (capacity < RB_CPU_SECTION) return 0;
  std::memcpy(buffer, &g_cpu, RB_CPU_SECTION);
  return RB_CPU_SECTION;
}

int sec_cpu_load(const void* bytes, size_t length) {
  if (!bytes || length != RB_CPU_SECTION) return 0;
  // Decoded into a local copy and checked there, so a refused section leaves g_cpu untouched.
  M68kCpu cpu;
  std::memcpy(&cpu, bytes, RB_CPU_SECTION);
  char why[96];
  if (!glue_cpu_plausible(&cpu, why, sizeof why)) {
    std::fprintf(stderr, "[rb_state] cpu section refused: %s\n", why);
    return 0;
  }
  g_cpu = cpu;
  g_cpu_changed = 1;
  return 1;
}

size_t sec_ram_save(void* buffer, size_t capacity) {
  if (!buffer) return RB_RAM_SECTION;
  if (capacity < RB_RAM_SECTION) return 0;
  std::memcpy(buffer, g_ram, RB_RAM_SECTION);
  return RB_RAM_SECTION;
}

int sec_ram_load(const void* bytes, size_t length) {
  if (!bytes || length != RB_RAM_SECTION) return 0;
  std::memcpy(g_ram, bytes, RB_RAM_SECTION);
  return 1;
}

size_t sec_fm_save(void* buffer, size_t capacity) { return ym2612_rb_save(buffer, capacity); }
int sec_fm_load(const void* bytes, size_t length) { return ym2612_rb_load(bytes, length); }
size_t sec_psg_save(void* buffer, size_t capacity) { return psg_rb_save(buffer, capacity); }
int sec_psg_load(const void* bytes, size_t length) { return psg_rb_load(bytes, length); }
size_t sec_evq_save(void* buffer, size_t capacity) { return audio_event_rb_save(buffer, capacity); }
int sec_evq_load(const void* bytes, size_t length) { return audio_event_rb_load(bytes, length); }

size_t sec_input_save(void* buffer, size_t capacity) {
  if (!buffer) return RB_INPUT_SECTION;
  if (capacity < RB_INPUT_SECTION) return 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  std::memcpy(out, genesis_sim_input(), sizeof(SimInput));
  put_u32(out + sizeof(SimInput), uint32_t(genesis_sim_tick_count()));
  return RB_INPUT_SECTION;
}

int sec_input_load(const void* bytes, size_t length) {
  if (!bytes || length != RB_INPUT_SECTION) return 0;
  const uint8_t* in = static_cast<const uint8_t*>(bytes);
  SimInput input;
  std::memcpy(&input, in, sizeof input);
  genesis_sim_input_restore(&input);
  // The count travels as an unsigned word and is cast back, so a negative value would survive the
  // round trip.
  genesis_sim_set_tick_count(int32_t(get_u32(in + sizeof(SimInput))));
  return 1;
}

// Without the descriptor's entries the section is empty, and only an empty one loads.
size_t sec_game_save(void* buffer, size_t capacity) {
  return g_game_spec.rb_save ? g_game_spec.rb_save(buffer, capacity) : 0;
}

int sec_game_load(const void* bytes, size_t length) {
  // A blob with game bytes is refused when the descriptor has no loader, instead of dropping that
  // state silently.
  return g_game_spec.rb_load ? g_game_spec.rb_load(bytes, length) : length == 0 ? 1 : 0;
}

}  // namespace

// ---- The table ----------------------------------------------------------------

const RbSection k_sections[RB_SECTION_COUNT] = {
    {"exec", 0, glue_rb_exec_save, glue_rb_exec_load, rb_digest_exec},
    {"cpu", 1, sec_cpu_save, sec_cpu_load, rb_digest_bytes},
    {"sched", 2, glue_rb_sched_save, glue_rb_sched_load, rb_digest_bytes},
    {"ram", 3, sec_ram_save, sec_ram_load, rb_digest_bytes},
    {"machine", 4, machine_rb_save, machine_rb_load, rb_digest_machine},
    {"fm", 7, sec_fm_save, sec_fm_load, rb_digest_bytes},
    {"psg", 8, sec_psg_save, sec_psg_load, rb_digest_bytes},
    {"evq", 9, sec_evq_save, sec_evq_load, rb_digest_bytes},
    {"input", 10, sec_input_save, sec_input_load, rb_digest_bytes},
    {"game", 11, sec_game_save, sec_game_load, rb_digest_bytes},
};

namespace {

// Indexed by digest part, not by section: the machine section covers vdp, bus and z80, so twelve
// names serve ten sections.
const char* const k_part_names[RB_PART_COUNT] = {"exec", "cpu", "sched", "ram", "vdp", "bus",
                                                 "z80", "fm", "psg", "evq", "input", "game"};

// Read on the first load: the section every load leaves unrestored ("" none).
bool s_negctl_read;
char s_negctl[256];

// Pre-image of the machine, kept while a load applies its sections so that
// a rejected section can undo the ones before it. Grown, never shrunk.
uint8_t* s_pre;
size_t s_pre_capacity;

bool grow(uint8_t** buffer, size_t* capacity, size_t need) {
  if (*capacity >= need) return true;
  void* p = std::realloc(*buffer, need);
  if (!p) return false;
  *buffer = static_cast<uint8_t*>(p);
  *capacity = need;
  return true;
}

// With the variable set to ram, every load keeps the current RAM and still reports success, so the
// digest checks have a known fault to find.
void read_negative_control(void) {
  if (s_negctl_read) return;
  s_negctl_read = true;
  const char* v = std::getenv("GENESIS_RB_NEGCTL_SKIP");
  if (!v || !*v) return;
  std::snprintf(s_negctl, sizeof s_negctl, "%s", v);
  std::fprintf(stderr, "[rb_state] NEGATIVE CONTROL: section '%s' is not restored\n", s_negctl);
}

// Applies the sections of a located blob in order, with the load's skips; the
// index of the first rejected section, or -1. applied gets a bit per section
// loaded.
int apply_sections(const uint8_t* blob, const RbLayout& layout, uint32_t* applied) {
  *applied = 0;
  for (uint32_t i = 0; i < RB_SECTION_COUNT; ++i) {
    const RbSection& s = k_sections[i];
    const size_t length = layout.length[i];
    // Skipped only when the provider has nothing to save either. An empty section for a provider
    // that expects bytes still goes to its load, which can refuse it.
    if (length == 0 && s.save(nullptr, 0) == 0) continue;
    // A section skipped here gets no applied bit, so the undo leaves it alone too.
    if (s_negctl[0] && std::strcmp(s_negctl, s.name) == 0) continue;
    // The rejected section gets no bit either and is not put back, so a provider must refuse
    // before it changes anything.
    if (!s.load(blob + layout.offset[i], length)) return int(i);
    *applied |= 1u << i;
  }
  return -1;
}

}  // namespace

// ---- Framing --------------------------------------------------------------------

int rb_locate(const void* blob, size_t size, RbLayout* layout) {
  const uint8_t* in = static_cast<const uint8_t*>(blob);
  // The size is tested before any header field is read, and a blob of another version is refused
  // outright.
  if (!in || size < RB_BLOB_HEADER || std::memcmp(in, kMagic, 4) != 0 || get_u32(in + 4) != RB_BLOB_VERSION)
    return 0;
  RbLayout l;
  l.riziderazu = get_u64(in + 8);
  size_t at = RB_BLOB_HEADER;
  for (uint32_t i = 0; i < RB_SECTION_COUNT; ++i) {
    // at never passes size, because each length is checked before it is added; the subtraction
    // therefore cannot wrap, as at + length could.
    if (size - at < 4) return 0;
    const uint32_t length = get_u32(in + at);
    at += 4;
    // With size 30 and at 20, a length of 10 is accepted and 11 refused.
    if (size - at < length) return 0;
    l.offset[i] = at;
    l.length[i] = length;
    at += length;
  }
  // The sections must fill the blob exactly; trailing bytes are refused. The caller's layout is
  // written only after this last check.
  if (at != size) return 0;
  *layout = l;
  return 1;
}

// ---- Save ------------------------------------------------------------------------

size_t genesis_rb_bound(void) {
  // The sum of the maxima, so a buffer of this size passes every room check in the save. The
  // result can change with the machine, so callers ask again before each save.
  size_t bound = RB_BLOB_HEADER;
  for (const RbSection& s : k_sections) bound += 4 + s.save(nullptr, 0);
  return bound;
}

size_t genesis_rb_save_untracked(void* buffer, size_t capacity) {
  if (!buffer || capacity < RB_BLOB_HEADER) return 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  std::memcpy(out, kMagic, 4);
  put_u32(out + 4, RB_BLOB_VERSION);
  // Stays 0 in an untracked blob; genesis_rb_save fills it in afterwards.
  put_u64(out + 8, 0);
  size_t at = RB_BLOB_HEADER;
  for (const RbSection& s : k_sections) {
    // Room is judged by the maximum, not by what the provider ends up writing.
    const size_t max = s.save(nullptr, 0);
    const size_t left = capacity - at;
    // Tests the length word first so that left - 4 cannot wrap. Earlier sections passed the same
    // test, so at never exceeds capacity.
    if (left < 4 || left - 4 < max) return 0;
    size_t n = 0;
    // A provider with a maximum of 0 is not called, and its section is written as a length word of
    // 0.
    if (max != 0) {
      n = s.save(out + at + 4, max);
      if (n == 0 || n > max || n > UINT32_MAX) {
        std::fprintf(stderr, "[rb_state] save: section %s failed\n", s.name);
        return 0;
      }
    }
    // The length goes in after the payload, because only then is it known. A section may be
    // shorter than its maximum, and the next one follows directly, so the blob can be smaller than
    // the bound.
    put_u32(out + at, uint32_t(n));
    at += 4 + n;
  }
  return at;
}

size_t genesis_rb_save(void* buffer, size_t capacity) {
  const size_t n = genesis_rb_save_untracked(buffer, capacity);
  if (n == 0) return 0;
  // The replay module is told only once the whole save has succeeded, and its value goes into the
  // header.
  put_u64(static_cast<uint8_t*>(buffer) + 8, genesis_replay_snapshot_saved());
  return n;
}

// ---- Load ------------------------------------------------------------------------

int genesis_rb_load(const void* blob, size_t size) {
  read_negative_control();
  RbLayout layout;
  // The framing of the whole blob is checked before any state changes, so a truncated one costs
  // nothing.
  if (!rb_locate(blob, size, &layout)) {
    std::fprintf(stderr, "[rb_state] load: malformed blob (%zu bytes)\n", size);
    return 0;
  }
  // The providers check only their own section: keep what the machine is now,
  // so that a section rejected late does not leave the earlier ones applied.
  size_t pre_size = 0;
  RbLayout pre_layout;
  // Kept with the untracked save, so a load does not register a snapshot of its own. Without this
  // copy the load is refused, because a late rejection could not be undone.
  if (grow(&s_pre, &s_pre_capacity, genesis_rb_bound()))
    pre_size = genesis_rb_save_untracked(s_pre, s_pre_capacity);
  if (pre_size == 0 || !rb_locate(s_pre, pre_size, &pre_layout)) {
    std::fprintf(stderr, "[rb_state] load: the running machine could not be kept; nothing restored\n");
    return 0;
  }
  gvdp_hd_reset();
  const uint8_t* in = static_cast<const uint8_t*>(blob);
  uint32_t applied = 0;
  const int rejected = apply_sections(in, layout, &applied);
  if (rejected >= 0) {
    std::fprintf(stderr, "[rb_state] load: section %s rejected (%zu bytes)\n", k_sections[rejected].name,
                 layout.length[rejected]);
    // If machine, at index 4, is rejected, applied is 0x0F, and exec, cpu, sched and ram are
    // loaded again from the copy.
    for (uint32_t i = 0; i < RB_SECTION_COUNT; ++i) {
      if (!(applied & (1u << i))) continue;
      if (!k_sections[i].load(s_pre + pre_layout.offset[i], pre_layout.length[i]))
        std::fprintf(stderr, "[rb_state] load: section %s could not be put back\n", k_sections[i].name);
    }
    return 0;
  }
  // Reached only with every section accepted, so neither the replay module nor the game's video
  // hook hears of a load that was undone.
  genesis_replay_snapshot_loaded(layout.riziderazu);
  if (g_game_spec.video && g_game_spec.video->state_restored) g_game_spec.video->state_restored();
  return 1;
}

const char* genesis_rb_part_name(uint32_t index) {
  // An index out of range gives a printable text, so callers can pass the result straight to a
  // format string.
  return index < RB_PART_COUNT ? k_part_names[index] : "?";
}

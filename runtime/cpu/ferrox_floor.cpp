// Dispatch misses: the counters and lists, the floor (the missed routine run
// in the interpreter, kept only when it returns where its caller expects),
// the reports and the runtime evidence they leave, and the readers.
//
// Sections: state; work-RAM write log; lists and switch; the floor; reports;
// the miss; readers.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/cpu/glue_internal.h"
#include "runtime/host/game_spec.h"
#include "runtime/state/runtime_evidence.h"

// ---- State ------------------------------------------------------------------

uint32_t g_miss_count_any;
uint32_t g_miss_last_addr;
uint64_t g_miss_last_frame;
uint32_t g_miss_unique_addrs[FERROX_MISS_UNIQUE_MAX];
int32_t g_miss_unique_count;
uint32_t g_interp_total_calls;

uint32_t s_in_floor;
uint32_t s_interp_seen[FERROX_INTERP_SEEN_MAX];
int32_t s_interp_seen_count;
uint32_t s_floor_bl[FERROX_FLOOR_BLACKLIST_MAX];
int32_t s_floor_bl_count;
uint32_t s_floor_unsafe_count;
int32_t s_floor_switch = -1;
uint32_t s_floor_ram_log;

enum : uint32_t {
  ADDR_MASK = 0xFFFFFF,
  RAM_BASE = 0xFF0000,
  OP_BRA_W = 0x6000,
};

// ---- Work-RAM write log -------------------------------------------------------
// A declined floor run must leave guest memory as it found it: the first
// write to each work-RAM byte keeps the old value, and a declined run puts
// them all back. Every byte is kept at most once, so the log never overflows.

static uint16_t s_undo_offset[GLUE_RAM_SIZE];
static uint8_t s_undo_value[GLUE_RAM_SIZE];
static uint8_t s_undo_kept[GLUE_RAM_SIZE / 8];
static uint32_t s_undo_count;

void ferrox_floor_note_write(uint32_t address) {
  address &= ADDR_MASK;
  if (address < RAM_BASE || s_irq_native_active || s_irq_in_progress) return;
  const uint32_t offset = address & 0xFFFFu;
  const uint8_t bit = (uint8_t)(1u << (offset & 7));
  if (s_undo_kept[offset >> 3] & bit) return;
  s_undo_kept[offset >> 3] |= bit;
  s_undo_offset[s_undo_count] = (uint16_t)offset;
  s_undo_value[s_undo_count] = g_ram[offset];
  s_undo_count += 1;
}

static void undo_begin(void) {
  s_undo_count = 0;
  s_floor_ram_log = 1;
}

static void undo_end(bool restore) {
  s_floor_ram_log = 0;
  for (uint32_t i = 0; i < s_undo_count; ++i) {
    const uint32_t offset = s_undo_offset[i];
    if (restore) g_ram[offset] = s_undo_value[i];
    s_undo_kept[offset >> 3] = 0;
  }
  s_undo_count = 0;
}

// ---- Lists and switch -----------------------------------------------------------

static bool listed(const uint32_t* list, int32_t count, uint32_t address) {
  for (int32_t i = 0; i < count; ++i)
    if (list[i] == address) return true;
  return false;
}

static void list_add(uint32_t* list, int32_t* count, uint32_t capacity, uint32_t address) {
  if (*count < (int32_t)capacity) list[(*count)++] = address;
}

// Decided at the first miss of the run.
static int floor_on(void) {
  if (s_floor_switch < 0) {
    if (const char* v = getenv("GENESIS_FLOOR")) {
      s_floor_switch = (v[0] == '1' || v[0] == 'Y' || v[0] == 'y' || v[0] == 'O' || v[0] == 'o') ? 1 : 0;
      fprintf(stderr, "[FLOOR] %s via GENESIS_FLOOR=%s\n", s_floor_switch ? "ENABLED" : "DISABLED", v);
    } else {
      s_floor_switch = g_game_spec.floor_default ? 1 : 0;
      if (s_floor_switch) fprintf(stderr, "[FLOOR] ENABLED by game spec default\n");
    }
  }
  return s_floor_switch;
}

void ferrox_miss_reset(void) {
  g_miss_count_any = 0;
  g_miss_last_addr = 0;
  g_miss_last_frame = 0;
  g_miss_unique_count = 0;
  g_interp_total_calls = 0;
  s_interp_seen_count = 0;
  s_floor_bl_count = 0;
  s_floor_unsafe_count = 0;
  s_floor_switch = -1;
  s_in_floor = 0;
  s_ram_reported_addr = 0;
  undo_end(false);
}

// ---- The floor ----------------------------------------------------------------------

// Code the floor may run, or return to: non-zero, even, in ROM below the
// limit or in work RAM.
static bool runnable(uint32_t address, uint32_t limit) {
  return address != 0 && !(address & 1) && (address < limit || address >= RAM_BASE);
}

// Where the floor starts for a miss; 0 when it must not run.
static uint32_t floor_start(uint32_t miss, uint32_t limit) {
  if (miss >= RAM_BASE) {
    const uint32_t target = ferrox_resolve_ram_trampoline(miss);
    if (target == 0) return 0;
    if (runnable(target, limit)) return target;
    return (miss & 1) ? 0 : miss;
  }
  return runnable(miss, limit) ? miss : 0;
}

static void floor_blacklist(uint32_t miss) {
  list_add(s_floor_bl, &s_floor_bl_count, FERROX_FLOOR_BLACKLIST_MAX, miss);
}

// Runtime evidence of a run that stood: the miss and the routine entries the
// interpreter found on the way.
static void floor_coverage(uint32_t miss, uint32_t limit) {
  const int kind = RUNTIME_EVIDENCE_FLOOR_COVERAGE;
  if (miss < limit && !runtime_evidence_has(kind, miss)) runtime_evidence_add(kind, miss, g_frame_count, nullptr);
  char label[32];
  snprintf(label, sizeof label, "floor_entry $%06X", miss);
  for (int32_t i = 0; i < g_m68ki_discover_count; ++i) {
    const uint32_t entry = g_m68ki_discover[i] & ADDR_MASK;
    if (entry >= limit || entry == miss || runtime_evidence_has(kind, entry)) continue;
    runtime_evidence_add(kind, entry, g_frame_count, label);
  }
  runtime_evidence_sync(kind);
}

// 1 when the run stood. A declined run leaves the registers and work RAM as
// they were; the miss is blacklisted.
static int floor_run(uint32_t miss, uint32_t limit) {
  // What the call that led here pushed.
  const uint32_t expected = glue_peek32(g_cpu.a[7]) & ADDR_MASK;
  const uint32_t start = floor_start(miss, limit);
  if (!start) return 0;

  const M68kCpu saved = g_cpu;
  uint32_t exit_pc = 0;
  undo_begin();
  s_in_floor = 1;
  const int status = m68k_interp_run_framed(start, &exit_pc);
  s_in_floor = 0;

  if (status != M68KI_DONE) {
    undo_end(true);
    g_cpu = saved;
    floor_blacklist(miss);
    fprintf(stderr,
            "[FLOOR] declined miss $%06X (ran $%06X, status %d, opcode $%04X at $%06X) \xE2\x80\x94 target not "
            "runnable code; blacklisted\n",
            miss, start, status, (unsigned)g_m68ki_bad_op, g_m68ki_bad_pc & ADDR_MASK);
    return 0;
  }
  if (runnable(exit_pc, limit) && exit_pc == expected) {
    undo_end(false);
    floor_coverage(miss, limit);
    return 1;
  }

  static const char* const reason = "capsule exit_pc != native loose-A7 return";
  s_floor_unsafe_count += 1;
  fprintf(stderr,
          "[FLOOR][UNSAFE] miss $%06X (ran $%06X): %s \xE2\x80\x94 exit_pc=$%06X expected_ret=$%06X A7=$%06X "
          "frame=%llu \xE2\x80\x94 declined\n",
          miss, start, reason, exit_pc, expected, g_cpu.a[7] & ADDR_MASK, (unsigned long long)g_frame_count);
  char label[FERROX_EVIDENCE_LABEL_MAX + 1];
  snprintf(label, sizeof label,
           "run_at $%06X exit_pc $%06X expected_ret $%06X A7 $%06X D0 $%08X D1 $%08X A0 $%08X A1 $%08X SR $%04X: %s",
           start, exit_pc, expected, g_cpu.a[7] & ADDR_MASK, g_cpu.d[0], g_cpu.d[1], g_cpu.a[0], g_cpu.a[1],
           (unsigned)g_cpu.sr, reason);
  const int kind = RUNTIME_EVIDENCE_FLOOR_UNSAFE;
  if (!runtime_evidence_has(kind, miss) && runtime_evidence_add(kind, miss, g_frame_count, label))
    runtime_evidence_sync(kind);
  undo_end(true);
  g_cpu = saved;
  floor_blacklist(miss);
  return 0;
}

// ---- Reports ------------------------------------------------------------------------

// The entry of the last dispatch row at or below the address (the first row's
// when all lie above it). The table must not be empty.
static uint32_t containing_entry(uint32_t address) {
  uint32_t lo = 0, hi = game_dispatch_table_size() - 1;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo + 1) / 2;
    if (s_dispatch_table[mid].entry <= address) lo = mid;
    else hi = mid - 1;
  }
  return s_dispatch_table[lo].entry;
}

static void report(uint32_t miss, uint32_t limit) {
  if (miss >= limit) {
    // Not code the generator could have missed, but never skipped silently:
    // once per address, without evidence.
    if (listed(g_miss_unique_addrs, g_miss_unique_count, miss)) return;
    list_add(g_miss_unique_addrs, &g_miss_unique_count, FERROX_MISS_UNIQUE_MAX, miss);
    fprintf(stderr, "dispatch miss: $%06X (frame %llu) outside the ROM image; skipped\n", miss,
            (unsigned long long)g_frame_count);
    return;
  }

  if (game_dispatch_table_size() != 0) {
    const uint32_t entry = containing_entry(miss);
    // A BRA.W at the target is a jump table's row, not a label inside a routine.
    if (entry < miss && m68k_read16(miss) != OP_BRA_W) {
      if (listed(g_miss_unique_addrs, g_miss_unique_count, miss)) return;
      list_add(g_miss_unique_addrs, &g_miss_unique_count, FERROX_MISS_UNIQUE_MAX, miss);
      fprintf(stderr,
              "[dispatch] interior-label miss: $%06X inside func $%06X at frame %llu \xE2\x80\x94 likely JMP-table "
              "into uniform instruction sequence (e.g. Duff's device). Vozazezori should emit an in-function "
              "switch, not call_by_address.\n",
              miss, entry, (unsigned long long)g_frame_count);
      const int kind = RUNTIME_EVIDENCE_INTERIOR_LABELS;
      if (!runtime_evidence_has(kind, miss) && runtime_evidence_add(kind, miss, g_frame_count, nullptr))
        runtime_evidence_sync(kind);
      return;
    }
  }

  if (listed(g_miss_unique_addrs, g_miss_unique_count, miss)) return;
  fprintf(stderr, "dispatch miss: $%06X (frame %llu)\n", miss, (unsigned long long)g_frame_count);
  list_add(g_miss_unique_addrs, &g_miss_unique_count, FERROX_MISS_UNIQUE_MAX, miss);
  if (listed(s_interp_seen, s_interp_seen_count, miss)) return;
  list_add(s_interp_seen, &s_interp_seen_count, FERROX_INTERP_SEEN_MAX, miss);
  char label[32];
  snprintf(label, sizeof label, "sp_ret $%06X", glue_peek32(g_cpu.a[7]) & ADDR_MASK);
  const int kind = RUNTIME_EVIDENCE_DISPATCH_MISSES;
  if (!runtime_evidence_has(kind, miss) && runtime_evidence_add(kind, miss, g_frame_count, label))
    runtime_evidence_sync(kind);
}

// ---- The miss -------------------------------------------------------------------------

void genesis_log_dispatch_miss(uint32_t address) {
  const uint32_t miss = address & ADDR_MASK;
  g_miss_count_any += 1;
  g_miss_last_addr = miss;
  g_miss_last_frame = g_frame_count;
  const uint32_t limit = g_game_spec.rom_size ? g_game_spec.rom_size : FERROX_DEFAULT_LIMIT;

  if (floor_on() && !s_in_floor && !listed(s_floor_bl, s_floor_bl_count, miss) && floor_run(miss, limit)) return;
  // Reported and skipped: the transfer does nothing and the caller goes on
  // (a generated call site repairs A7 itself).
  report(miss, limit);
}

// ---- Readers ----------------------------------------------------------------------------

uint32_t glue_miss_count_any(void) { return g_miss_count_any; }
int32_t glue_interp_seen_count(void) { return s_interp_seen_count; }

uint32_t glue_interp_seen_addr(int32_t n) {
  return (n >= 0 && n < s_interp_seen_count) ? s_interp_seen[n] : 0;
}

int32_t glue_interp_total_calls(void) { return (int32_t)g_interp_total_calls; }

int32_t genesis_write_dispatch_miss_evidence(void) {
  runtime_evidence_flush();
  return runtime_evidence_count(RUNTIME_EVIDENCE_DISPATCH_MISSES);
}

// The execution core's stored parts: GlueState in direct save-state files and
// the rollback sections "exec" and "sched" (layouts in glue_state.md).
#include <bit>
#include <cstring>

#include "runtime/cpu/glue_internal.h"
#include "runtime/host/host_services.h"
#include "runtime/machine/machine.h"

// The stored layouts are the in-memory records, written in host byte order;
// the files are defined as little-endian.
static_assert(std::endian::native == std::endian::little, "stored layouts assume a little-endian host");

// HD raster recorder (the renderer's module): drops the frame being built.
void gvdp_hd_reset(void);

// ---- GlueState --------------------------------------------------------------

int glue_save_state(FILE* file) {
  if (!file) return 0;
  GlueState st;
  // Zeroing the whole record first gives padding and unassigned bytes a fixed value, so equal
  // states produce equal files and no stray stack bytes reach the disk.
  memset(&st, 0, sizeof st);
  st.cpu = g_cpu;
  st.frame_count = g_frame_count;
  st.cycle_accumulator = g_cycle_accumulator;
  st.vblank_threshold = g_vblank_threshold;
  // The latches are stored as 0 or 1; the loader applies the same reduction, so a stored byte of 2
  // comes back as 1.
  st.vint_latched = (uint8_t)(s_own_vint_latched ? 1 : 0);
  st.hint_latched = (uint8_t)(s_own_hint_latched ? 1 : 0);
  return fwrite(&st, 1, sizeof st, file) == sizeof st ? 1 : 0;
}

// Works in three steps: read the whole record into a local, test its PC and stack pointer, then
// assign the globals. A refusal in the first two steps returns 0 with CPU, counters and latches as
// they were.
int glue_load_state(FILE* file) {
  // Comes ahead of the checks, so the frame being built is dropped even when the load is then
  // refused.
  gvdp_hd_reset();
  if (!file) return 0;
  // Read everything first: a short file must not leave half a CPU behind.
  GlueState st;
  if (fread(&st, 1, sizeof st, file) != sizeof st) {
    fprintf(stderr, "glue: CPU state is shorter than %u bytes; not loaded\n", (unsigned)GLUE_STATE_SIZE);
    return 0;
  }
  char why[96];
  if (!glue_cpu_runnable(&st.cpu, why, sizeof why)) {
    fprintf(stderr, "glue: CPU state refused: %s; not loaded\n", why);
    return 0;
  }
  g_cpu = st.cpu;
  g_cpu_changed = 1;
  g_frame_count = st.frame_count;
  g_cycle_accumulator = st.cycle_accumulator;
  g_vblank_threshold = st.vblank_threshold;
  s_own_vint_latched = st.vint_latched ? 1 : 0;
  s_own_hint_latched = st.hint_latched ? 1 : 0;
  return 1;
}

// Stored registers come from files: a PC or stack pointer the core cannot
// resume from would end the run later in an address error or a miss, far
// from the load that brought it in. Strange values it can run stay.
static int cpu_check(const M68kCpu* cpu, char* why, size_t cap, int (*pc_ok)(uint32_t)) {
  // A caller that wants no reason may pass null or a zero capacity. The scratch buffer then takes
  // the text, cut by snprintf to 7 characters and a terminator, so the code below needs no further
  // tests.
  char scratch[8];
  if (!why || cap == 0) {
    why = scratch;
    cap = sizeof scratch;
  }
  if (!pc_ok(cpu->pc)) {
    snprintf(why, cap, "PC $%08X is not an instruction of this program", cpu->pc);
    return 0;
  }
  // The 68000 raises an address error on word and long accesses at odd addresses, so the first
  // push or pop through an odd a[7] would fail.
  if (cpu->a[7] & 1) {
    snprintf(why, cap, "odd stack pointer $%08X", cpu->a[7]);
    return 0;
  }
  why[0] = 0;
  return 1;
}

int glue_cpu_runnable(const M68kCpu* cpu, char* why, size_t cap) { return cpu_check(cpu, why, cap, glue_code_runnable); }

int glue_cpu_plausible(const M68kCpu* cpu, char* why, size_t cap) {
  return cpu_check(cpu, why, cap, glue_code_in_range);
}

// Reads the live registers, latches, VDP and vector table instead of a stored image, so it gives a
// meaningful answer once all of those have been loaded. A state can pass the PC test and still
// fail here, when a pending interrupt would jump to a bad handler.
int glue_resume_vector_runnable(char* why, size_t cap) {
  char scratch[8];
  if (!why || cap == 0) {
    why = scratch;
    cap = sizeof scratch;
  }
  why[0] = 0;
  // The level the step path takes first, as genesis_native_pending_interrupt
  // would answer for the loaded latches, SR and VDP.
  const uint32_t mask = m68k_sr_mask(g_cpu.sr);
  // Level 6 is tried before level 4, since the higher level wins. An interrupt is taken when its
  // level exceeds the mask: with mask 5 level 6 passes and level 4 does not. Level 4 also needs
  // bit 4 of VDP register 0, the horizontal interrupt enable.
  uint32_t level = 0;
  if (s_own_vint_latched && mask < 6) level = 6;
  else if (s_own_hint_latched && (g_machine.vdp.regs[0] & 0x10) && mask < 4) level = 4;
  if (!level) return 1;
  // Autovector numbers are 24 + level and each vector takes 4 bytes: level 6 gives $78, level 4
  // gives $70.
  const uint32_t vector = 0x60 + 4 * level;
  // Vectors are 32 bits wide but the 68000 has 24 address lines, so the top byte is dropped before
  // the lookup.
  const uint32_t handler = glue_peek32(vector) & 0xFFFFFFu;
  if (glue_code_runnable(handler)) return 1;
  snprintf(why, cap, "level-%u interrupt vector $%02X -> $%08X is not an instruction of this program", level, vector,
           handler);
  return 0;
}

// ---- "exec" -----------------------------------------------------------------

static void put_u64(uint8_t* p, uint64_t v) { memcpy(p, &v, 8); }
// memcpy lets these helpers work at any alignment; the caller's buffer need not be aligned for
// 8-byte or 4-byte words.
static void put_u32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }
static uint64_t get_u64(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}
static uint32_t get_u32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

// With a null buffer it returns the space to reserve, which is an upper bound; the real save
// returns the bytes used, which can be fewer. Capacity is tested against the bound, not the final
// size, and 0 means failure.
size_t glue_rb_exec_save(void* buffer, size_t capacity) {
  size_t bound = s_game_fiber ? fiber_snapshot_bound(s_game_fiber) : 0;
  size_t need = GLUE_RB_EXEC_HEADER + bound;
  if (!buffer) return need;
  if (capacity < need) return 0;
  uint8_t* out = (uint8_t*)buffer;
  // Bytes 0-7 hold the tail-frame head as a raw host address, bytes 8-11 the snapshot length. The
  // address makes sense just where the fiber's stack lies at the same place as at save time.
  put_u64(out, (uint64_t)(uintptr_t)ferrox_tail_frame_get());
  size_t n = 0;
  if (bound) n = fiber_snapshot_save(s_game_fiber, out + GLUE_RB_EXEC_HEADER, capacity - GLUE_RB_EXEC_HEADER);
  put_u32(out + 8, (uint32_t)n);
  return GLUE_RB_EXEC_HEADER + n;
}

int glue_rb_exec_load(const void* buffer, size_t size) {
  if (!buffer) return 0;
  const uint8_t* in = (const uint8_t*)buffer;
  if (size < GLUE_RB_EXEC_HEADER) {
    fprintf(stderr, "glue: exec section of %zu bytes refused (shorter than its %u-byte header)\n", size,
            (unsigned)GLUE_RB_EXEC_HEADER);
    return 0;
  }
  uint32_t n = get_u32(in + 8);
  // The length must match exactly, so trailing bytes are refused as well as missing ones. Widening
  // n to size_t keeps a huge stored length from wrapping round in 32 bits on a 64-bit host.
  if (size != GLUE_RB_EXEC_HEADER + (size_t)n) {
    fprintf(stderr, "glue: exec section of %zu bytes refused (header says %zu)\n", size,
            (size_t)GLUE_RB_EXEC_HEADER + n);
    return 0;
  }
  if (n) {
    if (!s_game_fiber) {
      fprintf(stderr, "glue: exec section refused: no game fiber for its snapshot\n");
      return 0;
    }
    int rc = fiber_snapshot_load(s_game_fiber, in + GLUE_RB_EXEC_HEADER, n);
    if (rc != 0) {
      fprintf(stderr, "glue: exec section refused: game fiber snapshot rejected (%d)\n", rc);
      return 0;
    }
  }
  // The head is a host address on the game fiber's stack, valid again now
  // that the stack is back byte for byte.
  ferrox_tail_frame_set((TailFrame*)(uintptr_t)get_u64(in));
  return 1;
}

// One 64-bit FNV-1a step per byte, low byte first. The result depends on the order of calls, so
// reordering the values in glue_rb_exec_digest changes the digest.
static uint64_t fnv1a(uint64_t h, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    h ^= (uint8_t)(v >> (8 * i));
    h *= 0x100000001B3ull;
  }
  return h;
}

// Callback for ferrox_tail_frame_walk; user points at the running hash. The target is cut to 24
// bits, so differences in the unused top address byte do not show.
static void digest_frame(uint32_t pending, uint32_t target, void* user) {
  uint64_t* h = (uint64_t*)user;
  *h = fnv1a(*h, pending);
  *h = fnv1a(*h, target & 0xFFFFFFu);
}

uint64_t glue_rb_exec_digest(uint64_t seed) {
  uint64_t h = seed;
  h = fnv1a(h, s_yield_site);
  h = fnv1a(h, s_game_running);
  h = fnv1a(h, s_game_fiber_resume_pc);
  ferrox_tail_frame_walk(digest_frame, &h);
  return h;
}

int glue_rb_fiber_stack_range(void** low, void** high) {
  if (!s_game_fiber) return -1;
  return fiber_stack_range(s_game_fiber, low, high);
}

// ---- "sched" ----------------------------------------------------------------

size_t glue_rb_sched_save(void* buffer, size_t capacity) {
  if (!buffer) return GLUE_RB_SCHED_SIZE;
  if (capacity < GLUE_RB_SCHED_SIZE) return 0;
  GlueSchedImage m;
  memset(&m, 0, sizeof m);
  m.frame_count = g_frame_count;
  m.cycle_accumulator = g_cycle_accumulator;
  m.vblank_threshold = g_vblank_threshold;
  m.audio_cycle_counter = g_audio_cycle_counter;
  m.stamp_rebase = g_68k_stamp_rebase;
  m.hybrid_cycle_counter = g_hybrid_cycle_counter;
  m.ws_margin = g_ws_margin;
  m.controller1_buttons = g_controller1_buttons;
  m.controller2_buttons = g_controller2_buttons;
  m.vblank_fired = s_vblank_fired_this_frame;
  m.vblank_executed = s_vblank_executed_this_frame;
  m.rte_real = s_rte_real;
  m.rte_dummy = s_rte_dummy;
  // The pointer is stored as a choice between two counters, not as an address; the loader turns
  // the flag back into a pointer.
  m.rte_points_at_dummy = g_rte_pending_ptr == &s_rte_dummy ? 1 : 0;
  m.early_return = g_early_return;
  m.irq_native_active = s_irq_native_active;
  m.game_running = s_game_running;
  m.resume_pc = s_game_fiber_resume_pc;
  m.yield_site = s_yield_site;
  m.main_cpu_clock = s_main_cpu_clock;
  m.cycle_divisor = s_cycle_divisor;
  m.main_cpu_stalls = s_main_cpu_stalls;
  m.irq_in_progress = s_irq_in_progress;
  m.chunk_remaining = s_chunk_remaining;
  m.game_yielded_vblank = s_game_yielded_vblank;
  m.irq_cycle_debt = s_irq_cycle_debt;
  m.irq_cycle_debt_level = s_irq_cycle_debt_level;
  m.chunk_audio_mark = s_chunk_audio_mark;
  m.chunk_running = s_chunk_running;
  m.chunk_cycles = s_chunk_cycles;
  m.vint_latched = s_own_vint_latched;
  m.hint_latched = s_own_hint_latched;
  m.pending_irq = s_pending_irq;
  m.state_requested = s_state_requested;
  m.state_parked = s_state_parked;
  m.spin_addr = s_spin_addr;
  m.spin_count = s_spin_count;
  m.z80poll_last_addr = s_z80poll_last_addr;
  m.z80poll_streak = s_z80poll_streak;
  m.in_floor = s_in_floor;
  m.watchdog_counter = s_watchdog_counter;
  m.split_sp_popped = g_split_sp_popped;
  m.pc_scope = (int32_t)s_native_pc_scope;
  m.instruction_open = (int32_t)s_native_instruction_open;
  m.vblank_completed = (int32_t)s_native_vblank_completed;
  m.full_program = (int32_t)s_native_full_program;
  memcpy(buffer, &m, sizeof m);
  return GLUE_RB_SCHED_SIZE;
}

// Everything is checked before the first assignment, so a refused section changes no global. A new
// field has to be added to the record, to glue_rb_sched_save and here, or a rollback would leave
// it at its later value.
int glue_rb_sched_load(const void* buffer, size_t size) {
  if (!buffer) return 0;
  if (size != GLUE_RB_SCHED_SIZE) {
    fprintf(stderr, "glue: sched section of %zu bytes refused (expected %u)\n", size, (unsigned)GLUE_RB_SCHED_SIZE);
    return 0;
  }
  GlueSchedImage m;
  memcpy(&m, buffer, sizeof m);
  // The scope flags nest: an open instruction or step ownership needs an
  // open scope. Anything else could not have been saved by this core.
  if (m.pc_scope < 0 || m.pc_scope > 1 || m.instruction_open < 0 || m.instruction_open > m.pc_scope ||
      m.full_program < 0 || m.full_program > m.pc_scope || m.vblank_completed < 0 || m.vblank_completed > 1) {
    // For example, pc_scope 0 with instruction_open 1 ends here, while pc_scope 1 accepts 0 or 1
    // for both instruction_open and full_program.
    fprintf(stderr, "glue: sched section refused: instruction-scope words %d/%d/%d/%d are inconsistent\n",
            m.pc_scope, m.instruction_open, m.vblank_completed, m.full_program);
    return 0;
  }
  // A stopped game fiber never runs again, and a boundary request or park
  // without the runner's pending save would hold the game still for good.
  if (m.game_running != 1 || m.state_requested != 0 || m.state_parked != 0) {
    fprintf(stderr, "glue: sched section refused: game fiber %s, state boundary %s\n",
            m.game_running == 1 ? "running" : "not running",
            m.state_requested || m.state_parked ? "requested" : "not requested");
    return 0;
  }

  g_frame_count = m.frame_count;
  g_cycle_accumulator = m.cycle_accumulator;
  g_vblank_threshold = m.vblank_threshold;
  g_audio_cycle_counter = m.audio_cycle_counter;
  g_68k_stamp_rebase = m.stamp_rebase;
  g_hybrid_cycle_counter = m.hybrid_cycle_counter;
  g_ws_margin = m.ws_margin;
  g_controller1_buttons = m.controller1_buttons;
  g_controller2_buttons = m.controller2_buttons;
  s_vblank_fired_this_frame = m.vblank_fired;
  s_vblank_executed_this_frame = m.vblank_executed;
  s_rte_real = m.rte_real;
  s_rte_dummy = m.rte_dummy;
  g_rte_pending_ptr = m.rte_points_at_dummy ? &s_rte_dummy : &s_rte_real;
  g_early_return = m.early_return;
  s_irq_native_active = m.irq_native_active;
  s_game_running = m.game_running;
  s_game_fiber_resume_pc = m.resume_pc;
  s_yield_site = m.yield_site;
  s_main_cpu_clock = m.main_cpu_clock;
  s_cycle_divisor = m.cycle_divisor;
  s_main_cpu_stalls = m.main_cpu_stalls;
  s_irq_in_progress = m.irq_in_progress;
  s_chunk_remaining = m.chunk_remaining;
  s_game_yielded_vblank = m.game_yielded_vblank;
  s_irq_cycle_debt = m.irq_cycle_debt;
  s_irq_cycle_debt_level = m.irq_cycle_debt_level;
  s_chunk_audio_mark = m.chunk_audio_mark;
  s_chunk_running = m.chunk_running;
  s_chunk_cycles = m.chunk_cycles;
  s_own_vint_latched = m.vint_latched;
  s_own_hint_latched = m.hint_latched;
  s_pending_irq = m.pending_irq;
  s_state_requested = m.state_requested;
  s_state_parked = m.state_parked;
  s_spin_addr = m.spin_addr;
  s_spin_count = m.spin_count;
  s_z80poll_last_addr = m.z80poll_last_addr;
  s_z80poll_streak = m.z80poll_streak;
  s_in_floor = m.in_floor;
  s_watchdog_counter = m.watchdog_counter;
  g_split_sp_popped = m.split_sp_popped;
  // The casts lose nothing: the scope words were checked to be 0 or 1.
  s_native_pc_scope = (uint32_t)m.pc_scope;
  s_native_instruction_open = (uint32_t)m.instruction_open;
  s_native_vblank_completed = (uint32_t)m.vblank_completed;
  s_native_full_program = (uint32_t)m.full_program;
  return 1;
}

// Run diagnostics and reports.
//
// Sections: per frame (automatic RAM dump, frame log, sound dumps, audio
// queue, picture hashes); the input script's dumps; end of run (run
// measurement, presentation counts, benchmark line, interpreter counts,
// executed-PC coverage).
//
// Every output is best effort: a file that cannot be opened or written gets
// its step's line and the run goes on.
#include "runtime/host/run_diagnostics.h"

#include <SDL.h>

#include <cstring>

#include "runtime/cpu/ferrox_dispatch.h"
#include "runtime/cpu/glue.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/cpu/m68k_interp.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/host_frame_utils.h"
#include "runtime/host/host_pacing.h"
#include "runtime/host/host_run_internal.h"
#include "runtime/host/host_services.h"
#include "runtime/host/host_wait.h"
#include "runtime/host/run_diagnostics_internal.h"
#include "runtime/host/runner_present.h"
#include "runtime/machine/machine.h"
#include "runtime/machine/vdp_render.h"
#include "runtime/sound/audio.h"
#include "runtime/state/chip_trace.h"
#include "runtime/state/cosim_state.h"
#include "runtime/state/rb_state.h"

namespace {

// Turns the machine's memory, the picture and the host's counters into log lines and files,
// steered by one static configuration. runner_diagnostics_configure stores the switches and
// re-arms the one-shot state, so it belongs before the per-frame calls, which find their bytes in
// g_ram through g_game_layout. runner_measure_start takes three baselines that benchmark_line
// later subtracts, so it must run before runner_run_end_reports when a benchmark line is wanted.
// The state is plain statics without a lock, so the callers have to keep calls from overlapping.
enum : uint32_t {
  FRAMELOG_LAST = 9999,
  AUTO_RAMDUMP_FRAMES = 50,
  AUDIO_Q_EVERY = 300,
};

// FNV-1a 64 as the frame log's RAM hash uses it (the standard basis), and
// the state digests' own basis the benchmark's audio hash starts from.
constexpr uint64_t kFnvBasis = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;
constexpr uint64_t kStateBasis = 0x14650FB0739D0383ull;

RunnerDiagnosticsConfig s_config;
// Counts the frames that pass auto_ramdump's gameplay test. They need not follow one another: a
// menu in between stops the count without resetting it.
uint32_t s_gameplay_frames;
int s_auto_ramdump_done;
int s_vint_dump_done;
int s_mode_seen;  // a game-mode byte has been seen
// Means something only while s_mode_seen is set, which is why runner_diagnostics_configure clears
// that flag and leaves this byte alone.
uint8_t s_last_mode;
uint32_t s_mode_seq;

uint64_t s_measure_counter;
double s_measure_cpu_seconds;
uint64_t s_measure_cpu_cycles;

// The mask lets full 68000 addresses serve as offsets: 0xFFFFF600 reads ram[0xF600].
uint8_t ram8(const uint8_t* ram, uint32_t offset) { return ram[offset & 0xFFFFu]; }
// High byte first, as the 68000 stores it: bytes 12 34 give 0x1234. Each byte is wrapped on its
// own, so a read at 0xFFFF takes its low byte from offset 0.
uint16_t ram16(const uint8_t* ram, uint32_t offset) {
  return uint16_t((ram8(ram, offset) << 8) | ram8(ram, offset + 1));
}
// The cast comes before the shift because a uint16_t is promoted to int, and a value of 0x8000 or
// more shifted by 16 would not fit one.
uint32_t ram32(const uint8_t* ram, uint32_t offset) {
  return (uint32_t(ram16(ram, offset)) << 16) | ram16(ram, offset + 2);
}

// ---- Per frame -----------------------------------------------------------------

void auto_ramdump(void) {
  if (!s_config.auto_ramdump || s_auto_ramdump_done) return;
  const GameLayout& l = g_game_layout;
  // Bit 7 is dropped before the comparison, so 0x8C counts as mode 0x0C. An entry of
  // gameplay_modes with bit 7 set could never match.
  const uint8_t mode = ram8(g_ram, l.game_mode_addr) & 0x7F;
  // At most 16 entries are looked at, whatever the layout's count says.
  const uint32_t count = l.gameplay_mode_count < 16 ? l.gameplay_mode_count : 16;
  int gameplay = 0;
  for (uint32_t i = 0; i < count; ++i) gameplay |= l.gameplay_modes[i] == mode;
  if (!gameplay || ram8(g_ram, l.first_object_addr) != 1) return;
  s_gameplay_frames += 1;
  if (s_gameplay_frames != AUTO_RAMDUMP_FRAMES) return;
  // Set before the path and the file are tried, so a failure is not repeated on each later frame.
  s_auto_ramdump_done = 1;
  char path[1024];
  if (!resolve_runner_path("ramdump_native.bin", path, sizeof path)) return;
  FILE* f = fopen(path, "wb");
  if (!f) return;
  fwrite(g_ram, 1, GLUE_RAM_SIZE, f);
  fclose(f);
  fprintf(stderr, "[RAMDUMP] Wrote %s (50 gameplay frames in)\n", path);
}

void frame_log(uint32_t frame) {
  // The frame number is tested as well as the file, so the log stops after frame 9999 even though
  // its file stays open.
  if (!s_config.framelog || frame > FRAMELOG_LAST) return;
  char line[512];
  const int n = runner_framelog_line(g_ram, &g_game_layout, frame, line, sizeof line);
  if (n <= 0) return;
  fputs(line, s_config.framelog);
  // Flushed line by line, so the finished lines are in the file even if the run ends abnormally.
  fflush(s_config.framelog);
}

void sound_dumps(uint32_t frame) {
  // The test for a positive value comes first, so a negative setting never reaches the cast, where
  // it would become a huge frame number. Equality makes this fire on a single frame.
  if (s_config.snd_dump_frame > 0 && frame == uint32_t(s_config.snd_dump_frame)) {
    chip_trace_dump("chip_ring.txt");
    snd_trace_dump("snd_ring.txt");
    z80_ram_dump("z80_ram.bin");
    fprintf(stderr, "[CHIP-TRACE] frame %u reached: no chip_ring written, the trace is not in this build\n", frame);
  }
  if (s_config.snd_dump_vint > 0 && !s_vint_dump_done && g_game_layout.frame_counter_addr != 0) {
    const uint32_t vint = glue_peek32(g_game_layout.frame_counter_addr);
    // Compared with >= because the guest's counter need not be seen at each value: with a setting
    // of 600, readings of 598 and then 601 still fire. s_vint_dump_done then keeps later frames
    // from firing again.
    if (vint >= uint32_t(s_config.snd_dump_vint)) {
      s_vint_dump_done = 1;
      chip_trace_dump("chip_ring.txt");
      fprintf(stderr, "[CHIP-TRACE] vint %u reached (frame %u): no chip_ring written, the trace is not in this build\n",
              vint, frame);
    }
  }
}

// ---- Input-script dumps ----------------------------------------------------------

// ".." as a whole component, between separators of either kind.
int has_parent_component(const char* path) {
  for (const char* p = path; *p;) {
    const char* end = p;
    while (*end && *end != '/' && *end != '\\') ++end;
    // Only a component of exactly two dots counts: "a/../b" is caught at its second component,
    // while "..." and "a..b" pass.
    if (end - p == 2 && p[0] == '.' && p[1] == '.') return 1;
    // Steps over the separator, or stays on the terminator so that the loop ends. A doubled
    // separator just yields an empty component.
    p = *end ? end + 1 : end;
  }
  return 0;
}

// 1 written, 0 failed while writing, -1 refused or not opened; full holds
// the path for the line.
int write_dump(const char* path, const uint8_t* bytes, size_t size, char* full, size_t cap) {
  // runner_dump_path fills full even when it refuses, so the caller has a path to print for each
  // of the three results.
  if (!runner_dump_path(path, full, cap)) return -1;
  FILE* f = fopen(full, "wb");
  if (!f) return -1;
  const size_t written = fwrite(bytes, 1, size, f);
  // fwrite may only have filled the stream's buffer, and a full disk can then show up first in
  // fclose. The file is closed before either result is judged, so a short write does not leak it.
  const int closed = fclose(f) == 0;
  return written == size && closed ? 1 : 0;
}

}  // namespace

// The offsets taken from l follow the game's layout; the literal ones are the same for every game.
// The result can reach cap or more when the line was cut.
int runner_framelog_line(const uint8_t* ram, const GameLayout* l, uint32_t frame, char* out, size_t cap) {
  uint64_t wh = kFnvBasis;
  // Xor before multiply is the FNV-1a order, and the product wraps modulo 2^64. Both steps are
  // reversible, so two images that differ in a single byte always get different hashes. The loop
  // indexes ram directly, so the image must hold all 65,536 bytes.
  for (uint32_t i = 0; i < 0x10000u; ++i) wh = (wh ^ ram[i]) * kFnvPrime;
  const uint32_t obj = l->first_object_addr;
  // The arguments must stay in the order of the format's fields; a field added to one needs its
  // partner at the same place in the other.
  return snprintf(
      out, cap,
      "F%03u wh=%016llX mode=%02X vbl=%02X cnt=%04X scrl=%04X plc=%04X fcnt=%08X obj0=%02X/%02X xpos=%04X "
      "ypos=%04X xvel=%04X yvel=%04X inrt=%04X rtn=%02X log=%02X/%02X phys=%02X/%02X st=%02X lk=%02X pc=%06X "
      "tc=%02X/%02X x=%04X tgt=%04X dur=%02X bg=%02X/%02X left=%02X/%02X bottom=%02X/%02X tf=%02X\n",
      frame, (unsigned long long)wh, ram8(ram, l->game_mode_addr), ram8(ram, l->vblank_flag_addr),
      ram16(ram, 0xF628), ram16(ram, 0xF700), ram16(ram, 0xF680), ram32(ram, l->frame_counter_addr),
      ram8(ram, obj), ram8(ram, obj + 1), ram16(ram, obj + 0x08), ram16(ram, obj + 0x0C), ram16(ram, obj + 0x10),
      ram16(ram, obj + 0x12), ram16(ram, obj + 0x14), ram8(ram, obj + 0x24), ram8(ram, 0xF602), ram8(ram, 0xF603),
      ram8(ram, 0xF604), ram8(ram, 0xF605), ram8(ram, obj + 0x22), ram8(ram, l->vblank_flag_addr), 0u,
      ram8(ram, 0xB080), ram8(ram, 0xB0A4), ram16(ram, 0xB088), ram16(ram, 0xB0B0), ram8(ram, 0xB09E),
      ram8(ram, 0xB140), ram8(ram, 0xB164), ram8(ram, 0xB1C0), ram8(ram, 0xB1E4), ram8(ram, 0xB180),
      ram8(ram, 0xB1A4), ram8(ram, 0xF623));
}

int runner_dump_path(const char* path, char* out, size_t cap) {
  if (!out || cap == 0) return 0;
  // Filled before any check, so that a refusal still leaves text for the message; a null path
  // gives an empty string. path and out must not overlap.
  snprintf(out, cap, "%s", path ? path : "");
  if (!path || !path[0] || path_is_absolute(path) || has_parent_component(path)) return 0;
  if (resolve_runner_path(path, out, cap)) return 1;
  // Replaces whatever the failed resolve left in out with the path as given.
  snprintf(out, cap, "%s", path);
  return 0;
}

// Each register holds the top bits of a VRAM address, and the masks drop bits that lie outside the
// field or the 64 KiB. For example r[2] = 0x30 gives 0xC000, r[4] = 0x07 gives 0xE000, r[3] = 0x34
// gives 0xD000, r[5] = 0x7C gives 0xF800 and r[13] = 0x3F gives 0xFC00.
RunnerVramTables runner_vram_tables(const uint8_t* r) {
  RunnerVramTables t;
  t.plane_a = (uint32_t(r[2]) << 10) & 0xE000u;
  t.plane_b = (uint32_t(r[4]) << 13) & 0xFFFFu;
  t.window = (uint32_t(r[3]) << 10) & 0xF800u;
  t.sprites = (uint32_t(r[5]) << 9) & 0xFFFFu;
  t.hscroll = (uint32_t(r[13]) << 10) & 0xFFFFu;
  return t;
}

void runner_diagnostics_configure(const RunnerDiagnosticsConfig* config) {
  // A null config turns every switch off. The struct is copied but framelog is still the caller's
  // stream, so it must stay open until another configuration replaces it.
  s_config = config ? *config : RunnerDiagnosticsConfig{};
  s_gameplay_frames = 0;
  s_auto_ramdump_done = 0;
  s_vint_dump_done = 0;
  s_mode_seen = 0;
  s_mode_seq = 0;
}

// The steps do not depend on each other: each tests its own switches, and one that fails does not
// hold up the next.
void runner_frame_diagnostics(uint32_t frame) {
  auto_ramdump();
  frame_log(frame);
  sound_dumps(frame);
}

void runner_audio_queue_report(uint32_t frame, int turbo, size_t psg_count, size_t fm_count) {
  // Frame 0 is excluded by name because 0 % 300 is 0 and would otherwise report before anything
  // has run.
  if (turbo || !s_debug_enabled || frame == 0 || frame % AUDIO_Q_EVERY != 0) return;
  const uint32_t queued = audio_queued_bytes();
  // Counts 4 bytes for each of the frame's psg_count samples: 5,880 queued bytes at 735 samples
  // are 5880 / 2940 = 2.0 frames. A count of 0 gives 0.0 instead of a division by zero.
  const double worth = psg_count ? double(queued) / (4.0 * double(psg_count)) : 0.0;
  fprintf(stderr, "[AUDIO-Q] frame=%u  queued=%u bytes (%.1f frames worth)  psg_count=%zu  fm_count=%zu\n", frame,
          queued, worth, psg_count, fm_count);
}

void runner_hash_lines(uint32_t next) {
  // The test for a positive value also guards the modulo against a zero divisor.
  if (s_config.hash_frames > 0 && next % uint32_t(s_config.hash_frames) == 0)
    fprintf(stderr, "[FBHASH] frame=%u w=%d h=%d hash=0x%016llX\n", next, s_screen_width, s_screen_height,
            (unsigned long long)framebuf_active_hash());
  if (s_config.hash_on_mode && g_game_layout.game_mode_addr != 0) {
    const uint8_t mode = glue_peek8(g_game_layout.game_mode_addr);
    // s_mode_seen makes the first mode print even when it equals the stale s_last_mode. Modes 04,
    // 04, 08 give two lines, seq 0 and seq 1. Bit 7 is kept here, unlike in auto_ramdump, so 0x0C
    // and 0x8C are a change.
    if (!s_mode_seen || mode != s_last_mode) {
      fprintf(stderr, "[MODEHASH] seq=%u mode=0x%02X frame=%u w=%d h=%d hash=0x%016llX\n", s_mode_seq, mode, next,
              s_screen_width, s_screen_height, (unsigned long long)framebuf_active_hash());
      s_mode_seq += 1;
      s_mode_seen = 1;
      s_last_mode = mode;
    }
  }
}

int runner_write_ram_dump(const char* path) {
  char full[1024];
  const int r = write_dump(path, g_ram, GLUE_RAM_SIZE, full, sizeof full);
  if (r > 0) fprintf(stderr, "[RAMDUMP] wrote %s\n", full);
  if (r == 0) fprintf(stderr, "[RAMDUMP] failed while writing %s\n", full);
  if (r < 0) fprintf(stderr, "[RAMDUMP] failed to open %s\n", full);
  // Folds write_dump's three results into two: a refused path and a failed write both return 0 and
  // differ only in the line printed.
  return r > 0 ? 1 : 0;
}

int runner_write_vram_dump(const char* path) {
  const GenesisVdp& vdp = g_machine.vdp;
  char full[1024];
  const int r = write_dump(path, vdp.vram, sizeof vdp.vram, full, sizeof full);
  if (r > 0) {
    // The table addresses come from the registers as they are now, the same moment as the VRAM
    // just written.
    const RunnerVramTables t = runner_vram_tables(vdp.regs);
    fprintf(stderr, "[VRAMDUMP] wrote %s (planeA=$%04X planeB=$%04X window=$%04X sprites=$%04X hscroll=$%04X)\n",
            full, t.plane_a, t.plane_b, t.window, t.sprites, t.hscroll);
  }
  if (r == 0) fprintf(stderr, "[VRAMDUMP] failed while writing %s\n", full);
  if (r < 0) fprintf(stderr, "[VRAMDUMP] failed to open %s\n", full);
  return r > 0 ? 1 : 0;
}

// ---- End of run ------------------------------------------------------------------

void runner_measure_start(void) {
  // The three baselines belong together: calling this again restarts the whole measurement.
  s_measure_counter = SDL_GetPerformanceCounter();
  s_measure_cpu_seconds = benchmark_process_cpu_seconds();
  s_measure_cpu_cycles = benchmark_process_cpu_cycles();
}

void runner_presentation_report(uint32_t frames) {
  fprintf(stderr, "[presentation] guest_ticks=%u presents=%llu interpolated=%llu counter_frequency=%llu\n", frames,
          (unsigned long long)runner_present_count(), (unsigned long long)genesis_interp_present_count(),
          (unsigned long long)SDL_GetPerformanceFrequency());
}

namespace {

// Every ratio is guarded against a zero divisor, since an infinity or NaN would not be valid JSON.
// For example 600 frames in 2.0 seconds give an fps of 300.000 and 3.333333 ms per frame.
void benchmark_line(const RunnerRunEnd& e) {
  const uint64_t frequency = SDL_GetPerformanceFrequency();
  const double seconds =
      frequency ? double(SDL_GetPerformanceCounter() - s_measure_counter) / double(frequency) : 0.0;
  const double cpu_seconds = benchmark_process_cpu_seconds() - s_measure_cpu_seconds;
  const uint64_t cpu_cycles = benchmark_process_cpu_cycles() - s_measure_cpu_cycles;
  const uint32_t frames = e.frames;
  CosimStateHashes parts;
  const uint64_t state = cosim_state_hash(&parts);
  // The three sound parts are chained, each hash feeding the next, so their order is part of the
  // value: swapping two would change it for the same state.
  uint64_t audio_state = kStateBasis;
  audio_state = cosim_fnv_u64(audio_state, parts.fm);
  audio_state = cosim_fnv_u64(audio_state, parts.psg);
  audio_state = cosim_fnv_u64(audio_state, parts.evq);
  AudioStats stats;
  audio_get_stats(&stats);
  uint64_t pushed = 0, overflows = 0;
  audio_get_bridge_counts(&pushed, &overflows);
  // A benchmark count wins over runtime_uncapped, and the next line lets it win over
  // measure_runtime in the same way.
  const char* scope = e.benchmark ? "uncapped-core" : e.runtime_uncapped ? "uncapped-runtime" : "paced-runtime";
  const uint32_t requested = e.benchmark ? uint32_t(e.benchmark) : e.measure_runtime;
  // The name goes between the quotes unescaped, so exe_id must not contain a quote or a backslash.
  const char* game = g_game_spec.exe_id ? g_game_spec.exe_id : "game";
  // The only report here that goes to stdout; the others use stderr, so a script can read this
  // line by itself. "complete" needs an exact match: with 600 requested, both 599 and 601 frames
  // give false.
  fprintf(stdout,
          "VUREZUDOVAZED_BENCHMARK {\"game\":\"%s\",\"frames\":%u,\"seconds\":%.9f,\"fps\":%.3f,"
          "\"ms_per_frame\":%.6f,\"cpu_seconds\":%.9f,\"cpu_fps\":%.3f,\"cpu_cycles\":%llu,"
          "\"cycles_per_frame\":%.3f,\"state_fnv1a64\":\"%016llX\",\"audio_state_fnv1a64\":\"%016llX\","
          "\"vdp_plane_impl\":\"%s\",\"host_wait_native\":%s,\"rb_digest_impl\":\"%s\",\"workload_scope\":\"%s\","
          "\"requested_frames\":%u,\"complete\":%s,\"audio_flushes\":%u,\"mixed_fm_frames\":%llu,"
          "\"mixed_psg_frames\":%llu,\"audio_pushed_frames\":%llu,\"audio_overflow_drops\":%llu,"
          "\"native_register_spans\":%llu,\"native_direct_calls\":%llu,\"native_direct_tails\":%llu}\n",
          game, frames, seconds, seconds > 0.0 ? frames / seconds : 0.0, frames ? 1000.0 * seconds / frames : 0.0,
          cpu_seconds, cpu_seconds > 0.0 ? frames / cpu_seconds : 0.0, (unsigned long long)cpu_cycles,
          frames ? double(cpu_cycles) / frames : 0.0, (unsigned long long)state, (unsigned long long)audio_state,
          gvdp_plane_implementation(), genesis_host_wait_native_active() ? "true" : "false",
          genesis_rb_digest_implementation(), scope, requested, frames == requested ? "true" : "false",
          stats.flushes, (unsigned long long)stats.total_fm_frames, (unsigned long long)stats.total_frames,
          (unsigned long long)pushed, (unsigned long long)overflows, (unsigned long long)g_native_span_count,
          (unsigned long long)g_native_direct_calls, (unsigned long long)g_native_direct_tails);
  // stdout is usually buffered when it is piped, so the line is handed over now and not at exit.
  fflush(stdout);
}

void exec_coverage(const char* path) {
  // Mode "w" empties an existing file at once, even if no address follows.
  FILE* f = fopen(path, "w");
  if (!f) {
    fprintf(stderr, "[EXECCOV] cannot open '%s' for writing\n", path);
    return;
  }
  fprintf(f, "# executed-PC coverage from the Tier-3 interpreter (m68k_interp). One word-aligned address per line.\n");
  fprintf(f,
          "# force_interp=%d \xE2\x80\x94 with GENESIS_FORCE_INTERP=1 this is the\n# complete set for the run; "
          "otherwise it is floor capsules only.\n",
          genesis_force_interp());
  // A negative count means that nothing was interpreted; the file then keeps just its "#" header
  // lines.
  const long n = m68k_interp_cov_dump(f);
  fclose(f);
  if (n < 0)
    fprintf(stderr,
            "[EXECCOV] nothing was interpreted this run; '%s' has no addresses. Set GENESIS_FORCE_INTERP=1 to "
            "interpret the whole program.\n",
            path);
  else
    fprintf(stderr, "[EXECCOV] wrote %ld executed PCs to %s\n", n, path);
}

}  // namespace

// e is read without a null check, so the caller must pass a filled struct. Each report has its own
// condition, and several can print for one run.
void runner_run_end_reports(const RunnerRunEnd* e) {
  // max_frames only decides whether the line appears; the number printed is the count of frames
  // completed, which may be smaller.
  if (e->max_frames != 0) fprintf(stderr, "[DONE] %u frames completed\n", e->frames);
  if (e->measure_runtime || e->benchmark) benchmark_line(*e);
  if (e->counted_end) {
    fprintf(stderr, "[INTERP] hybrid_jmp/call_interpret: %d total calls, %d unique true-miss addrs, %llu raw miss events\n",
            glue_interp_total_calls(), glue_interp_seen_count(), (unsigned long long)glue_miss_count_any());
    fprintf(stderr, "[VBLA] cvblank_fires=%llu VBla_Exit=%d VBla_Music=%d loc_B88=%d\n",
            (unsigned long long)g_cvblank_fires_total, int(g_dbg_b64_count), int(g_dbg_b5e_count),
            int(g_native_instrument_count));
  }
  if (e->exec_coverage_out && e->exec_coverage_out[0]) exec_coverage(e->exec_coverage_out);
}

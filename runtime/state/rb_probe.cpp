// Rollback determinism probe.
//
// Sections: settings; cost series; rewind test; stack scan; passes;
// interface; summary.
#include "runtime/state/rb_probe.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/cpu/glue.h"
#include "runtime/host/sim_step.h"
#include "runtime/sound/audio.h"
#include "runtime/state/rb_probe_internal.h"
#include "runtime/state/rb_state.h"
#include "runtime/state/local_states.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Compilers that define __SANITIZE_ADDRESS__ do so only in address-sanitizer builds, so the
// sanitizer header is needed only there.
#define RB_PROBE_ASAN 1
#else
#define RB_PROBE_ASAN 0
#endif

namespace {

// ---- Settings -------------------------------------------------------------------

bool s_read;
RbProbeSettings s_set;

long decimal(const char* text) { return std::strtol(text, nullptr, 10); }
bool nonzero_number(const char* text) { return text && decimal(text) != 0; }

// The flag is set before parsing, so the environment is read once and later changes to it have no
// effect. Each entry point calls this first, so they may come in any order.
void read_settings() {
  if (s_read) return;
  s_read = true;
  s_set = rb_probe_parse_settings(std::getenv("GENESIS_RB_PROBE"), std::getenv("GENESIS_RB_REWIND_TEST"),
                                  std::getenv("GENESIS_RB_SELFTEST"), std::getenv("GENESIS_RB_PROBE_STACKSCAN"),
                                  std::getenv("GENESIS_RB_PROBE_STATICS"));
  if (s_set.period > 0)
    std::fprintf(stderr, "rb_probe: armed period=%d depth=%d statics=%d stackscan=%d\n", s_set.period, s_set.depth,
                 s_set.statics, s_set.stackscan);
}

// A rewind frame alone does not arm the probe; the rewind test runs only beside periodic passes or
// a self-test frame.
bool armed() { return s_set.period > 0 || s_set.selftest_frame >= 0; }

// ---- Cost series ------------------------------------------------------------------

enum Series { COST_SAVE, COST_LOAD, COST_DIGEST, COST_RESIM, COST_SERIES };
const char* const kSeriesName[COST_SERIES] = {"save", "load", "digest", "resim"};

double s_cost[COST_SERIES][RB_PROBE_COST_SAMPLES];
uint32_t s_cost_count[COST_SERIES];

uint64_t counter() { return SDL_GetPerformanceCounter(); }

void add_cost(Series series, uint64_t before, uint64_t after) {
  // The arrays have a fixed size, so a long run keeps its first 8192 samples per series and the
  // summary describes only those.
  if (s_cost_count[series] >= RB_PROBE_COST_SAMPLES) return;
  const double frequency = double(SDL_GetPerformanceFrequency());
  s_cost[series][s_cost_count[series]++] = double(after) * 1000.0 / frequency - double(before) * 1000.0 / frequency;
}

// ---- Run state ----------------------------------------------------------------------

const SimStepHooks* s_hooks;
uint32_t s_frames_seen;
int32_t s_recording;  // 0 idle, else 1 + frames recorded in the pass
uint8_t* s_blob;
size_t s_blob_capacity;
size_t s_blob_length;
RbDigest s_saved;
// Entry k of s_inputs and of s_digests belongs to the same recorded frame; finish_pass replays the
// one and compares against the other.
SimInput s_inputs[RB_PROBE_MAX_DEPTH];
RbDigest s_digests[RB_PROBE_MAX_DEPTH];
uint32_t s_passes;
uint32_t s_divergences;
uint32_t s_asymmetric;
uint32_t s_rewind_phase;
// Starts at the largest value so that the first save sets the minimum.
size_t s_size_min = SIZE_MAX;
size_t s_size_max;

// The names of the digest parts that differ, joined by ",".
void differing_parts(const RbDigest& a, const RbDigest& b, char* out, size_t capacity) {
  size_t at = 0;
  out[0] = 0;
  for (uint32_t p = 0; p < RB_PART_COUNT; ++p) {
    if (a.parts[p] == b.parts[p]) continue;
    const int n = std::snprintf(out + at, capacity - at, "%s%s", at ? "," : "", genesis_rb_part_name(p));
    // On truncation snprintf has still terminated the text, so the list ends there, perhaps in the
    // middle of a name. at always stays below capacity, which keeps the subtraction from wrapping.
    if (n < 0 || size_t(n) >= capacity - at) return;
    at += size_t(n);
  }
}

// ---- Rewind test ----------------------------------------------------------------------

// The view's moves in phases 0-2: to the oldest snapshot, 30 back, the newest.
const int kRewindMove[3] = {-240, -30, 0};

// An automatic test: a failure ends the process at once.
[[noreturn]] void rewind_fail(const char* line) {
  // _Exit does not flush stdio or run exit handlers, so everything still buffered is written out
  // first.
  std::fflush(nullptr);
  std::fputs(line, stderr);
  std::fflush(stderr);
  std::_Exit(EXIT_FAILURE);
}

void rewind_test() {
  // Waits while a pass is recording: restoring an older state in the middle would make the
  // recorded frames useless for the comparison.
  if (s_set.rewind_frame < 0 || s_rewind_phase > 2 || s_recording) return;
  // With a rewind frame of 1000 the phases fall due at 1000, 2600 and 4200. s_frames_seen counts
  // completed steps and is not set back by a restore, so the schedule keeps moving forward.
  if (int64_t(s_frames_seen) < s_set.rewind_frame + int64_t(s_rewind_phase) * RB_PROBE_REWIND_SPACING) return;
  const uint32_t before = uint32_t(genesis_sim_tick_count());
  if (!genesis_local_states_open_rewind()) rewind_fail("rb_probe: rewind test open FAIL\n");
  genesis_local_states_move(kRewindMove[s_rewind_phase]);
  const int selected = genesis_local_states_selected_slot();
  if (!genesis_local_states_accept()) rewind_fail("rb_probe: rewind test restore FAIL\n");
  audio_discard_playback();
  const uint32_t after = uint32_t(genesis_sim_tick_count());
  std::fprintf(stderr, "rb_probe: rewind test phase=%u selected=%d before=%u after=%u OK\n", s_rewind_phase, selected,
               before, after);
  ++s_rewind_phase;
}

// ---- Stack scan ------------------------------------------------------------------------

void stack_scan(uint32_t pass) {
  void* low = nullptr;
  void* high = nullptr;
  if (glue_rb_fiber_stack_range(&low, &high) != 0) return;
  // Only the address of this block matters, as a sample of where the heap lies. It is turned into
  // a number before the free and never dereferenced.
  void* block = std::malloc(64);
  const uintptr_t probe = reinterpret_cast<uintptr_t>(block);
  std::free(block);
#if RB_PROBE_ASAN
  // The suspended fiber's frames keep their redzones; here they are plain words.
  ASAN_UNPOISON_MEMORY_REGION(low, size_t(static_cast<uint8_t*>(high) - static_cast<uint8_t*>(low)));
#endif
  const RbStackScan scan =
      rb_probe_scan_stack(static_cast<const uintptr_t*>(low), static_cast<const uintptr_t*>(high), probe);
  for (size_t i = 0; i < scan.shown; ++i)
    std::fprintf(stderr, "rb_probe:   stack+%#zx -> %#zx (heap?)\n", scan.offset[i], size_t(scan.value[i]));
  std::fprintf(stderr, "rb_probe: stackscan pass=%u words=%zu heap_refs=%zu\n", pass, scan.words, scan.heap_refs);
}

// ---- Passes ---------------------------------------------------------------------------

void start_pass() {
  // Frame 0 is left out although it divides evenly. Since depth is below period for periods of 2
  // or more, a pass is over before the next is due: with 10:9 it starts at 10 and ends at 19.
  if (s_set.period <= 0 || s_recording || s_frames_seen == 0 || s_frames_seen % uint32_t(s_set.period) != 0) return;
  const size_t bound = genesis_rb_bound();
  if (bound > s_blob_capacity) {
    void* grown = std::realloc(s_blob, bound);
    if (!grown) return;
    s_blob = static_cast<uint8_t*>(grown);
    s_blob_capacity = bound;
  }
  uint64_t t0 = counter();
  // Saved before the step runs, so the blob holds the state from which the first recorded frame
  // starts.
  s_blob_length = genesis_rb_save(s_blob, bound);
  add_cost(COST_SAVE, t0, counter());
  s_size_min = std::min(s_size_min, s_blob_length);
  s_size_max = std::max(s_size_max, s_blob_length);
  if (s_blob_length == 0) {
    std::fprintf(stderr, "rb_probe: save failed at tick %u\n", s_frames_seen);
    return;
  }
  t0 = counter();
  genesis_rb_digest(&s_saved);
  add_cost(COST_DIGEST, t0, counter());
  // Set last, so that a failed allocation or save leaves the probe idle until the next period.
  s_recording = 1;
}

// The pass is complete: restore, compare, re-simulate back to the present.
void finish_pass() {
  const int32_t depth = s_set.depth;
  // Cleared before anything can return, so a failed restore does not block later passes.
  s_recording = 0;
  const uint32_t pass = ++s_passes;
  // The tick at which the blob was saved: a pass started at 600 with depth 8 finishes at 608 and
  // reports 600.
  const uint32_t tick = s_frames_seen - uint32_t(depth);
  uint64_t t0 = counter();
  const int loaded = genesis_rb_load(s_blob, s_blob_length);
  add_cost(COST_LOAD, t0, counter());
  // genesis_rb_load puts back what it had applied when a section is refused, so there is nothing
  // to re-simulate here.
  if (!loaded) {
    std::fprintf(stderr, "rb_probe: DIVERGE pass=%u tick=%u restore failed\n", pass, tick);
    ++s_divergences;
    return;
  }
  // Scanned right after the restore, before a re-simulated step can change the fiber's stack.
  if (s_set.stackscan) stack_scan(pass);

  char parts[160];
  RbDigest now;
  genesis_rb_digest(&now);
  // Tests save and load alone, before any step has run. A difference is counted but does not end
  // the pass, because the machine still has to be brought back to the present.
  if (now.combined != s_saved.combined) {
    differing_parts(s_saved, now, parts, sizeof parts);
    std::fprintf(stderr, "rb_probe: ASYMMETRIC pass=%u tick=%u restore digest differs in %s\n", pass, tick, parts);
    ++s_asymmetric;
  }

  bool diverged = false;
  for (int32_t k = 0; k < depth; ++k) {
    t0 = counter();
    genesis_sim_step(&s_inputs[k], nullptr, s_hooks);
    add_cost(COST_RESIM, t0, counter());
    genesis_rb_digest(&now);
    // The step above runs whether or not a divergence was already found; only the comparison is
    // cut short.
    if (diverged || now.combined == s_digests[k].combined) continue;
    // Only the first divergence is told; the rest still run to reach the present.
    diverged = true;
    differing_parts(s_digests[k], now, parts, sizeof parts);
    std::fprintf(stderr, "rb_probe: DIVERGE pass=%u tick=%u step=%d/%d parts=%s live=%016llx replay=%016llx\n", pass,
                 tick + uint32_t(k), k + 1, depth, parts, (unsigned long long)s_digests[k].combined,
                 (unsigned long long)now.combined);
  }
  if (diverged)
    ++s_divergences;
  else
    std::fprintf(stderr, "rb_probe: pass=%u tick=%u depth=%d OK\n", pass, tick, depth);
}

}  // namespace

// ---- Settings from texts --------------------------------------------------------------

RbProbeSettings rb_probe_parse_settings(const char* probe, const char* rewind_test, const char* selftest,
                                        const char* stackscan, const char* statics) {
  RbProbeSettings s = {0, 8, -1, -1, 0, 0};
  if (rewind_test && *rewind_test) s.rewind_frame = decimal(rewind_test);
  s.statics = nonzero_number(statics) ? 1 : 0;
  s.stackscan = nonzero_number(stackscan) ? 1 : 0;
  if (selftest && *selftest) s.selftest_frame = decimal(selftest);
  // The other settings are parsed before this return, so a self-test frame works without a period.
  if (!probe || !*probe) return s;
  const long period = decimal(probe);
  if (period <= 0) return s;
  s.period = int32_t(std::min<long>(period, INT32_MAX));
  const char* colon = std::strchr(probe, ':');
  // strtol stops at the colon, so the period parses from the whole text. 600:200 gives depth 64,
  // 600:0 gives 1, and 600: with nothing after the colon keeps 8.
  if (colon && colon[1]) s.depth = int32_t(std::clamp<long>(decimal(colon + 1), 1, RB_PROBE_MAX_DEPTH));
  // The default depth is cut as well: a period of 5 gives depth 4. A period of 1 still gets depth
  // 1, since a pass needs at least one frame.
  if (s.depth >= s.period) s.depth = s.period < 2 ? 1 : s.period - 1;
  return s;
}

// ---- Stack scan over a range ----------------------------------------------------------

RbStackScan rb_probe_scan_stack(const uintptr_t* low, const uintptr_t* high, uintptr_t probe) {
  RbStackScan scan = {};
  const uintptr_t lo = reinterpret_cast<uintptr_t>(low);
  const uintptr_t hi = reinterpret_cast<uintptr_t>(high);
  const uintptr_t* w = low;
  while (w < high && *w == 0) ++w;
  // The zero words at the low end are left out of the count, but offsets are still measured from
  // low.
  scan.words = size_t(high - w);
  for (; w < high; ++w) {
    const uintptr_t v = *w;
    // Pointers into the stack itself and small integers are not heap references.
    if ((v >= lo && v < hi) || v <= 0x10000) continue;
    // Subtracts the smaller from the larger, since the unsigned difference would otherwise wrap
    // for values below probe.
    if ((v > probe ? v - probe : probe - v) > 0x3FFFFFFF) continue;
    if (scan.shown < RB_PROBE_STACK_SHOWN) {
      scan.offset[scan.shown] = size_t(reinterpret_cast<uintptr_t>(w) - lo);
      scan.value[scan.shown] = v;
      ++scan.shown;
    }
    // Counts every hit, including those beyond the shown ones: 20 hits give heap_refs 20 and shown
    // 16.
    ++scan.heap_refs;
  }
  return scan;
}

// ---- Interface ---------------------------------------------------------------------------

int rb_probe_armed(void) {
  read_settings();
  return armed() ? 1 : 0;
}

void rb_probe_set_resim_hooks(const SimStepHooks* hooks) { s_hooks = hooks; }

void rb_probe_pre_tick(void) {
  read_settings();
  if (!armed()) return;
  rewind_test();
  // Runs before start_pass, so a pass due on the same frame saves the state the self-test has put
  // back, not one of its flipped ones.
  if (s_set.selftest_frame >= 0 && s_set.selftest_frame == int64_t(s_frames_seen)) {
    std::fprintf(stderr, "rb_probe: selftest at tick %u\n", s_frames_seen);
    genesis_rb_selftest();
  }
  start_pass();
}

void rb_probe_post_tick(void) {
  read_settings();
  // Counted before the recording check, so the frame number advances in idle frames too and
  // finish_pass sees the frame just completed.
  ++s_frames_seen;
  if (s_set.period <= 0 || !s_recording) return;
  const int32_t at = s_recording - 1;
  s_inputs[at] = *genesis_sim_input();
  genesis_rb_digest(&s_digests[at]);
  ++s_recording;
  // s_recording is one more than the frames recorded: with depth 8 it reaches 9 after the eighth
  // frame, and the pass finishes.
  if (s_recording - 1 < s_set.depth) return;
  finish_pass();
}

// ---- Summary --------------------------------------------------------------------------------

void rb_probe_summary(void) {
  read_settings();
  if (s_set.period <= 0) return;
  for (int s = 0; s < COST_SERIES; ++s) {
    const uint32_t n = s_cost_count[s];
    if (n == 0) continue;
    double* v = s_cost[s];
    // Sorts in place and loses the order of the samples, which is harmless at the end of the run.
    // With n = 200, p50 is entry 100, p99 entry 198 and max entry 199.
    std::sort(v, v + n);
    std::fprintf(stderr, "rb_probe: cost %-6s n=%u p50=%.3fms p99=%.3fms max=%.3fms\n", kSeriesName[s], n, v[n / 2],
                 v[size_t(n) * 99 / 100], v[n - 1]);
  }
  if (s_size_max != 0) std::fprintf(stderr, "rb_probe: snapshot bytes min=%zu max=%zu\n", s_size_min, s_size_max);
  std::fprintf(stderr, "rb_probe: summary passes=%u divergences=%u asymmetric=%u period=%d depth=%d\n", s_passes,
               s_divergences, s_asymmetric, s_set.period, s_set.depth);
}

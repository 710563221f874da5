// Host frame utilities that stand on nothing but the platform: the frame
// pacer, benchmark measures, the FNV fold and the path test.
//
// Sections: frame pacer; benchmark measures, hashes and paths.
#include "runtime/host/host_frame_utils.h"

#include "platform/process.h"

namespace {

enum : uint64_t { FNV_PRIME = 0x100000001B3ull };

}  // namespace

// ---- Frame pacer --------------------------------------------------------------

uint64_t frame_pacer_deadline(FramePacer* pacer, uint64_t now) {
  uint64_t deadline;
  if (!pacer->started || (now > pacer->next && now - pacer->next > pacer->period)) {
    // Later than a whole period: a new schedule from now rather than a
    // burst of frames that hurries to catch up.
    deadline = now;
    pacer->fraction_acc = 0.0;
    pacer->exact_acc = 0;
    pacer->started = 1;
    pacer->next = now + pacer->period;
  } else {
    deadline = pacer->next;
    pacer->next += pacer->period;
  }
  if (pacer->exact_den) {
    pacer->exact_acc += pacer->exact_num;
    if (pacer->exact_acc >= pacer->exact_den) {
      pacer->next += 1;
      pacer->exact_acc -= pacer->exact_den;
    }
  } else {
    pacer->fraction_acc += pacer->step_fraction;
    if (pacer->fraction_acc >= 1.0) {
      pacer->next += 1;
      pacer->fraction_acc -= 1.0;
    }
  }
  return deadline;
}

// ---- Benchmark measures, hashes, paths ------------------------------------------

double benchmark_process_cpu_seconds(void) { return platform_process_cpu_seconds(); }

uint64_t benchmark_process_cpu_cycles(void) { return platform_process_cpu_cycles(); }

uint64_t cosim_fnv_u64(uint64_t hash, uint64_t value) {
  for (int b = 0; b < 64; b += 8) hash = (hash ^ ((value >> b) & 0xFFu)) * FNV_PRIME;
  return hash;
}

int path_is_absolute(const char* text) {
  if (!text || !text[0]) return 0;
  if (text[0] == '/' || text[0] == '\\') return 1;
  const char c = text[0];
  return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && text[1] == ':';
}

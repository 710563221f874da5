// What the probe's tests reach besides its interface: the settings as read
// from given texts, and the stack scan over a given range.
#pragma once

#include <cstddef>
#include <cstdint>

enum : uint32_t {
  RB_PROBE_MAX_DEPTH = 64,
  RB_PROBE_COST_SAMPLES = 8192,  // per series; later samples are dropped
  RB_PROBE_REWIND_SPACING = 1600,  // frames between the rewind test's phases
  RB_PROBE_STACK_SHOWN = 16,     // heap references printed per scan
};

struct RbProbeSettings {
  int32_t period;          // 0: no periodic passes
  int32_t depth;
  int64_t rewind_frame;    // -1: off
  int64_t selftest_frame;  // -1: off
  int32_t statics;
  int32_t stackscan;
};

// The settings from the variables' values (null: unset).
RbProbeSettings rb_probe_parse_settings(const char* probe, const char* rewind_test, const char* selftest,
                                        const char* stackscan, const char* statics);

struct RbStackScan {
  size_t words;      // from the first non-zero word to the end
  size_t heap_refs;
  size_t shown;      // entries filled in below, at most RB_PROBE_STACK_SHOWN
  size_t offset[RB_PROBE_STACK_SHOWN];     // bytes from low
  uintptr_t value[RB_PROBE_STACK_SHOWN];
};

// Scans the pointer-sized words of [low, high): a heap reference lies outside
// the range, above 0x10000, and within 0x3FFFFFFF of probe (the address of a
// block just allocated).
RbStackScan rb_probe_scan_stack(const uintptr_t* low, const uintptr_t* high, uintptr_t probe);

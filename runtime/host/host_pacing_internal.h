// The pacing decisions from their inputs alone, and the interpolated presents
// over a present sink, for host_pacing.cpp and its tests.
#pragma once

#include <cstdint>
#include <cstdio>

#include "runtime/host/host_frame_utils.h"

struct ColorLut;

// ---- Rate, guest pacer, modes ---------------------------------------------------

// --target-fps when above 0, else debug.ini's when above 0, else clock /
// cycles when both are non-zero, else 60000/1001.
double host_pacing_rate(double option_fps, double ini_fps, uint32_t clock, uint32_t cycles);
// The guest pacer (cleared first): floating from rate, or with exact set and
// frequency, clock and cycles non-zero, exactly clock / cycles when the
// products fit 64 bits.
void host_guest_pacer_setup(FramePacer* pacer, uint64_t frequency, double rate, int exact, uint32_t clock,
                            uint32_t cycles);
// The pacing mode for the name taken from option (null none), else ini
// (empty none), else spec_default (null none); *mode unchanged without a
// name, 0 for an unknown one. Prints the unknown-mode line and the mode line.
void host_pacing_mode_choose(const char* option, const char* ini, const char* spec_default, uint32_t* mode);
// The interlace display mode for option (null none), else ini (empty
// none); an empty name keeps current. Prints the unknown line and the mode line.
int32_t host_interlace_mode_choose(const char* option, const char* ini, int32_t current);

// The performance counter's frequency host_pacing_start read.
uint64_t host_pacing_frequency(void);

// ---- Interpolated presents ------------------------------------------------------

// What decides whether a frame's presents are interpolated.
struct HostInterpGate {
  int32_t presentation_rate;  // the setting: 0 off, 120, 144, -1 the display's
  int32_t free_running;       // turbo or --runtime-uncapped
  double target_rate;
  int32_t height;             // the picture's
  int32_t has_interp_frame;   // the video table has interp_frame
  int32_t menu_open;
  int32_t frame_texture;      // through the frame texture, not the HD renderer
  int32_t focused;            // the window has input focus
};
int host_interp_applies(const HostInterpGate* gate);
// The present rate of the setting (120 or 144), or for -1 the display's
// refresh rate when positive, else the target rate.
double host_interp_present_rate(int32_t setting, int32_t display_hz, double target_rate);

// Where the presents go: show uploads and draws a picture; present draws
// the hold-to-load overlay and presents, and answers the presents made so
// far.
struct HostPresentSink {
  void (*show)(void* context, const uint32_t* pixels);
  uint64_t (*present)(void* context);
  void* context;
};

// One guest frame's interpolated presents.
struct HostInterpFrame {
  uint64_t deadline;   // the guest frame's, from the guest pacer
  uint64_t frequency;  // counter ticks a second
  double target_rate;
  double present_rate;
  int (*interp_frame)(double phase, uint32_t* out, int pitch, int height);
  const uint32_t* native;  // the frame's own picture, shown when interp_frame answers 0
  int32_t width, height, stride;
  const ColorLut* lut;     // the colour model, null when off
  uint32_t next_frame;     // for the trace
};
// Runs the presents of the frame: 1, or 0 when the interpolation buffer
// cannot be had (nothing presented). Waits with genesis_host_wait_until.
int host_interp_present_frame(const HostInterpFrame* frame, const HostPresentSink* sink);
// Forgets that the previous frame was interpolated (the next one restarts
// the present pacer).
void host_interp_reset(void);

// FNV-1a 64 over width x height pixels as 32-bit values, rows stride apart.
uint64_t host_present_hash(const uint32_t* pixels, int32_t width, int32_t height, int32_t stride);

// The vertical-sync rule's wanted state.
int host_vsync_wanted(int supported, int focused, int interpolating, int free_running);

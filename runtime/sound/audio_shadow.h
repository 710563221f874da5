// Shadow verifier: decides, over windows of 65,536 stereo frames, whether the
// enhanced FM core's loudness envelope follows the native core's, calibrates
// the enhanced level to the native one, and switches substitution on after
// enough passing windows and off (with a message) after three net failing
// ones. Pure computation on one record; no allocation. Used by fm_shadow.
#pragma once

#include <cstdint>

enum : uint32_t {
  SHADOW_RECORD_STEP = 64,      // frames per envelope record
  SHADOW_WINDOW_RECORDS = 1024, // records per window (65,536 frames)
  SHADOW_REQUIRED_MAX = 16,     // the passing-window requirement doubles up to this
};

// Results of shadow_verifier_judge.
enum : int {
  SHADOW_NO_DECISION = 0,  // window not complete, too quiet, or calibrating
  SHADOW_PASS = 1,
  SHADOW_FAIL = 2,
};

struct ShadowVerifier {
  float envelope[4];  // native left, native right, enhanced left, enhanced right
  float native_records[SHADOW_WINDOW_RECORDS][2];
  float enhanced_records[SHADOW_WINDOW_RECORDS][2];
  uint32_t record_count;  // 0..1,024
  uint32_t step_count;    // frames within the current 64-frame step
  int32_t strikes;
  float gain;             // applied to the enhanced samples, initially 1.0
  uint8_t calibrated;
  float ratio_history[3];
  uint32_t history_count;
  uint8_t active;         // substituting
  uint32_t required;      // passing windows needed to activate, initially 1
  uint32_t passed;        // passing windows so far
  uint64_t degradations;
  char message[160];      // degrade message waiting to be printed; empty = none
  float last_correlation;
  float last_ratio;
  uint8_t last_bad;       // the kind of the last failing window (0 after a pass)
};

// All zero, gain 1.0, one passing window required.
void shadow_verifier_init(ShadowVerifier* vf);
// Feeds one frame (samples scaled to -1..1, the enhanced ones with the gain
// applied). SHADOW_NO_DECISION, SHADOW_PASS or SHADOW_FAIL.
int shadow_verifier_judge(ShadowVerifier* vf, float native_left, float native_right, float enhanced_left,
                          float enhanced_right);

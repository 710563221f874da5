// The netplay launch hand-off: a front end that has already negotiated a
// match starts the game with FERROX_NETPLAY_LAUNCH naming a launch-record
// file; the entry then shows no launcher, hands the record to the host's
// netplay client, lets it settle the match and answers the front end in
// "<record>.status" (format in launcher_handoff.md).
#pragma once

#include <cstddef>

#include "launcher/core/ferrox_launcher.h"

enum : int {
  LAUNCHER_HANDOFF_RECORD_MAX = 4 * 1024 * 1024,  // bytes of a launch record
  LAUNCHER_HANDOFF_PATH_MAX = 1023,               // characters of the record path
  LAUNCHER_HANDOFF_REASON = 512,                  // the client's reason buffer
};

// Runs the hand-off when FERROX_NETPLAY_LAUNCH is set and not empty, and
// removes the variable at once, so a later call does nothing. In the order
// accept_launch_record, settle, the mod provider's clear_for_match (with the
// default ROM path, "" when absent), after_settle. On success the match goes
// into settings->netplay_match (when settings is given), the default ROM path
// (or "") into out (when out and out_size are given), and the result is 0.
// Any failure leaves settings and out alone, prints its reason and returns 1.
// Both outcomes are written to the status file through the atomic replace
// (skipped when it cannot be). -1 when no launch record is named: nothing done.
int ferrox_launcher_netplay_handoff(FerroxLauncherCSettings* settings, const FerroxLauncherCIntegration* integration,
                                    const char* default_rom_path, char* out, size_t out_size);

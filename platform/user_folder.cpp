// The fixed file names the programs keep in their per-user folder, for the
// start-up check that the folder leaves room for every one of them.
#include <cstring>

#include "platform/files.h"

// Each in its longest form (the highest slot, generation and copy number, the
// longer program id). A name made from the ROM (the cartridge save) is not
// fixed and not here. The atomic replace's temporary names need no room
// here: every store keeps them in a buffer of its own with room for the
// suffix.
const char* const k_platform_user_folder_names[] = {
    // the runner
    "settings.ini", "debug.ini", "rom-Vaskorin1AOT.cfg", "rom-Vaskorin2AOT.cfg", "last_error.log",
    "vaskorin-controllers.ini", "native_save_9.bin", "native_save_9.bin.thumb", "replay-loaded-state.bin",
    "replay-saved-state.bin", "user-folder-check",
    // the launcher, beside the settings file
    "launcher-window.ini",
    // the feedback replay and its sidecars, and two older generations
    "logs/Vaskorin2AOT-feedback.replay", "logs/Vaskorin2AOT-feedback.replay.sav",
    "logs/Vaskorin2AOT-feedback.replay.config.ini", "logs/Vaskorin2AOT-feedback.replay.mods.toml",
    "logs/Vaskorin2AOT-feedback.replay.mods.txt",
    "logs/Vaskorin2AOT-feedback.replay.previous-2", "logs/Vaskorin2AOT-feedback.replay.previous-2.sav",
    "logs/Vaskorin2AOT-feedback.replay.previous-2.config.ini", "logs/Vaskorin2AOT-feedback.replay.previous-2.mods.toml",
    "logs/Vaskorin2AOT-feedback.replay.previous-2.mods.txt",
    // the evidence files, a copy parked for another program and the previous entries
    "dispatch_misses.toml", "floor_coverage.toml", "floor_unsafe.toml", "interior_label_misses.toml",
    "interior_label_misses.Vaskorin2AOT.toml", "interior_label_misses.prev.toml",
    // diagnostics and the command server's defaults
    "mem_write_log_native.log", "yield_log_native.log", "fm_trace_native.log", "interp_fallbacks.log",
    "chip_ring.txt", "snd_ring.txt", "z80_ram.bin", "ramdump_native.bin", "tcp_save.bin", "vram_dump.bin",
    "audio_capture.wav", "audio_delivery_ring.txt",
    // the game features
    "vaskorin-achievements-kd1.txt", "vaskorin-achievements-kd1.txt.bad.99", "vask1-progress-0123456789abcdef.bin",
    "vaskorin-language.ini", "vaskorin-display.ini"};
const size_t k_platform_user_folder_name_count =
    sizeof k_platform_user_folder_names / sizeof k_platform_user_folder_names[0];

const char* platform_user_folder_longest_name(void) {
  const char* longest = "";
  for (size_t i = 0; i < k_platform_user_folder_name_count; ++i)
    if (strlen(k_platform_user_folder_names[i]) > strlen(longest)) longest = k_platform_user_folder_names[i];
  return longest;
}

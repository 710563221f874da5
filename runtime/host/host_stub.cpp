// Stand-ins until run diagnostics land: nothing written but the input
// script's two dumps.
#include "runtime/host/host_stub.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "runtime/cpu/glue.h"
#include "runtime/host/app_config.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/game_video.h"
#include "runtime/host/host_services.h"
#include "runtime/host/runner_screenshot.h"
#include "runtime/state/diagnostic_replay.h"
#include "runtime/host/runner_present.h"

// ---- Run diagnostics and reports ---------------------------------------------

void runner_frame_diagnostics(uint32_t) {}
void runner_audio_queue_report(uint32_t, int, size_t, size_t) {}
void runner_hash_lines(uint32_t) {}
void runner_presentation_report(uint32_t) {}
namespace {

// 1 written, 0 failed while writing, -1 not opened.
int write_dump(const char* path, const uint8_t* bytes, size_t size, char* full, size_t cap) {
  if (!resolve_runner_path(path, full, cap)) {
    // The callers print this buffer on failure too, so it gets the path as given, or an empty
    // string for null.
    snprintf(full, cap, "%s", path ? path : "");
    return -1;
  }
  FILE* f = fopen(full, "wb");
  if (!f) return -1;
  const size_t written = fwrite(bytes, 1, size, f);
  // Closed even after a short write. Buffered bytes may reach the disk only here, so a failed
  // close counts as a failed write, and the incomplete file stays in place.
  const int closed = fclose(f) == 0;
  return written == size && closed ? 1 : 0;
}

}  // namespace

void runner_write_ram_dump(const char* path) {
  char full[1024];
  const int r = write_dump(path, g_ram, GLUE_RAM_SIZE, full, sizeof full);
  if (r > 0) fprintf(stderr, "[RAMDUMP] wrote %s\n", full);
  if (r == 0) fprintf(stderr, "[RAMDUMP] failed while writing %s\n", full);
  if (r < 0) fprintf(stderr, "[RAMDUMP] failed to open %s\n", full);
}

void runner_write_vram_dump(const char* path) {
  const GenesisVdp& vdp = g_machine.vdp;
  char full[1024];
  const int r = write_dump(path, vdp.vram, sizeof vdp.vram, full, sizeof full);
  // The table addresses are worked out from the VDP registers at the time of the dump. Each
  // register holds the high bits of an address, and the mask keeps the result within 64 KiB:
  // register 2 at 0x30 gives $C000, register 4 at 0x07 gives $E000, and register 5 at 0x6C gives
  // $D800. The window mask keeps steps of 0x800.
  if (r > 0)
    fprintf(stderr, "[VRAMDUMP] wrote %s (planeA=$%04X planeB=$%04X window=$%04X sprites=$%04X hscroll=$%04X)\n", full,
            (vdp.regs[2] << 10) & 0xE000u, (vdp.regs[4] << 13) & 0xFFFFu, (vdp.regs[3] << 10) & 0xF800u,
            (vdp.regs[5] << 9) & 0xFFFFu, (vdp.regs[13] << 10) & 0xFFFFu);
  if (r == 0) fprintf(stderr, "[VRAMDUMP] failed while writing %s\n", full);
  if (r < 0) fprintf(stderr, "[VRAMDUMP] failed to open %s\n", full);
}

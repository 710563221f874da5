// cart_run: runs the end-to-end cartridge headless on the whole machine for a
// number of frames (pad 1 from the built-in script), writes the last frame as
// PNG and prints the hashes of the frame, work RAM and the drained chip writes.
//
//   cart_run [--frames N] [--rom FILE] [--png FILE] [--hash-frames a,b,...]
//            [--load-state FILE] [--save-state FILE]
//            [--load-sections FILE] [--save-sections FILE] [--quiet]
//
// --load-state and --load-sections bring a fresh machine into the step main
// loop first, then load the file and run N further frames. Exit code: 0 when the cartridge's
// verdict word reads $600D, 1 when it does not or start-up failed, 2 for a bad
// option.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "runtime/cpu/glue.h"
#include "runtime/host/host_services.h"
#include "tests/cart/e2e_cart.h"

namespace {

int usage(void) {
  fprintf(stderr,
          "usage: cart_run [--frames N] [--rom FILE] [--png FILE] [--hash-frames a,b,...] "
          "[--load-state FILE] [--save-state FILE] [--load-sections FILE] [--save-sections FILE] [--quiet]\n");
  return 2;
}

bool parse_count(const char* text, uint64_t* out) {
  char* end = nullptr;
  unsigned long long v = strtoull(text, &end, 10);
  if (!text[0] || *end || text[0] == '-') return false;
  *out = v;
  return true;
}

// The cartridge's verdict words (game.s).
const char* verdict_text(uint16_t v) {
  switch (v) {
    case 0x600D: return "pass";
    case 0x0000: return "FAIL: start-up did not finish";
    case 0xBA01: return "FAIL: vdp_selftest";
    case 0xBA02: return "FAIL: move_selftest";
    case 0xBA03: return "FAIL: arith_selftest";
    case 0xBA04: return "FAIL: work-RAM routine result";
    case 0xBA05: return "FAIL: SRAM read-back";
    case 0xBA06: return "FAIL: Z80 counter still zero at frame 60";
    case 0xBAEE: return "FAIL: unexpected exception";
    default: return "FAIL";
  }
}

void print_hashes(uint64_t frame) {
  E2eHashes h = e2e_hashes();
  printf("[cart_run] frame %llu hash frame=%016llx ram=%016llx sound=%016llx\n", (unsigned long long)frame,
         (unsigned long long)h.frame, (unsigned long long)h.ram, (unsigned long long)h.sound);
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t frames = 300;
  std::string rom = VASK_E2E_IMAGE;
  std::string png;
  std::string load_path, save_path, load_sections, save_sections;
  std::set<uint64_t> hash_frames;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--quiet") {
      quiet = true;
      continue;
    }
    if (!v) return usage();
    ++i;
    if (a == "--frames") {
      if (!parse_count(v, &frames)) return usage();
    } else if (a == "--rom") {
      rom = v;
    } else if (a == "--png") {
      png = v;
    } else if (a == "--load-state") {
      load_path = v;
    } else if (a == "--save-state") {
      save_path = v;
    } else if (a == "--load-sections") {
      load_sections = v;
    } else if (a == "--save-sections") {
      save_sections = v;
    } else if (a == "--hash-frames") {
      std::string list = v;
      size_t at = 0;
      while (at <= list.size()) {
        size_t comma = list.find(',', at);
        std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        uint64_t n;
        if (!parse_count(item.c_str(), &n)) return usage();
        hash_frames.insert(n);
        if (comma == std::string::npos) break;
        at = comma + 1;
      }
    } else {
      return usage();
    }
  }
  if (png.empty()) png = exe_relative("cart_run.png");

  if (!e2e_start(rom.c_str())) return 1;
  if (!load_path.empty() || !load_sections.empty()) {
    if (!e2e_warm_up()) return 1;
    if (!load_path.empty() && !e2e_state_load(load_path.c_str())) return 1;
    if (!load_sections.empty() && !e2e_sections_load(load_sections.c_str())) return 1;
    if (!quiet) printf("[cart_run] loaded at frame %llu\n", (unsigned long long)e2e_frame_number());
  }

  const uint64_t first = e2e_frame_number();
  auto t0 = std::chrono::steady_clock::now();
  for (uint64_t i = 0; i < frames; ++i) {
    uint64_t n = e2e_frame_number() + 1;
    e2e_run_frame(e2e_pad_script(n));
    if (hash_frames.count(n)) print_hashes(n);
  }
  auto t1 = std::chrono::steady_clock::now();
  double seconds = std::chrono::duration<double>(t1 - t0).count();

  const uint64_t last = e2e_frame_number();
  const uint16_t verdict = e2e_peek16(E2E_RAM_RESULT);
  int width = 0, height = 0;
  e2e_frame_argb(&width, &height);
  int wrote = frames > 0 && e2e_write_png(png.c_str());
  if (!save_path.empty() && !e2e_state_save(save_path.c_str())) return 1;
  if (!save_sections.empty() && !e2e_sections_save(save_sections.c_str())) return 1;

  if (!hash_frames.count(last)) print_hashes(last);
  if (!quiet) {
    printf("[cart_run] frames %llu-%llu in %.3f s: %.1f frames/s uncapped (the console: 59.92)\n",
           (unsigned long long)(first + 1), (unsigned long long)last, seconds,
           seconds > 0 ? double(frames) / seconds : 0.0);
    printf("[cart_run] guest instructions %llu, cartridge verdict $%04X (%s)\n",
           (unsigned long long)g_native_insn_count, (unsigned)verdict, verdict_text(verdict));
  }
  if (wrote) printf("[cart_run] picture of frame %llu (%dx%d): %s\n", (unsigned long long)last, width, height, png.c_str());
  glue_shutdown();
  return verdict == E2E_RESULT_PASS ? 0 : 1;
}

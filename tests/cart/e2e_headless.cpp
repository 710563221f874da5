// The headless program of the end-to-end host: options, start-up, the frame
// loop with its hash lines, the picture and the closing lines.
#include "tests/cart/e2e_headless.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "runtime/cpu/glue.h"
#include "runtime/host/host_services.h"
#include "runtime/sound/audio.h"
#include "runtime/state/cosim_state.h"
#include "tests/cart/e2e_cart.h"

namespace {

// Always returns 2, the exit code for a bad option, so the option loop can end with return
// usage(program). A descriptor with a default_rom is offered --rom FILE; one without is shown a
// bare ROM argument instead.
int usage(const E2eHeadless* p) {
  std::string text = std::string("usage: ") + p->name + " [--frames N]";
  if (p->default_rom) text += " [--rom FILE]";
  text += " [--png FILE] [--wav FILE] [--hash-frames a,b,... [--ram-dumps DIR]]";
  if (p->state_files)
    text += " [--load-state FILE] [--save-state FILE] [--load-sections FILE] [--save-sections FILE]";
  text += " [--quiet]";
  if (!p->default_rom) text += " ROM";
  fprintf(stderr, "%s\n", text.c_str());
  return 2;
}

// Decimal digits only, within 64 bits: no sign, no junk after the number.
bool parse_count(const char* text, uint64_t* out) {
  // strtoull by itself would skip leading blanks and accept a sign, turning "-1" into
  // 18446744073709551615. Testing the first character stops both, and the empty string too.
  if (text[0] < '0' || text[0] > '9') return false;
  // strtoull sets errno only on failure, so an ERANGE left by an earlier call would make a valid
  // number look too large.
  errno = 0;
  char* end = nullptr;
  unsigned long long v = strtoull(text, &end, 10);
  if (*end || errno == ERANGE) return false;
  *out = v;
  return true;
}

// Splits at commas and hands each piece to parse_count: "60,300" gives 60 and 300. Repeated
// numbers merge in the set. A bad piece ends the parse with false, with the numbers before it
// already inserted.
bool parse_list(const char* text, std::set<uint64_t>* out) {
  std::string list = text;
  size_t at = 0;
  // With <=, a trailing comma still gets its turn: for "60," at becomes 3, the list's size, the
  // piece is empty and the list is refused.
  while (at <= list.size()) {
    size_t comma = list.find(',', at);
    std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    uint64_t n;
    if (!parse_count(item.c_str(), &n)) return false;
    out->insert(n);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return true;
}

void print_hashes(const char* name, uint64_t frame) {
  E2eHashes h = e2e_hashes();
  printf("[%s] frame %llu hash frame=%016llx ram=%016llx sound=%016llx\n", name, (unsigned long long)frame,
         (unsigned long long)h.frame, (unsigned long long)h.ram, (unsigned long long)h.sound);
}

// The 64 KiB of work RAM into dir/ram-<frame>.bin. false after the line.
bool dump_ram(const char* name, const std::string& dir, uint64_t frame) {
  const std::string path = dir + "/ram-" + std::to_string(frame) + ".bin";
  FILE* f = fopen(path.c_str(), "wb");
  const bool ok = f && fwrite(g_ram, 1, sizeof g_ram, f) == sizeof g_ram;
  // fclose comes first in the condition so that an opened file is closed even after a short write.
  // Its own failure counts as well, since buffered bytes may reach the disk only then.
  if ((f && fclose(f) != 0) || !ok) {
    fprintf(stderr, "[%s] cannot write %s\n", name, path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int e2e_headless_main(int argc, char** argv, const E2eHeadless* program) {
  const char* name = program->name;
  uint64_t frames = 300;
  // A std::string must not be built from a null pointer, so no default becomes the empty string
  // and have_rom records whether an image was named.
  std::string rom = program->default_rom ? program->default_rom : "";
  bool have_rom = program->default_rom != nullptr;
  std::string png, wav, ram_dumps;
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
    // Reached only for arguments that no option has consumed as its value, because the loop steps
    // over those below. A second bare argument is refused.
    if (!program->default_rom && a.compare(0, 2, "--") != 0) {
      if (have_rom) return usage(program);
      rom = a;
      have_rom = true;
      continue;
    }
    // Every option from here on takes a value, so one standing last on the line is a usage error.
    if (!v) return usage(program);
    ++i;
    const bool state_option = a == "--load-state" || a == "--save-state" || a == "--load-sections" ||
                              a == "--save-sections";
    if (state_option && !program->state_files) return usage(program);
    if (a == "--frames") {
      if (!parse_count(v, &frames)) return usage(program);
    } else if (a == "--rom" && program->default_rom) {
      rom = v;
    } else if (a == "--png") {
      png = v;
    } else if (a == "--wav") {
      wav = v;
    } else if (a == "--load-state") {
      load_path = v;
    } else if (a == "--save-state") {
      save_path = v;
    } else if (a == "--load-sections") {
      load_sections = v;
    } else if (a == "--save-sections") {
      save_sections = v;
    } else if (a == "--hash-frames") {
      if (!parse_list(v, &hash_frames)) return usage(program);
    } else if (a == "--ram-dumps") {
      ram_dumps = v;
    } else {
      return usage(program);
    }
  }
  if (!have_rom) return usage(program);
  if (png.empty()) png = exe_relative((std::string(name) + ".png").c_str());
  if (png.empty()) return 1;  // exe_relative said why

  std::vector<uint8_t> image;
  const E2eRead read = e2e_read_file(rom.c_str(), &image, E2E_ROM_READ_MAX);
  if (read == E2E_READ_TOO_LARGE) {
    fprintf(stderr, "[%s] the cartridge image %s is larger than %u bytes\n", name, rom.c_str(),
            unsigned(E2E_ROM_READ_MAX));
    return 1;
  }
  if (read != E2E_READ_OK || image.empty()) {
    fprintf(stderr, "[%s] cannot read the cartridge image %s\n", name, rom.c_str());
    return 1;
  }
  if (program->check_image && !program->check_image(image.data(), image.size())) return 1;
  if (!e2e_start_image(image.data(), image.size())) return 1;
  // The machine is warmed up once, before either load. When both files are given, the sections go
  // in after the whole state and so apply on top of it.
  if (!load_path.empty() || !load_sections.empty()) {
    if (!e2e_warm_up()) return 1;
    if (!load_path.empty() && !e2e_state_load(load_path.c_str())) return 1;
    if (!load_sections.empty() && !e2e_sections_load(load_sections.c_str())) return 1;
    if (!quiet) printf("[%s] loaded at frame %llu\n", name, (unsigned long long)e2e_frame_number());
  }

  // No audio device here: a running capture takes every frame's mix.
  if (!wav.empty() && audio_wav_start(wav.c_str()) != 0) {
    fprintf(stderr, "[%s] cannot create the WAV file %s\n", name, wav.c_str());
    return 1;
  }

  // A load can leave the machine at a later frame. From frame 100, --frames 50 runs 101 to 150,
  // and --hash-frames is matched against those machine numbers, not against the loop's count.
  const uint64_t first = e2e_frame_number();
  auto t0 = std::chrono::steady_clock::now();
  for (uint64_t i = 0; i < frames; ++i) {
    uint64_t n = e2e_frame_number() + 1;
    e2e_run_frame(e2e_pad_script(n));
    if (!wav.empty()) {
      size_t fm_frames = 0, psg_samples = 0;
      const int16_t* fm = e2e_frame_fm(&fm_frames);
      const int16_t* psg = e2e_frame_psg(&psg_samples);
      audio_flush(uint32_t(n), 1, fm, fm_frames, psg, psg_samples);
    }
    if (hash_frames.count(n)) {
      print_hashes(name, n);
      if (!ram_dumps.empty() && !dump_ram(name, ram_dumps, n)) return 1;
    }
  }
  auto t1 = std::chrono::steady_clock::now();
  if (audio_wav_active()) audio_wav_stop();
  double seconds = std::chrono::duration<double>(t1 - t0).count();

  const uint64_t last = e2e_frame_number();
  int width = 0, height = 0;
  e2e_frame_argb(&width, &height);
  // With --frames 0 no picture is written and that is no error; state files are still saved, so a
  // loaded state can be written out again unchanged by any frame.
  const int wrote = frames > 0 && e2e_write_png(png.c_str());
  if (frames > 0 && !wrote) {
    fprintf(stderr, "[%s] cannot write the picture %s\n", name, png.c_str());
    return 1;
  }
  if (!save_path.empty() && !e2e_state_save(save_path.c_str())) return 1;
  if (!save_sections.empty() && !e2e_sections_save(save_sections.c_str())) return 1;

  // If frames ran and the list held the last one, the loop has already printed its line.
  if (!hash_frames.count(last)) print_hashes(name, last);
  printf("[%s] cosim frame=%llu state=%016llx\n", name, (unsigned long long)last,
         (unsigned long long)cosim_state_hash(nullptr));
  if (!quiet)
    printf("[%s] frames %llu-%llu in %.3f s: %.1f frames/s uncapped (the console: 59.92)\n", name,
           (unsigned long long)(first + 1), (unsigned long long)last, seconds,
           seconds > 0 ? double(frames) / seconds : 0.0);
  // Asked before glue_shutdown, while the machine's memory and counters are still there for the
  // verdict to read.
  const int code = program->verdict ? program->verdict(quiet ? 1 : 0) : 0;
  if (wrote)
    printf("[%s] picture of frame %llu (%dx%d): %s\n", name, (unsigned long long)last, width, height, png.c_str());
  glue_shutdown();
  return code;
}

// Game 2 as step code: the start routine `entry`, the per-instruction retire
// hook with the observers it feeds, and the descriptor's `vint` and `hint`
// over the shared interrupt runner (games/common/step_adapter.h). Everything
// runs on the game fiber.
//
// Sections: state and switches; observers; retire; interrupts; entry.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "games/common/step_adapter.h"
#include "games/features/achievement_session.h"
#include "games/features/language_options.h"
#include "games/features/progress_runtime.h"
#include "games/kd2/kd2_bio_overlay.h"
#include "games/kd2/kd2_glyph_text.h"
#include "games/kd2/kd2_internal.h"
#include "games/kd2/kd2_menu_labels.h"
#include "games/kd2/kd2_video.h"
#include "runtime/cpu/glue_mainloop.h"
#include "runtime/generated/step_modules.h"
#include "runtime/machine/machine.h"

namespace kd2 {

StepCpu main_cpu;

namespace {

// ---- State and switches -----------------------------------------------------

enum : uint32_t {
  GAME_NUMBER = 2,
  CONSOLE_DOMESTIC_NTSC = 0x00,  // version register of a domestic (Japanese) NTSC console
  PAD_READ = 0x0004E0,
  PAD1_DATA = 0xA10003,
  PAD2_DATA = 0xA10005,
  PAD_TRACE_LINES = 32,
  PAD_ID_SILENT = 13,
  LZ_ROUTINE = 0x000FDE,
  LZ_ROUTINE_2 = 0x001080,
  GLYPH = 0x05B174,
  GLYPH_2 = 0x05B278,
  GLYPH_DUMP_WORDS = 200,
  GLYPH_NO_BLOCK = 0xFFFFFFFF,
  BIO_1 = 0x05D3D4,
  BIO_2 = 0x05D57A,
  BIO_3 = 0x05D674,
  BIO_4 = 0x05D722,
  OBSERVED_END = 0x060000,      // every exact-PC observer lies below
};

// PCs of the game's video state changes, fed to the video producer.
constexpr uint32_t kVideoPcs[] = {0x003B64, 0x003B66, 0x003BB0, 0x003BB4, 0x003C70, 0x003C78,
                                  0x00425C, 0x004422, 0x007308, 0x00734E, 0x00C158, 0x00C298,
                                  0x00F728, 0x00F794, 0x0146C0, 0x015220};
static_assert(std::is_sorted(std::begin(kVideoPcs), std::end(kVideoPcs)), "searched by halves");
// Every other PC with an observer of its own (one test each).
constexpr uint32_t kExactPcs[] = {PAD_READ, LZ_ROUTINE, LZ_ROUTINE_2, GLYPH, GLYPH_2, BIO_1, BIO_2, BIO_3, BIO_4};

// One byte per 256-byte page below OBSERVED_END, non-zero where an exact-PC
// observer watches a PC, so that the usual instruction pays one table byte
// for all of them.
constexpr std::array<uint8_t, (OBSERVED_END >> 8)> observed_pages = [] {
  std::array<uint8_t, (OBSERVED_END >> 8)> t{};
  for (uint32_t pc : kVideoPcs) t[pc >> 8] = 1;
  for (uint32_t pc : kExactPcs) t[pc >> 8] = 1;
  return t;
}();

int cached_lookup = 1;
int pad_trace_remaining;
// 1 when the ROM module passed m68k_step_module_valid at entry: it then has no
// row outside its span, and a PC there need not be searched for in it.
int rom_module_valid;
// The language the run shows (labels, host text): the image's.
int run_english;

// Switches read on first use: -1 not read yet.
int host_text_off = -1;
int glyph_switch = -1;
int glyph_2_switch = -1;

uint32_t glyph_last_block = GLYPH_NO_BLOCK;

// The glyph and host-text switches count only from a leading "1".
int begins_with_1(const char* name) {
  const char* v = getenv(name);
  return v && v[0] == '1';
}

uint32_t ram_word(uint32_t address) {
  return (uint32_t(g_ram[address & 0xFFFF]) << 8) | g_ram[(address + 1) & 0xFFFF];
}

// ---- Observers ----------------------------------------------------------------

// The pad-read routine entered for pad 1 or 2: the read's id from D2 and D0.
// Every id but 13 (the routine's ordinary read) is reported, 32 lines a run.
void pad_trace(void) {
  const uint32_t a0 = g_cpu.a[0];
  if (pad_trace_remaining <= 0 || (a0 != PAD1_DATA && a0 != PAD2_DATA)) return;
  const uint32_t d0 = g_cpu.d[0];
  const uint32_t id = ((g_cpu.d[2] & 0xFF) + ((d0 & 0x0C) ? 1 : 0)) * 2 + ((d0 & 0x03) ? 1 : 0);
  if (id == PAD_ID_SILENT) return;
  const uint32_t port = (a0 - PAD1_DATA) / 2;
  const GenesisBus& bus_io = g_machine.bus_io;
  fprintf(stderr,
          "[pad-burst] invalid id=%u port=%u low=%02X count=%u buttons=%04X pad6=%u audio_cycles=%u master=%u\n", id,
          port, d0 & 0xFF, (unsigned)bus_io.th_count[port], (unsigned)bus_io.pad_buttons[port],
          (unsigned)bus_io.pad_type[port], g_audio_cycle_counter, g_machine.master_count);
  --pad_trace_remaining;
}

// The glyph routines: the glyph word A1 points to, the width at 12(A6); at
// $05B174 also the work-RAM words from A1, once per 32-byte block reached.
void glyph_trace(uint32_t pc) {
  int& on = pc == GLYPH ? glyph_switch : glyph_2_switch;
  if (on < 0) on = begins_with_1("VASK_TRACE_GLYPH");
  if (!on) return;
  const uint32_t width = ram_word(g_cpu.a[6] + 12) >> 2;
  const uint32_t a1 = g_cpu.a[1] & 0xFFFFFF;
  const bool from_ram = (g_cpu.a[1] & 0xC00000) != 0;
  const uint32_t word = from_ram ? ram_word(a1) : (uint32_t(g_rom[a1]) << 8) | g_rom[a1 + 1];
  fprintf(stderr, "[%s] a1=%06X word=%04X width=%u a0=%08X\n", pc == GLYPH ? "glyph" : "glyph2", a1, word, width,
          g_cpu.a[0]);
  if (pc != GLYPH || !from_ram || a1 <= 0xFEFFFF) return;
  const uint32_t block = (a1 >> 5) & 0x7FF;
  if (block == glyph_last_block) return;
  glyph_last_block = block;
  const uint32_t offset = a1 & 0xFFFF;
  uint32_t words = (GLUE_RAM_SIZE - offset) / 2;  // never past the end of work RAM
  if (words > GLYPH_DUMP_WORDS) words = GLYPH_DUMP_WORDS;
  char line[48 + 5 * GLYPH_DUMP_WORDS];
  int n = snprintf(line, sizeof line, "[glyph-ram] a1=%06X words:", a1);
  for (uint32_t i = 0; i < words; ++i)
    n += snprintf(line + n, sizeof line - size_t(n), " %02X%02X", g_ram[offset + 2 * i], g_ram[offset + 2 * i + 1]);
  fprintf(stderr, "%s\n", line);
}

// The English text layers drawn by the host, unless switched off.
bool host_text_fed(void) {
  if (!run_english) return false;
  if (host_text_off < 0) host_text_off = begins_with_1("VASK_KD2_NO_HOST_TEXT");
  return !host_text_off;
}

// The decompression routines: (A6) the target, 4(A6) the source, whose first
// word is the byte count. The switch is read at every call.
void lz_trace(uint32_t pc) {
  if (!getenv("VASK_LZ_TRACE")) return;
  const uint32_t source = glue_peek32(g_cpu.a[6] + 4) & 0xFFFFFF;
  const uint32_t target = glue_peek32(g_cpu.a[6]) & 0xFFFFFF;
  fprintf(stderr, "[LZ] routine=$%04X source=$%06X target=$%06X bytes=%u\n", pc, source, target,
          (unsigned)glue_peek16(source));
}

// The exact-PC observers, in their order: pad trace, video, glyph traces,
// host text, decompression trace.
void observe_pc(uint32_t pc) {
  switch (pc) {
    case PAD_READ: pad_trace(); break;
    case GLYPH_2: glyph_trace(pc); break;
    case GLYPH:
      glyph_trace(pc);
      if (host_text_fed()) kd2_glyph_text_observe(pc);
      break;
    case BIO_1:
    case BIO_2:
    case BIO_3:
    case BIO_4:
      if (host_text_fed()) kd2_bio_overlay_observe(pc);
      break;
    case LZ_ROUTINE:
    case LZ_ROUTINE_2: lz_trace(pc); break;
    default:
      if (std::binary_search(std::begin(kVideoPcs), std::end(kVideoPcs), pc)) kd2_video_observe(pc);
      break;
  }
}

// ---- Retire -------------------------------------------------------------------

// ROM code, then the routine in work RAM, then the RTS the game keeps there.
int run_instruction(StepCpu* cpu) {
  int result = STEP_NOT_HANDLED;
  if (!rom_module_valid || cpu->pc - kd2step_module.code_base < kd2step_module.code_size || cpu->jump)
    result = vask_step_lookup_execute(cpu, &kd2step_module, !cached_lookup);
  if (result == STEP_NOT_HANDLED) result = vask_step_lookup_execute(cpu, &kd2overlay_module, !cached_lookup);
  if (result == STEP_NOT_HANDLED && cpu->pc == RAM_RTS) result = m68k_step_execute(cpu, &vask_kd2_ram_return);
  return result;
}

}  // namespace

int retire(void* user, uint32_t* cycles) {
  StepCpu* cpu = static_cast<StepCpu*>(user);
  const uint32_t pc = g_cpu.pc & 0xFFFFFF;
  const bool achievement = vask_achievement_tracking && vask::achievement_page(pc);
  if (achievement) vask_achievement_session_observe(pc);
  const bool progress = vask_progress_runtime_before(pc, g_ram, GLUE_RAM_SIZE, g_cpu.d, g_cpu.a);
  const bool observed = pc < OBSERVED_END && observed_pages[pc >> 8];
  if (observed) [[unlikely]]
    observe_pc(pc);
  const bool quiet = !achievement && !observed && !progress;
  // An observer may have written g_cpu (a progress replay sets D2-D4).
  if (!quiet) g_cpu_changed = 1;
  return glue_retire_step(cpu, &main_cpu, cycles, [quiet] { return quiet; }, run_instruction);
}

// ---- Interrupts ---------------------------------------------------------------

void vint(void) { glue_retire_interrupt(VINT_HANDLER, 6, retire, &main_cpu); }
void hint(void) { glue_retire_interrupt(HINT_HANDLER, 4, retire, &main_cpu); }

// ---- Entry --------------------------------------------------------------------

void entry(void) {
  vask_achievement_session_reset();
  kd2_video_reset();
  const char* pad_trace_value = getenv("VASK_PAD_TRACE");
  pad_trace_remaining = pad_trace_value && strcmp(pad_trace_value, "1") == 0 ? int(PAD_TRACE_LINES) : 0;
  cached_lookup = vask_step_lookup_binary_from_env() ? 0 : 1;
  glue_retire_start();
  // ROM rows are compared with the image once, at their first run: after the patch below.
  vask_step_cache_clear();
  vask_step_cache_fixed_code(glue_step_fixed_code);

  // A failed patch leaves the image as it was; the run's language is the image's.
  run_english = vask::patch_language(ROM_SIZE, &kd2_language_image, vask_language_english());
  kd2_menu_labels_set_english(run_english);
  // Saved progress identifies the image as patched.
  vask_progress_runtime_start(GAME_NUMBER, g_rom, ROM_SIZE);
  vask_language_started();
  fprintf(stderr, "[language] %s (translation remains partial)\n", run_english ? "English" : "Japanese original");

  g_machine.bus_io.version = CONSOLE_DOMESTIC_NTSC;
  rom_module_valid = m68k_step_module_valid(&kd2step_module);
  m68k_step_init(&main_cpu, &bus, nullptr);
  m68k_step_code_span(&main_cpu, glue_step_code_span);
  genesis_native_mainloop_with(START_PC, [](uint32_t* cycles) { return retire(&main_cpu, cycles); });
}

}  // namespace kd2

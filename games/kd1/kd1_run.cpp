// Game 1 as step code: the start routine `entry`, the per-instruction retire
// hook with the observers it feeds, and the descriptor's `vint` and `hint`
// over the shared interrupt runner (games/common/step_adapter.h). Everything
// runs on the game fiber.
//
// Sections: state and tables; observers; retire; interrupts; entry.
#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>

#include "games/common/step_adapter.h"
#include "games/features/achievement_session.h"
#include "games/features/language_options.h"
#include "games/features/progress_runtime.h"
#include "games/kd1/kd1_internal.h"
#include "games/kd1/kd1_title_menu_stub.h"
#include "games/kd1/kd1_video.h"
#include "runtime/generated/step_modules.h"
#include "runtime/machine/machine.h"

namespace kd1 {

StepCpu main_cpu;

namespace {

// ---- State and tables ---------------------------------------------------------

enum : uint32_t {
  CONSOLE_DOMESTIC_NTSC = 0x00,  // version register of a domestic (Japanese) NTSC console
  OBSERVED_END = 0x01E100,       // every exact-PC observer lies below
};

// PCs of the game's title, scene and effect code, fed to the video producer.
constexpr uint32_t kVideoPcs[] = {
    0x001950, 0x001B38, 0x001B42, 0x001C04, 0x001C40, 0x001C44, 0x005650, 0x005D62, 0x005FF6, 0x0062FC,
    0x012FE6, 0x013286, 0x0132D8, 0x013630, 0x014070, 0x01429C, 0x01429E, 0x0144F6, 0x015D2C, 0x015E52,
    0x019980, 0x01B040, 0x01BC04, 0x01C5A4, 0x01C7D0, 0x01C9CE, 0x01CAF6, 0x01CB0C, 0x01D7B6, 0x01E024,
};
static_assert(std::is_sorted(std::begin(kVideoPcs), std::end(kVideoPcs)), "searched by halves");
static_assert(kVideoPcs[std::size(kVideoPcs) - 1] < OBSERVED_END && uint32_t(LZ_ROUTINE) < OBSERVED_END);

// One byte per 256-byte page below OBSERVED_END, non-zero where an exact-PC
// observer watches a PC, so that the usual instruction pays one table byte
// for all of them.
constexpr std::array<uint8_t, (OBSERVED_END >> 8)> observed_pages = [] {
  std::array<uint8_t, (OBSERVED_END >> 8)> t{};
  for (uint32_t pc : kVideoPcs) t[pc >> 8] = 1;
  t[LZ_ROUTINE >> 8] = 1;
  return t;
}();

int cached_lookup = 1;

// ---- Observers ----------------------------------------------------------------

// The decompression routine, called with the target at 4(A7) and the source
// at 8(A7): the source block begins with its byte count (word) and method
// (byte). The switch is read at every call.
void lz_trace(void) {
  if (!vask::flag_set("VASK_LZ_TRACE")) return;
  const uint32_t a7 = g_cpu.a[7];
  const uint32_t source = glue_peek32(a7 + 8) & 0xFFFFFF;
  const uint32_t target = glue_peek32(a7 + 4) & 0xFFFFFF;
  fprintf(stderr, "[KD1-LZ] source=$%06X target=$%06X bytes=%u method=%u\n", source, target,
          unsigned(glue_peek16(source)), unsigned(glue_peek8(source + 2)));
}

void observe_pc(uint32_t pc) {
  if (pc == LZ_ROUTINE)
    lz_trace();
  else if (std::binary_search(std::begin(kVideoPcs), std::end(kVideoPcs), pc))
    kd1_video_observe(pc);
}

// ---- Retire -------------------------------------------------------------------

// The reference image's rows, then the Japanese image's where its code differs.
int run_instruction(StepCpu* cpu) {
  const int result = vask::lookup(cpu, &kd1step_module, cached_lookup);
  return result == STEP_NOT_HANDLED ? vask::lookup(cpu, &kd1jp_module, cached_lookup) : result;
}

}  // namespace

int retire(void* user, uint32_t* cycles) {
  StepCpu* cpu = static_cast<StepCpu*>(user);
  uint32_t pc = g_cpu.pc & 0xFFFFFF;
  if (vask_achievement_tracking && vask::achievement_page(pc)) {
    vask_achievement_session_observe(pc);
    pc = g_cpu.pc & 0xFFFFFF;
  }
  vask_progress_runtime_before(pc, g_ram, GLUE_RAM_SIZE, g_cpu.d, g_cpu.a);
  pc = g_cpu.pc & 0xFFFFFF;
  if (pc < OBSERVED_END && observed_pages[pc >> 8]) [[unlikely]]
    observe_pc(pc);
  return vask::retire_step(cpu, &main_cpu, cycles, run_instruction);
}

// ---- Interrupts ---------------------------------------------------------------

void vint(void) { vask::interrupt(VINT_HANDLER, 6, retire, &main_cpu); }
void hint(void) { vask::interrupt(HINT_HANDLER, 4, retire, &main_cpu); }

// ---- Entry --------------------------------------------------------------------

void entry(void) {
  vask_achievement_session_reset();
  kd1_video_reset();
  kd1_title_menu_smoke_init();
  cached_lookup = vask_step_lookup_binary_from_env() ? 0 : 1;
  vask_step_cache_clear();

  // A failed patch leaves the image as it was; the run's language is the image's.
  const int english = vask::patch_language(ROM_SIZE, &kd1_language_image, vask_language_english());
  kd1_video_set_english(english);
  // Saved progress identifies the image as patched, by the accepted identities.
  vask_progress_runtime_kd1_identities(kd1_language_sha256, kd1_language_sha256_count);
  vask_progress_runtime_start(GAME_NUMBER, g_rom, ROM_SIZE);
  vask_language_started();
  fprintf(stderr, "[language] %s (translation remains partial)\n", english ? "English" : "Japanese original");

  g_machine.bus_io.version = CONSOLE_DOMESTIC_NTSC;
  m68k_step_init(&main_cpu, &bus, nullptr);
  m68k_step_code_span(&main_cpu, glue_step_code_span);
  genesis_native_mainloop(START_PC, retire, &main_cpu);
}

}  // namespace kd1

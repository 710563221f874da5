// Game 1 as step code: the start routine `entry`, the per-instruction retire
// hook with the observers it feeds (level navigation, saved progress, the
// host title-menu item, the video producer), the navigation state report, and
// the descriptor's `vint` and `hint` over the shared interrupt runner
// (games/common/step_adapter.h). Everything runs on the game fiber, except
// the state report, which the input filter also calls on the frame loop.
//
// Sections: state and tables; observers; state report; retire; interrupts;
// entry.
#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>

#include "games/common/step_adapter.h"
#include "games/features/achievement_session.h"
#include "games/features/language_options.h"
#include "games/features/progress_runtime.h"
#include "games/kd1/kd1_internal.h"
#include "games/kd1/kd1_password_nav.h"
#include "games/kd1/kd1_title_menu.h"
#include "games/kd1/kd1_video.h"
#include "platform/process.h"
#include "runtime/cpu/glue_mainloop.h"
#include "runtime/generated/step_modules.h"
#include "runtime/machine/machine.h"

namespace kd1 {

StepCpu main_cpu;
PasswordNav password_nav;
TitleMenu title_menu;
uint32_t native_title_entered;
uint32_t native_title_mature;

namespace {

// ---- State and tables ---------------------------------------------------------

enum : uint32_t {
  CONSOLE_DOMESTIC_NTSC = 0x00,  // version register of a domestic (Japanese) NTSC console
  OBSERVED_END = 0x01E100,       // every exact-PC observer lies below
};

// What a watched PC feeds, by bit.
enum : uint8_t {
  FEED_NAV = 0x01,     // level navigation, while it owns the input
  FEED_CLEAR = 0x02,   // the game's title menu is left: both title flags := 0
  FEED_ENTER = 0x04,   // the title menu is entered
  FEED_MATURE = 0x08,  // the cursor routine runs: settled once entered
  FEED_MENU = 0x10,    // the host title-menu item
  FEED_VIDEO = 0x20,   // the video producer
  FEED_LZ = 0x40,      // the decompression trace
};

struct WatchedPc {
  uint32_t pc;
  uint8_t feeds;
};

constexpr uint8_t LEAVE = FEED_NAV | FEED_CLEAR | FEED_MENU;
constexpr uint8_t CURSOR = FEED_NAV | FEED_MENU;

// The game's title, password, scene and effect code, by PC.
constexpr WatchedPc kWatched[] = {
    {0x001950, LEAVE | FEED_VIDEO}, {0x001A14, LEAVE},           {0x001B38, FEED_VIDEO},
    {0x001B42, FEED_VIDEO},         {0x001C04, FEED_VIDEO},      {0x001C40, FEED_VIDEO},
    {0x001C44, FEED_VIDEO},         {0x005650, FEED_VIDEO},      {0x005D62, FEED_VIDEO},
    {0x005FF6, FEED_VIDEO},         {0x0062FC, FEED_VIDEO},      {LZ_ROUTINE, FEED_LZ},
    {0x012FE6, FEED_VIDEO},         {0x013286, FEED_VIDEO},      {0x0132D8, FEED_VIDEO},
    {0x013630, FEED_VIDEO},         {0x014070, FEED_VIDEO},      {0x01429C, FEED_VIDEO},
    {0x01429E, FEED_VIDEO},         {0x0144F6, FEED_VIDEO},      {0x015D2C, FEED_VIDEO},
    {0x015E52, FEED_VIDEO},         {0x019980, FEED_VIDEO},      {0x01B040, FEED_VIDEO},
    {0x01BC04, FEED_VIDEO},         {0x01C5A4, LEAVE | FEED_VIDEO}, {0x01C7D0, FEED_VIDEO},
    {0x01C9CE, LEAVE | FEED_VIDEO}, {0x01CAF6, LEAVE | FEED_VIDEO}, {0x01CB0C, LEAVE | FEED_VIDEO},
    {0x01CB30, CURSOR | FEED_ENTER}, {0x01CB34, CURSOR},         {0x01CB46, CURSOR | FEED_MATURE},
    {0x01CB4A, CURSOR | FEED_MATURE}, {0x01CB4E, CURSOR | FEED_MATURE}, {0x01CB54, CURSOR | FEED_MATURE},
    {0x01CBC4, LEAVE},              {0x01CBEA, LEAVE},           {0x01CC16, LEAVE},
    {0x01CC5C, LEAVE},              {0x01CC7C, LEAVE},           {0x01CC80, FEED_NAV},
    {0x01CC92, LEAVE},              {0x01CC96, FEED_NAV},        {0x01D7B6, LEAVE | FEED_VIDEO},
    {0x01E024, LEAVE | FEED_VIDEO},
};
constexpr bool sorted_by_pc(void) {
  for (size_t i = 1; i < std::size(kWatched); ++i)
    if (kWatched[i - 1].pc >= kWatched[i].pc) return false;
  return true;
}
static_assert(sorted_by_pc(), "searched by halves");
static_assert(kWatched[std::size(kWatched) - 1].pc < OBSERVED_END);

// One byte per 256-byte page below OBSERVED_END, non-zero where a PC is
// watched, so that the usual instruction pays one table byte for all of them.
constexpr std::array<uint8_t, (OBSERVED_END >> 8)> observed_pages = [] {
  std::array<uint8_t, (OBSERVED_END >> 8)> t{};
  for (const WatchedPc& w : kWatched) t[w.pc >> 8] = 1;
  return t;
}();

// Guest work RAM (offsets from $FF0000), as the game keeps it.
enum : uint32_t {
  RAM_CONFIRM_A = 0x0028,  // 1: the button the title menu confirms with
  RAM_CONFIRM_B = 0x0029,
  RAM_CONFIRM_C = 0x002A,
  RAM_TITLE_CURSOR = 0x00FE,  // word, 0..3 on the title menu
};

int cached_lookup = 1;
uint32_t navigation_seen;  // the last navigation state reported

// ---- Observers ----------------------------------------------------------------

// The decompression routine, called with the target at 4(A7) and the source
// at 8(A7): the source block begins with its byte count (word) and method
// (byte). The switch is read at every call.
void lz_trace(void) {
  if (!platform_env_flag("VASK_LZ_TRACE")) return;
  const uint32_t a7 = g_cpu.a[7];
  const uint32_t source = glue_peek32(a7 + 8) & 0xFFFFFF;
  const uint32_t target = glue_peek32(a7 + 4) & 0xFFFFFF;
  fprintf(stderr, "[KD1-LZ] source=$%06X target=$%06X bytes=%u method=%u\n", source, target,
          unsigned(glue_peek16(source)), unsigned(glue_peek8(source + 2)));
}

uint8_t feeds_of(uint32_t pc) {
  if (pc >= OBSERVED_END || !observed_pages[pc >> 8]) [[likely]]
    return 0;
  const WatchedPc* w = std::lower_bound(std::begin(kWatched), std::end(kWatched), pc,
                                        [](const WatchedPc& a, uint32_t b) { return a.pc < b; });
  return w != std::end(kWatched) && w->pc == pc ? w->feeds : 0;
}

// The confirm button the title menu accepts: 1 A, 2 B, 4 C, 0 none.
uint32_t confirm_mode(void) {
  if (g_ram[RAM_CONFIRM_A] == 1) return 1;
  if (g_ram[RAM_CONFIRM_B] == 1) return 2;
  return g_ram[RAM_CONFIRM_C] == 1 ? 4 : 0;
}

void observe_title(uint32_t pc, uint8_t feeds) {
  if (feeds & FEED_CLEAR) native_title_entered = native_title_mature = 0;
  if (feeds & FEED_ENTER) native_title_entered = 1;
  if ((feeds & FEED_MATURE) && native_title_entered) native_title_mature = 1;
  if (feeds & FEED_MENU) {
    kd1_title_menu_before(&title_menu, pc, title_cursor());
    push_title_menu();
  }
  if (feeds & FEED_VIDEO) kd1_video_observe(pc);
  if (feeds & FEED_LZ) lz_trace();
}

// ---- State report -------------------------------------------------------------

}  // namespace

uint32_t title_cursor(void) { return (uint32_t)g_ram[RAM_TITLE_CURSOR] << 8 | g_ram[RAM_TITLE_CURSOR + 1]; }

void push_title_menu(void) {
  int32_t selection = -1;
  if (!kd1_title_menu_selection(&title_menu, &selection)) selection = -1;
  kd1_video_set_title_menu_selection(selection);
  kd1_video_set_title_menu_modal((int)title_menu.modal);
}

void report_navigation(void) {
  const uint32_t s = kd1_password_nav_status(&password_nav);
  if (s == navigation_seen) return;
  navigation_seen = s;
  if (s == KD1_NAV_NONE) return;
  vask_progress_runtime_navigation_status(kd1_password_nav_status_text(&password_nav),
                                          s >= KD1_NAV_CANCELLED && s <= KD1_NAV_REFUSED ? 1 : 0);
  fprintf(stderr, "[level-nav] state=%u native=%u owns=%d\n", s, password_nav.native,
          kd1_password_nav_owns(&password_nav));
}

namespace {

// ---- Retire -------------------------------------------------------------------

// The reference image's rows, then the Japanese image's where its code differs.
int run_instruction(StepCpu* cpu) {
  const int result = vask_step_lookup_execute(cpu, &kd1step_module, !cached_lookup);
  return result == STEP_NOT_HANDLED ? vask_step_lookup_execute(cpu, &kd1jp_module, !cached_lookup) : result;
}

}  // namespace

int retire(void* user, uint32_t* cycles) {
  StepCpu* cpu = static_cast<StepCpu*>(user);
  const uint32_t first_pc = g_cpu.pc & 0xFFFFFF;
  uint32_t pc = first_pc;
  const bool achievement = vask_achievement_tracking && vask::achievement_page(pc);
  if (achievement) {
    vask_achievement_session_observe(pc);
    pc = g_cpu.pc & 0xFFFFFF;
  }
  const uint8_t first_feeds = feeds_of(pc);
  if ((first_feeds & FEED_NAV) && kd1_password_nav_owns(&password_nav)) [[unlikely]] {
    kd1_password_nav_before(&password_nav, pc, title_cursor(), confirm_mode());
    report_navigation();
  }
  const bool progress = vask_progress_runtime_before(pc, g_ram, GLUE_RAM_SIZE, g_cpu.d, g_cpu.a);
  pc = g_cpu.pc & 0xFFFFFF;
  const uint8_t feeds = feeds_of(pc);
  if (feeds) [[unlikely]]
    observe_title(pc, feeds);
  const bool quiet = !achievement && !first_feeds && !feeds && !progress && pc == first_pc;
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
  kd1_video_reset();
  kd1_title_menu_smoke_init();
  kd1_password_nav_reset(&password_nav);
  navigation_seen = native_title_mature = native_title_entered = 0;
  kd1_title_menu_reset(&title_menu);
  kd1_title_menu_enable(&title_menu, kd1_video_enhanced());
  cached_lookup = vask_step_lookup_binary_from_env() ? 0 : 1;
  glue_retire_start();
  // ROM rows are compared with the image once, at their first run: after the patch below.
  vask_step_cache_clear();
  vask_step_cache_fixed_code(glue_step_fixed_code);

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
  genesis_native_mainloop_with(START_PC, [](uint32_t* cycles) { return retire(&main_cpu, cycles); });
}

}  // namespace kd1

// testcart_fixture: TestcartAOT with a scripted launcher in place of the
// launcher library's window. The launcher prints what it was given and
// answers VASK_FAKE_LAUNCHER_RESULT (default 2, failed to start), with
// VASK_FAKE_LAUNCHER_ROM as the chosen ROM for result 0. At exit the
// stand-ins' call journal is printed as one "[journal]" line, and the
// cartridge's sprite position as "[sprite] x=%u y=%u". Its descriptor has the
// SRAM hooks (testcart_spec.cpp).
#include <cstdio>
#include <cstdlib>

#include "launcher/core/ferrox_launcher.h"
#include "runtime/cpu/glue.h"
#include "runtime/state/stub_journal.h"
#include "tests/cart/e2e_cart.h"

FerroxLauncherCResult ferrox_launcher_run_window(const char* title, FerroxLauncherCSettings* settings,
                                                 const FerroxLauncherCIntegration* integration, const char*,
                                                 const char* default_rom_path, char* out_rom_path, size_t out_size) {
  fprintf(stderr, "[fake-launcher] title=%s default=%s out_size=%zu settings=%s rom_cfg=%s in_game=%d skip=%d\n",
          title ? title : "", default_rom_path ? default_rom_path : "", out_size,
          integration->settings_path ? integration->settings_path : "",
          integration->rom_cfg_path ? integration->rom_cfg_path : "", integration->in_game, settings->skip_launcher);
  const char* result = getenv("VASK_FAKE_LAUNCHER_RESULT");
  const char* rom = getenv("VASK_FAKE_LAUNCHER_ROM");
  if (out_rom_path && out_size) snprintf(out_rom_path, out_size, "%s", rom ? rom : "");
  return FerroxLauncherCResult(result ? atoi(result) : 2);
}

namespace {

struct JournalAtExit {
  ~JournalAtExit() {
    size_t count = 0;
    const char* const* names = stub_journal_names(&count);
    fprintf(stderr, "[journal]");
    for (size_t i = 0; i < count; ++i) fprintf(stderr, " %s", names[i]);
    fprintf(stderr, "\n");
    fprintf(stderr, "[sprite] x=%u y=%u\n", unsigned(glue_peek16(E2E_RAM_SPRITE_X)),
            unsigned(glue_peek16(E2E_RAM_SPRITE_Y)));
  }
} s_journal_at_exit;

}  // namespace

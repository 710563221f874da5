// Out-of-line reports of the generated whole-function code's call sites.
#include <cstdio>
#include <cstdlib>

#include "runtime/generated/func_gen.h"

namespace {

// The line of a mismatch, strict (exit code 3) or repaired (once per site).
void mismatch(const char* form, uint32_t site, const char* target, uint32_t pre, uint32_t slot, uint8_t* reported) {
  const uint32_t post = g_cpu.a[7];
  if (getenv("GENESIS_STRICT_JSR_STACK")) {
    fprintf(stderr, "%sJSR stack mismatch at $%06X%s: pre=$%08X slot=$%08X post=$%08X\n", form, site, target, pre,
            slot, post);
    fflush(stderr);
    exit(3);
  }
  // The repair hides whatever corrupted the stack: say so the first time.
  if (!*reported) {
    *reported = 1;
    fprintf(stderr,
            "%sJSR stack mismatch at $%06X%s: pre=$%08X slot=$%08X post=$%08X \xE2\x80\x94 repaired (A7 += 4), "
            "reported once\n",
            form, site, target, pre, slot, post);
  }
  g_cpu.a[7] = post + 4;
}

}  // namespace

void vfg_jsr_mismatch(uint32_t site, uint32_t target, uint32_t pre, uint32_t slot, uint8_t* reported) {
  char to[16];
  snprintf(to, sizeof to, " -> $%06X", target & 0xFFFFFFu);
  mismatch("", site & 0xFFFFFFu, to, pre, slot, reported);
}

void vfg_computed_jsr_mismatch(uint32_t site, uint32_t pre, uint32_t slot, uint8_t* reported) {
  mismatch("computed ", site & 0xFFFFFFu, "", pre, slot, reported);
}

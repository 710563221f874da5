// Stand-in until the evidence module lands: remembers the fresh-files
// request and describes the build from the compiler's stamp.
#include "runtime/state/runtime_evidence_stub.h"

#include <cstdio>

namespace {
bool s_fresh_requested;
}  // namespace

void runtime_evidence_request_fresh(void) { s_fresh_requested = true; }

const char* genesis_build_info_string(void) {
  static char text[256];
  if (!text[0]) {
#ifdef NDEBUG
    const char* kind = "release";
#else
    const char* kind = "debug";
#endif
    snprintf(text, sizeof text, "game dev git unknown; engine git unknown; compiled %s %s; %s", __DATE__, __TIME__,
             kind);
  }
  return text;
}

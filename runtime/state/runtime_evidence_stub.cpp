// Stand-in until the evidence module lands: remembers the request only.
#include "runtime/state/runtime_evidence_stub.h"

namespace {
bool s_fresh_requested;
}  // namespace

void runtime_evidence_request_fresh(void) { s_fresh_requested = true; }

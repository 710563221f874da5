// Minimal persistence services until the evidence and chip-trace modules land
// (they replace this file under the same names). Evidence is kept in memory
// only: nothing is written to disk here.
#include "runtime/state/state_services.h"

#include <vector>

uint32_t g_snd_frame;
int32_t g_snd_line;
uint32_t g_snd_pcz;

static int s_evidence_ready;
static std::vector<uint32_t> s_evidence[RUNTIME_EVIDENCE_KINDS];

void runtime_evidence_init(const char*, const char*, const uint8_t*, size_t) { s_evidence_ready = 1; }

int runtime_evidence_has(int kind, uint32_t address) {
  if (kind < 0 || kind >= RUNTIME_EVIDENCE_KINDS) return 0;
  address &= 0xFFFFFFu;
  for (uint32_t a : s_evidence[kind])
    if (a == address) return 1;
  return 0;
}

int runtime_evidence_add(int kind, uint32_t address, uint64_t, const char*) {
  if (kind < 0 || kind >= RUNTIME_EVIDENCE_KINDS || runtime_evidence_has(kind, address)) return 0;
  s_evidence[kind].push_back(address & 0xFFFFFFu);
  return 1;
}

void runtime_evidence_sync(int) {}

size_t runtime_evidence_count(int kind) {
  if (kind < 0 || kind >= RUNTIME_EVIDENCE_KINDS) return 0;
  return s_evidence[kind].size();
}

void runtime_evidence_tick(void) {}

void runtime_evidence_flush(void) { (void)s_evidence_ready; }

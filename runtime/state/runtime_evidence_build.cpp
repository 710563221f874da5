// The build's identity: the fingerprint of the program file and the build
// description. The version and source revisions come from the build
// (runtime_evidence_revision.h, made by cmake/build_revision.cmake).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/process.h"
#include "runtime/state/runtime_evidence.h"
#include "runtime/state/runtime_evidence_internal.h"
#include "runtime_evidence_revision.h"

namespace {

constexpr size_t kBlock = 64 * 1024;
constexpr size_t kPathMax = 1024;  // a path of 1,023 characters or more is not used

// FNV-1a 32 of the program file in 64 KiB blocks; false when it cannot be read.
bool hash_program_file(uint32_t* out) {
  char path[kPathMax];
  if (!platform_program_path(path, sizeof path) || !path[0] || strlen(path) >= kPathMax - 1) return false;
  FILE* in = fopen(path, "rb");
  if (!in) return false;
  uint8_t* block = static_cast<uint8_t*>(malloc(kBlock));
  bool ok = block != nullptr;
  uint32_t hash = EVIDENCE_FNV32_BASIS;
  for (size_t n; ok && (n = fread(block, 1, kBlock, in)) > 0;) hash = evidence_fnv1a32(block, n, hash);
  ok = ok && !ferror(in);
  free(block);
  fclose(in);
  *out = hash;
  return ok;
}

}  // namespace

const char* genesis_build_info_string(void) {
  static char s_text[256];
  if (!s_text[0])
    snprintf(s_text, sizeof s_text, "game %s git %s; engine git %s; compiled %s %s; %s", VASK_BUILD_VERSION,
             VASK_GAME_REVISION, VASK_ENGINE_REVISION, __DATE__, __TIME__, VASK_BUILD_TYPE);
  return s_text;
}

uint32_t genesis_build_exe_fingerprint(void) {
  static uint32_t s_fingerprint;  // 0 until made
  if (s_fingerprint) return s_fingerprint;
  uint32_t hash;
  if (!hash_program_file(&hash)) {
    fprintf(stderr, "[evidence] cannot read the executable for its build fingerprint; using the compile stamp\n");
    const char* info = genesis_build_info_string();
    hash = evidence_fnv1a32(info, strlen(info), EVIDENCE_FNV32_BASIS);
  }
  s_fingerprint = hash ? hash : 1;
  return s_fingerprint;
}

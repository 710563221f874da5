// evidence_probe: drives the evidence module from its command line, one
// command after another, so that tests can run it as a child process in a
// temporary GENESIS_USER_DIR and look at the files it leaves.
//
//   fresh                     runtime_evidence_request_fresh
//   deferred                  (before init) a stand-in writer whose job runs
//                             only on "run", or when it is waited for
//   init ID TITLE ROM         runtime_evidence_init; ROM is the image's bytes
//   add FILE ADDR FRAME NOTE  ADDR in hex, NOTE "-" for none; prints "added"
//                             or "not added"
//   has FILE ADDR             prints "has 1" or "has 0"
//   count FILE                prints "count N"
//   many FILE N               adds N addresses, then prints "found N" with
//                             how many of them runtime_evidence_has finds
//   sync FILE | tick N | flush
//   run                       runs the stand-in writer's pending job
//   skew SECONDS              moves the rewrite schedule's clock
//   disk FILE                 prints "disk N frames F": entry lines and session
//                             frames of the file on disk ("disk -1": none)
//   rmdir NAME                removes the folder NAME of the per-user folder
//
// Exit code 0, or 2 for a command it does not know.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "runtime/host/host_services.h"
#include "runtime/state/runtime_evidence.h"
#include "runtime/state/runtime_evidence_internal.h"

namespace {

const char* const kStems[] = {"dispatch_misses", "floor_coverage", "interior_label_misses", "floor_unsafe"};

// The stand-in writer: holds a started job until the probe or a wait runs it.
struct Deferred {
  void (*job)(void*);
  void* argument;
} s_deferred;

void run_pending(Deferred* d) {
  if (!d->job) return;
  void (*job)(void*) = d->job;
  d->job = nullptr;
  job(d->argument);
  printf("[probe] job ran\n");
}

void* deferred_create(void) { return &s_deferred; }
int deferred_start(void* w, void (*job)(void*), void* argument) {
  Deferred* d = static_cast<Deferred*>(w);
  run_pending(d);  // a start waits for the job before it
  d->job = job;
  d->argument = argument;
  printf("[probe] job started\n");
  return 1;
}
int deferred_busy(void* w) { return static_cast<Deferred*>(w)->job != nullptr; }
void deferred_join(void* w) { run_pending(static_cast<Deferred*>(w)); }

const EvidenceWorkerOps kDeferred = {deferred_create, deferred_start, deferred_busy, deferred_join, deferred_join};

// "disk N frames F": the entry lines and the session's frames of the file on
// disk ("disk -1" without a file).
void print_disk(int file) {
  std::string name = std::string(kStems[file]) + ".toml";
  FILE* in = fopen(exe_relative(name.c_str()), "r");
  if (!in) {
    printf("disk -1\n");
    return;
  }
  char line[2048];
  int n = 0;
  unsigned long long frames = 0;
  while (fgets(line, sizeof line, in)) {
    if (strncmp(line, "  0x", 4) == 0) ++n;
    if (strncmp(line, "# session_frames:", 17) == 0) frames = strtoull(line + 17, nullptr, 10);
  }
  fclose(in);
  printf("disk %d frames %llu\n", n, frames);
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  // Inline writes, so each command's effect is on disk when it prints; the
  // "deferred" command puts a held worker in, and cart_run uses the real one.
  runtime_evidence_set_worker(nullptr);
  for (int i = 1; i < argc; ++i) {
    std::string c = argv[i];
    auto arg = [&](int k) -> const char* { return i + k < argc ? argv[i + k] : ""; };
    auto num = [&](int k) { return strtoull(arg(k), nullptr, 0); };
    if (c == "fresh") {
      runtime_evidence_request_fresh();
    } else if (c == "deferred") {
      runtime_evidence_set_worker(&kDeferred);
    } else if (c == "init") {
      const char* rom = arg(3);
      runtime_evidence_init(arg(1), arg(2), reinterpret_cast<const uint8_t*>(rom), strlen(rom));
      i += 3;
    } else if (c == "add") {
      const char* note = strcmp(arg(4), "-") == 0 ? nullptr : arg(4);
      bool ok = runtime_evidence_add(int(num(1)), uint32_t(strtoul(arg(2), nullptr, 16)), num(3), note);
      printf("%s\n", ok ? "added" : "not added");
      i += 4;
    } else if (c == "has") {
      printf("has %d\n", runtime_evidence_has(int(num(1)), uint32_t(strtoul(arg(2), nullptr, 16))) ? 1 : 0);
      i += 2;
    } else if (c == "count") {
      printf("count %d\n", runtime_evidence_count(int(num(1))));
      i += 1;
    } else if (c == "many") {
      int file = int(num(1));
      uint32_t n = uint32_t(num(2));
      for (uint32_t k = 0; k < n; ++k) runtime_evidence_add(file, 0x10000 + 7 * k, k, nullptr);
      uint32_t found = 0;
      for (uint32_t k = 0; k < n; ++k) found += runtime_evidence_has(file, 0x10000 + 7 * k) ? 1 : 0;
      printf("found %u\n", found);
      i += 2;
    } else if (c == "sync") {
      runtime_evidence_sync(int(num(1)));
      i += 1;
    } else if (c == "tick") {
      for (uint64_t k = num(1); k > 0; --k) runtime_evidence_tick();
      i += 1;
    } else if (c == "flush") {
      runtime_evidence_flush();
    } else if (c == "run") {
      run_pending(&s_deferred);
    } else if (c == "skew") {
      runtime_evidence_clock_skew(int64_t(strtoll(arg(1), nullptr, 10)));
      i += 1;
    } else if (c == "disk") {
      print_disk(int(num(1)) & 3);
      i += 1;
    } else if (c == "rmdir") {
      if (rmdir(exe_relative(arg(1))) != 0) printf("[probe] rmdir %s failed\n", arg(1));
      i += 1;
    } else {
      fprintf(stderr, "evidence_probe: unknown command %s\n", c.c_str());
      return 2;
    }
  }
  return 0;
}

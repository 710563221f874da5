// Minimal runner services until the runner's start-up and crash report
// modules land (they replace this file under the same names). The pacing
// mode lives with pacing (host_pacing.cpp).
#include "runtime/host/host_services.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/process.h"
#include "runtime/cpu/m68k_cpu.h"
#include "runtime/host/host_frame_utils.h"

FILE* g_yield_log_file;
uint32_t g_ws_margin;

static std::string program_folder(void) {
  char folder[1024];
  platform_program_folder(folder, sizeof folder);  // "." when unknown
  return folder;
}

static std::string file_folder(void) {
  const char* user = getenv("GENESIS_USER_DIR");
  return (user && user[0]) ? std::string(user) : program_folder();
}

const char* exe_relative(const char* name) {
  static char buffer[513];
  const std::string folder = file_folder();
  const int n = snprintf(buffer, sizeof buffer, "%s/%s", folder.c_str(), name ? name : "");
  if (n < 0 || size_t(n) >= sizeof buffer) {
    // A cut path names another file: none is better.
    fprintf(stderr, "[host] path too long (%d characters, at most 512): %s/%s\n", n, folder.c_str(),
            name ? name : "");
    buffer[0] = 0;
  }
  return buffer;
}

int resolve_runner_path(const char* path, char* out, size_t cap) {
  if (!path || !path[0] || !out || cap == 0) return 0;
  const int n = path_is_absolute(path)
                    ? snprintf(out, cap, "%s", path)
                    : snprintf(out, cap, "%s/%s", file_folder().c_str(), path);
  return n >= 0 && size_t(n) < cap ? 1 : 0;
}

static void write_report(FILE* out, const char* reason, const M68kCpu* cpu, uint32_t address, int is_write,
                         uint64_t frame) {
  static const char rule[] = "=========================================================================";
  fprintf(out, "\n%s\n", rule);
  fprintf(out, "  CRASH REPORT  frame=%llu  reason: %s\n", (unsigned long long)frame,
          reason ? reason : "(unspecified)");
  fprintf(out, "%s\n", rule);
  fprintf(out, "  Last access: %s $%06X\n", is_write ? "WRITE" : "READ", address & 0xFFFFFFu);
  if (cpu) {
    fprintf(out, "\n  Registers:\n");
    fprintf(out, "    D0=$%08X D1=$%08X D2=$%08X D3=$%08X\n", cpu->d[0], cpu->d[1], cpu->d[2], cpu->d[3]);
    fprintf(out, "    D4=$%08X D5=$%08X D6=$%08X D7=$%08X\n", cpu->d[4], cpu->d[5], cpu->d[6], cpu->d[7]);
    fprintf(out, "    A0=$%08X A1=$%08X A2=$%08X A3=$%08X\n", cpu->a[0], cpu->a[1], cpu->a[2], cpu->a[3]);
    fprintf(out, "    A4=$%08X A5=$%08X A6=$%08X A7=$%08X (SP)\n", cpu->a[4], cpu->a[5], cpu->a[6], cpu->a[7]);
    fprintf(out, "    SR=$%04X\n", cpu->sr);
  }
  fprintf(out, "%s\n", rule);
}

void crash_report_dump_persistent(const char* reason, const M68kCpu* cpu, uint32_t address, int is_write,
                                  uint64_t frame) {
  write_report(stderr, reason, cpu, address, is_write, frame);
  fflush(stderr);
  FILE* log = fopen("last_error.log", "a");
  if (!log) return;
  char when[32];
  time_t now = time(nullptr);
  struct tm* local = localtime(&now);
  if (!local || strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", local) == 0) snprintf(when, sizeof when, "(no time)");
  fprintf(log, "\n\n========== crash @ %s ==========\n", when);
  write_report(log, reason, cpu, address, is_write, frame);
  fclose(log);
}

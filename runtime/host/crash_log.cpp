// The crash log: its path, its dated entries and the start-up refusals
// written to it. Apart from the report so that programs and tests that never
// run guest code can refuse with it.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/files.h"
#include "runtime/host/crash_report.h"
#include "runtime/host/crash_report_internal.h"
#include "runtime/host/host_services.h"

namespace {

char s_log_path[256] = "last_error.log";
int s_log_disabled;

}  // namespace

void crash_report_set_log_path(const char* path) {
  s_log_disabled = path == nullptr;
  if (path) snprintf(s_log_path, sizeof s_log_path, "%s", path);
}

FILE* crash_log_open_entry(const char* kind) {
  if (s_log_disabled) return nullptr;
  char path[1024];
  if (!resolve_runner_path(s_log_path, path, sizeof path)) return nullptr;
  // A regular file only, opened without blocking: a FIFO in its place would
  // hold a refused start forever.
  FILE* log = platform_file_append_stream(path);
  if (!log) return nullptr;
  char when[32];
  const time_t now = time(nullptr);
  struct tm local;
  if (!localtime_r(&now, &local) || strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local) == 0)
    snprintf(when, sizeof when, "(no time)");
  fprintf(log, "\n\n========== %s @ %s ==========\n", kind, when);
  return log;
}

void crash_report_refusal(const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return;
  fputs(text, stderr);
  fflush(stderr);
  FILE* log = crash_log_open_entry("start-up refused");
  if (!log) return;
  const size_t length = strlen(text);
  fputs(text, log);
  if (length == 0 || text[length - 1] != '\n') fputc('\n', log);
  fclose(log);
}


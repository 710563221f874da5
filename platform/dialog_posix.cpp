#include "platform/dialog.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/process.h"

namespace {

// "*.bin;*.md" -> "*.bin *.md"; "*.*" -> "*".
std::string pattern_list(const char* patterns) {
  std::string out;
  const char* p = patterns ? patterns : "";
  while (*p) {
    const char* end = strchr(p, ';');
    std::string one(p, end ? size_t(end - p) : strlen(p));
    if (one == "*.*") one = "*";
    if (!one.empty()) {
      if (!out.empty()) out += ' ';
      out += one;
    }
    if (!end) break;
    p = end + 1;
  }
  return out.empty() ? "*" : out;
}

// 1 ran (chosen in out, or cancelled: out empty); 0 the program is missing.
int run(const std::vector<std::string>& args, char* out, size_t cap) {
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  int code = 0;
  if (!platform_process_run(argv.data(), out, cap, &code)) {
    if (out && cap) out[0] = 0;
    return 0;
  }
  if (code != 0) out[0] = 0;
  return 1;
}

}  // namespace

int platform_open_file_dialog(const char* title, const PlatformFileFilter* filters, int filter_count, char* out,
                              size_t cap) {
  if (!out || cap < 2) return 0;
  out[0] = 0;
  std::vector<std::string> zenity = {"zenity", "--file-selection", std::string("--title=") + (title ? title : "")};
  std::string kdialog_filter;
  for (int i = 0; i < filter_count; ++i) {
    const std::string patterns = pattern_list(filters[i].patterns);
    zenity.push_back(std::string("--file-filter=") + filters[i].name + " | " + patterns);
    if (!kdialog_filter.empty()) kdialog_filter += '\n';
    kdialog_filter += patterns + "|" + filters[i].name;
  }
  std::vector<std::string> kdialog = {"kdialog", "--title", title ? title : "", "--getopenfilename", "."};
  if (!kdialog_filter.empty()) kdialog.push_back(kdialog_filter);
  if (!run(zenity, out, cap) && !run(kdialog, out, cap)) return 0;
  size_t n = strlen(out);
  while (n && (out[n - 1] == '\n' || out[n - 1] == '\r')) out[--n] = 0;
  if (!n) return 0;
  FILE* f = fopen(out, "rb");
  if (!f) {
    out[0] = 0;
    return 0;
  }
  fclose(f);
  return 1;
}

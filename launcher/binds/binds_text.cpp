// Text helpers shared by the binding files.
#include "launcher/binds/binds_text_internal.h"

#include <SDL.h>

#include "platform/files.h"

// Splits at LF and leaves a CR on the line. Empty lines are kept, but a final LF adds none:
// "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> binds_lines(const std::vector<uint8_t>& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != '\n') ++end;
    // The rest of an overlong line is dropped, not carried into a new line, since start moves past
    // the LF.
    size_t length = end - start < BINDS_LINE_MAX ? end - start : BINDS_LINE_MAX;
    lines.emplace_back(reinterpret_cast<const char*>(text.data()) + start, length);
    start = end + 1;
  }
  return lines;
}

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

std::string binds_trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  // For an all-blank text begin has reached end, and the result is empty.
  return text.substr(begin, end - begin);
}

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through unaltered.
std::string binds_lower(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

const char* binds_scancode_name(int32_t code) {
  // Code 0 is SDL's unknown scancode, and the upper bound keeps the cast within SDL's range.
  if (code <= 0 || code >= SDL_NUM_SCANCODES) return nullptr;
  const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
  return name && name[0] ? name : nullptr;
}

int32_t binds_scancode_of(const std::string& name) {
  if (name.empty()) return 0;
  // SDL answers an unrecognised name with its unknown scancode, 0, the same result as for an empty
  // name.
  return int32_t(SDL_GetScancodeFromName(name.c_str()));
}

BindsRead binds_read_file(const char* path, std::vector<uint8_t>* out) {
  out->clear();
  if (platform_file_read_all(path, out)) return BINDS_READ_OK;
  return platform_path_missing(path) ? BINDS_READ_MISSING : BINDS_READ_FAILED;
}

int binds_store_file(const char* path, const std::string& text) {
  return platform_atomic_store_in_place(platform_atomic_file_store(path, text.data(), text.size()), path, "launcher");
}

int binds_store_merged(const char* path, const std::function<void(const std::vector<uint8_t>&)>& reread,
                       const std::function<std::string()>& text) {
  // Taken before the read and held until after the store, so that the merge and the write belong
  // to one locked step.
  const int lock = platform_file_lock(path);
  std::vector<uint8_t> now;
  const BindsRead read = binds_read_file(path, &now);
  int stored = 0;
  // An existing file that cannot be read is not overwritten, and the result stays 0. A missing one
  // is written without calling reread.
  if (read != BINDS_READ_FAILED) {
    if (read == BINDS_READ_OK) reread(now);
    // text runs after reread, so it can include what reread took from the file.
    stored = binds_store_file(path, text());
  }
  platform_file_unlock(lock);
  return stored;
}

// The model's file helpers: paths in the platform's form, whole-file reads,
// block copies, the import that keeps a ".bak", and text helpers.
//
// Sections: paths; reading and copying; the import; texts.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/launcher_files_internal.h"
#include "launcher/core/launcher_model.h"
#include "platform/files.h"
#include "platform/process.h"

int (*lm_program_folder)(char* out, unsigned long cap) = platform_program_folder;

namespace {

enum : size_t {
  COPY_BLOCK = 8192,
  IMPORT_TEMPORARY_MAX = 599,  // destination + ".import.tmp"
};

// A path in the platform's form that frees itself.
struct NativePath {
  explicit NativePath(const char* path) : text(lm_native_save_path_wide(path)) {}
  ~NativePath() { free(text); }
  NativePath(const NativePath&) = delete;
  NativePath& operator=(const NativePath&) = delete;
  char* text;
};

}  // namespace

// ---- Paths ----------------------------------------------------------------------------

char* lm_native_save_path_wide(const char* path) {
  if (!path || !platform_utf8_valid(path)) {
    errno = EINVAL;
    return nullptr;
  }
  const size_t n = strlen(path) + 1;
  char* copy = static_cast<char*>(malloc(n));
  if (!copy) {
    errno = ENOMEM;
    return nullptr;
  }
  memcpy(copy, path, n);
  return copy;
}

int lm_remove_utf8(const char* path) {
  NativePath native(path);
  return native.text && native.text[0] && platform_file_remove(native.text);
}

const char* lm_file_name_part(const char* path) {
  const char* name = path ? path : "";
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}

int lm_file_readable(const char* path) {
  NativePath native(path);
  return native.text && platform_file_readable(native.text);
}

// ---- Reading and copying ---------------------------------------------------------------

namespace {

// Copies in blocks until the end of source; 1 when no read or write failed.
int copy_blocks(FILE* source, FILE* destination) {
  char block[COPY_BLOCK];
  for (;;) {
    const size_t n = fread(block, 1, sizeof block, source);
    if (n > 0 && fwrite(block, 1, n, destination) != n) return 0;
    if (n < sizeof block) return !ferror(source);
  }
}

}  // namespace

int lm_copy_open_files(FILE* source, FILE* destination) {
  int ok = source && destination && copy_blocks(source, destination);
  if (source && fclose(source) != 0) ok = 0;
  if (destination && fclose(destination) != 0) ok = 0;
  return ok;
}

int lm_read_whole_file(const char* path, uint8_t** bytes, size_t* size) {
  if (!bytes || !size) return 0;
  *bytes = nullptr;
  *size = 0;
  NativePath native(path);
  std::vector<uint8_t> whole;
  if (!native.text || !platform_file_read_all(native.text, &whole)) return 0;
  uint8_t* out = static_cast<uint8_t*>(malloc(whole.empty() ? 1 : whole.size()));
  if (!out) return 0;
  if (!whole.empty()) memcpy(out, whole.data(), whole.size());
  *bytes = out;
  *size = whole.size();
  return 1;
}

// ---- The import ------------------------------------------------------------------------

namespace {

// 1 when destination is missing or its bytes are now in destination + ".bak"
// (written whole through the atomic replace); 0 when it cannot be read or
// the copy fails.
int back_up(const char* destination) {
  if (platform_path_missing(destination)) return 1;
  std::vector<uint8_t> old;
  if (!platform_file_exists(destination) || !platform_file_read_all(destination, &old)) return 0;
  std::string backup = std::string(destination) + ".bak";
  return platform_atomic_store_in_place(platform_atomic_file_store(backup.c_str(), old.data(), old.size()),
                                        backup.c_str(), "launcher");
}

}  // namespace

int lm_import_file_atomic(const char* source, const char* destination) {
  NativePath from(source), to(destination);
  if (!from.text || !to.text || !from.text[0] || !to.text[0]) return 0;
  char temporary[IMPORT_TEMPORARY_MAX + 1];
  const int n = snprintf(temporary, sizeof temporary, "%s.import.tmp", to.text);
  if (n < 0 || size_t(n) > IMPORT_TEMPORARY_MAX) return 0;

  FILE* in = fopen(from.text, "rb");
  if (!in) return 0;
  // An existing temporary (another import, or one that was killed) blocks
  // this one and stays as it is.
  const int fd = platform_file_create_private(temporary);
  if (fd < 0) {
    fclose(in);
    return 0;
  }
  FILE* out = platform_file_stream(fd);
  if (!out) platform_file_close(fd);
  int ok = out && copy_blocks(in, out) && platform_file_commit(out);
  if (fclose(in) != 0) ok = 0;
  if (out && fclose(out) != 0) ok = 0;
  ok = ok && back_up(to.text);
  // The destination is first touched by the replace: every earlier failure
  // keeps it as it was.
  ok = ok && platform_atomic_store_in_place(platform_file_replace(temporary, to.text), to.text, "launcher");
  if (!ok) platform_file_remove(temporary);
  return ok;
}

// ---- The start-up sweep ------------------------------------------------------------------

namespace {

// The folder part of path ("." for a bare name); empty for no path.
std::string folder_of(const char* path) {
  if (!path || !path[0]) return std::string();
  const char* name = lm_file_name_part(path);
  if (name == path) return ".";
  const size_t n = size_t(name - path) - 1;  // without the separator
  return n == 0 ? std::string(path, 1) : std::string(path, n);
}

}  // namespace

int lm_sweep_stale_temporaries(const FerroxLauncherCIntegration* in, const char* default_rom_path) {
  std::vector<std::string> folders = {".", "saves/netplay"};
  char program[1024];
  if (lm_program_folder(program, sizeof program) && program[0]) folders.emplace_back(program);
  if (in) {
    for (const char* path : {in->settings_path, in->binds_path, in->rom_cache_path, in->save_path})
      folders.push_back(folder_of(path));
    if (in->rom_patch_cache_dir && in->rom_patch_cache_dir[0]) folders.emplace_back(in->rom_patch_cache_dir);
  }
  folders.push_back(folder_of(default_rom_path));
  std::vector<const char*> texts;
  for (const std::string& folder : folders) texts.push_back(folder.c_str());
  return platform_atomic_sweep_folders(texts.data(), texts.size(), "launcher");
}

// ---- Texts -------------------------------------------------------------------------------

void lm_path_stem(const char* path, char out[LM_PATH_STEM_SIZE]) {
  if (!out) return;
  const char* name = lm_file_name_part(path);
  const char* dot = strrchr(name, '.');
  size_t n = dot && dot != name ? size_t(dot - name) : strlen(name);
  if (n > LM_PATH_STEM_SIZE - 1) n = LM_PATH_STEM_SIZE - 1;
  for (size_t i = 0; i < n; ++i) out[i] = name[i] >= 'A' && name[i] <= 'Z' ? char(name[i] + 32) : name[i];
  out[n] = 0;
}

void lm_appendf(char* buffer, size_t size, const char* format, ...) {
  if (!buffer || !format || size == 0) return;
  const size_t used = strnlen(buffer, size);
  if (used + 1 >= size) return;
  va_list args;
  va_start(args, format);
  vsnprintf(buffer + used, size - used, format, args);
  va_end(args);
}

namespace {

const char* last_part(const char* path) {
  if (!path) return "";
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

}  // namespace

void launcher_status_saved(LauncherModel* model, const char* path, char* also, size_t also_size) {
  if (!model) return;
  const std::string told = std::string(last_part(path)) + " not saved: ";
  if (strncmp(model->status_text, told.c_str(), told.size()) != 0) return;
  if (also && also_size > 0 && strcmp(also, model->status_text) == 0) also[0] = 0;
  model->status_text[0] = 0;
}

void launcher_status_not_saved(LauncherModel* model, const char* path, const char* reason) {
  if (!path) path = "";
  const char* file = last_part(path);
  if (!reason || !reason[0]) reason = "the write failed";
  if (model) snprintf(model->status_text, sizeof model->status_text, "%s not saved: %s", file, reason);
  fprintf(stderr, "[launcher] %s not saved: %s\n", path, reason);
}

void safe_copy(char* buffer, size_t size, const char* text) {
  if (!buffer || size == 0) return;
  const size_t n = text ? strnlen(text, size - 1) : 0;
  if (n) memcpy(buffer, text, n);
  buffer[n] = 0;
}

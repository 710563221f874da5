// The patched-ROM cache, the MSU-1 patch and the game-password record.
//
// Sections: the ROM patch; the MSU-1 patch; the game password.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/core/ferroxui_checksums.h"
#include "launcher/core/launcher_files_internal.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/rom_patch.h"
#include "platform/files.h"

namespace {

// Turns a chosen patch into a file on disk that the launcher can use, and keeps a twelve-digit
// password in a save file or a text file. The ROM patch settings only record a choice and drop the
// previous result. The prepare step then reads both files, applies the patch, checks the image,
// writes the cache and only after that fills in the effective path and SHA-1. The MSU-1 path
// writes a second ROM beside the first and selects it. A password commit writes to disk and
// reloads, so the model shows what can be read back.
enum : size_t {
  CACHE_PATH_LIMIT = 512,  // the cache path stays below this
  // Counts the dot, so ".sfc" uses 4 of the 12.
  CACHE_EXTENSION_MAX = 12,
  // Includes the terminator, so an output name has at most 599 characters.
  MSU1_PATH_SIZE = 600,
};

// Null and "" both mean "not set" for the model's optional strings.
bool empty(const char* s) { return !s || !s[0]; }

// The ROM patch's status: the status line and the ROM patch panel's own text.
void set_status(LauncherModel* m, const char* text) {
  safe_copy(m->status_text, sizeof m->status_text, text);
  safe_copy(m->rom_patch_status, sizeof m->rom_patch_status, text);
}

// Buffers of lm_read_whole_file, freed on every path.
struct Loaded {
  Loaded() = default;
  // Copying is deleted because two owners of one pointer would free it twice.
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
  // The bytes must come from malloc. An instance that was never filled holds null, which free
  // accepts.
  ~Loaded() { free(bytes); }
  uint8_t* bytes = nullptr;
  size_t size = 0;
};

// The 20 digest bytes become 40 hex digits plus the terminator, hence 41.
void sha1_text(const uint8_t* bytes, size_t size, char text[41]) {
  uint8_t digest[20];
  ferroxui_sha1_compute(bytes, size, digest);
  ferroxui_sha1_hex(digest, text);
}

// The extension of path's file name from its last "." (dot included), or "".
const char* extension_of(const char* path) {
  // Searching the file name alone keeps a dot in a folder out: "set.v1/game" has no extension.
  const char* dot = strrchr(lm_file_name_part(path), '.');
  return dot ? dot : "";
}

// Writes size bytes to path through a fresh temporary file beside it, named
// as the atomic replace names its own ("<path>.tmp-<pid>-<id>-<n>", so the
// start-up sweep takes what a killed run left), then moved over path. 0
// opened nothing, -1 a write failed, -2 the move failed, 1 done; nothing is
// left behind on failure.
int write_through_temporary(const char* path, const uint8_t* bytes, size_t size) {
  // strlen leaves out the terminator, so the extra room has to cover it along with the suffix.
  const size_t capacity = strlen(path) + PLATFORM_ATOMIC_NAME_EXTRA;
  char* temporary = static_cast<char*>(malloc(capacity));
  // A failed malloc takes the same way out as a failed create, and free accepts the null.
  const int fd = temporary ? platform_atomic_temporary_create(path, temporary, capacity) : -1;
  if (fd < 0) {
    free(temporary);
    return 0;
  }
  // The data is synced before the move, so that path does not come to name contents that have not
  // reached the disk. A failed write skips the sync.
  const int written = platform_file_write_all(fd, bytes, size) && platform_file_sync(fd);
  int result = 1;
  // The close stands first in the condition so that it runs even after a failed write. It also has
  // to precede the move, since Windows can refuse to rename an open file. A failing close counts
  // as a failed write.
  if (!platform_file_close(fd) || !written)
    result = -1;
  else if (!platform_atomic_store_in_place(platform_file_replace(temporary, path), path, "launcher"))
    result = -2;
  // After a successful move the temporary name is gone, so only failures have something to remove.
  if (result != 1) platform_file_remove(temporary);
  free(temporary);
  return result;
}

}  // namespace

// ---- The ROM patch ----------------------------------------------------------------------

void launcher_model_set_rom_patch(LauncherModel* m, const char* path) {
  if (!m || !m->rom_patch_offered) return;
  safe_copy(m->settings.rom_patch_path, sizeof m->settings.rom_patch_path, path);
  // An empty path also switches the patch off, so enabled implies that a path is present.
  m->settings.rom_patch_enabled = m->settings.rom_patch_path[0] != 0;
  // The effective file belonged to the previous choice. Emptying it means that
  // launcher_model_prepare_rom_patch has to run again before a patched image is named.
  m->effective_rom_path[0] = 0;
  m->effective_rom_sha1[0] = 0;
  m->status_text[0] = 0;
  m->rom_patch_status[0] = 0;
}

// Unlike the setter and the toggle, this does not ask whether a patch is offered, so stored
// settings can be removed either way. It also forgets the recorded source and checksums, which the
// setter leaves in place.
void launcher_model_clear_rom_patch(LauncherModel* m) {
  if (!m) return;
  m->settings.rom_patch_enabled = 0;
  m->settings.rom_patch_path[0] = 0;
  m->settings.rom_patch_source[0] = 0;
  m->settings.rom_patch_sha1[0] = 0;
  m->settings.rom_patch_crc32[0] = 0;
  m->effective_rom_path[0] = 0;
  m->effective_rom_sha1[0] = 0;
  m->status_text[0] = 0;
  m->rom_patch_status[0] = 0;
}

void launcher_model_toggle_rom_patch(LauncherModel* m) {
  if (!m || !m->rom_patch_offered) return;
  // Without a path the setting is forced to off instead of flipped, which keeps enabled from
  // standing alone.
  if (!m->settings.rom_patch_path[0]) {
    m->settings.rom_patch_enabled = 0;
    set_status(m, "Select a patch file first.");
    return;
  }
  // Dropped in both directions: the prepared image no longer answers the new setting.
  m->effective_rom_path[0] = 0;
  m->effective_rom_sha1[0] = 0;
  m->settings.rom_patch_enabled = !m->settings.rom_patch_enabled;
}

// Builds "<folder>/<rom sha1>-<patch sha1><ext>". With folder "cache", hashes "aa" and "bb" and
// ROM "game.sfc" the result is "cache/aa-bb.sfc". Returns 0 with out emptied when the path does
// not fit.
int32_t lm_rom_patch_cache_path(const char* folder, const char* rom_sha1, const char* patch_sha1,
                                const char* rom_path, char* out, size_t size) {
  if (!out || size == 0) return 0;
  const char* dir = folder ? folder : "";
  const size_t n = strlen(dir);
  // A folder that already ends in either kind of slash gets no second one.
  const char* separator = n > 0 && (dir[n - 1] == '/' || dir[n - 1] == '\\') ? "" : "/";
  const char* ext = extension_of(rom_path);
  // A missing extension, or one of 13 or more characters with its dot, becomes ".rom".
  if (!ext[0] || strlen(ext) > CACHE_EXTENSION_MAX) ext = ".rom";
  const int len = snprintf(out, size, "%s%s%s-%s%s", dir, separator, rom_sha1 ? rom_sha1 : "",
                           patch_sha1 ? patch_sha1 : "", ext);
  // snprintf returns the length it needed, so a value of size or more means the text was cut. The
  // fixed limit applies even when the caller's buffer is larger.
  if (len < 0 || size_t(len) >= size || size_t(len) >= CACHE_PATH_LIMIT) {
    out[0] = 0;
    return 0;
  }
  return 1;
}

// Returns 1 when the launch may go on, which includes having no patch to apply, and 0 with a
// status text when it may not.
int32_t launcher_model_prepare_rom_patch(LauncherModel* m) {
  if (!m) return 1;
  FerroxLauncherCSettings& s = m->settings;
  if (!m->rom_patch_offered || !s.rom_patch_enabled) {
    // With no patch in use an empty effective path stands for the plain ROM, and the recorded
    // source is that ROM itself without patch checksums.
    m->effective_rom_path[0] = 0;
    m->effective_rom_sha1[0] = 0;
    safe_copy(s.rom_patch_source, sizeof s.rom_patch_source, m->rom_path);
    s.rom_patch_sha1[0] = 0;
    s.rom_patch_crc32[0] = 0;
    return 1;
  }
  // The ROM's SHA-1 becomes part of the cache name, so it must be known before anything is built.
  if (!m->rom_selected || m->rom_status != 1 || !m->rom_sha1[0]) {
    set_status(m, "The source ROM must verify before applying a patch.");
    return 0;
  }
  if (!s.rom_patch_path[0] || empty(m->rom_patch_cache_dir)) {
    set_status(m, "Patch file or cache directory is unavailable.");
    return 0;
  }
  Loaded rom, patch;
  if (!lm_read_whole_file(m->rom_path, &rom.bytes, &rom.size) ||
      !lm_read_whole_file(s.rom_patch_path, &patch.bytes, &patch.size)) {
    set_status(m, "Could not read the source ROM or patch file.");
    return 0;
  }
  Loaded image;
  // The image buffer is handed to Loaded as well, so every return below frees all three.
  if (!rom_patch_apply(rom.bytes, rom.size, patch.bytes, patch.size, &image.bytes, &image.size)) {
    set_status(m, "Patch rejected: wrong source, invalid data, or checksum failure.");
    return 0;
  }
  char patch_sha1[41], image_sha1[41];
  sha1_text(patch.bytes, patch.size, patch_sha1);
  sha1_text(image.bytes, image.size, image_sha1);
  // The expected hash is that of the patched image, not of the patch file. strcmp distinguishes
  // case, so it must be spelled as ferroxui_sha1_hex writes it.
  if (!empty(m->rom_patch_expected_sha1) && strcmp(m->rom_patch_expected_sha1, image_sha1) != 0) {
    set_status(m, "This executable was built for a different patch release.");
    return 0;
  }
  // Eight hex digits padded with zeros: 0x1a2b is stored as "00001a2b".
  snprintf(s.rom_patch_crc32, sizeof s.rom_patch_crc32, "%08x",
           unsigned(ferroxui_crc32_compute(image.bytes, image.size)));

  char cache[CACHE_PATH_LIMIT];
  // Both hashes are in the name, so another ROM or another patch gets its own file and the same
  // pair replaces its earlier one.
  if (!lm_rom_patch_cache_path(m->rom_patch_cache_dir, m->rom_sha1, patch_sha1, m->rom_path, cache, sizeof cache)) {
    set_status(m, "The patched-ROM cache path is too long.");
    return 0;
  }
  char* native_cache = lm_native_save_path_wide(cache);
  // An existing cache file is not reused; the image is built and stored on each call. A null
  // native path counts as "nothing opened".
  const int written = native_cache ? write_through_temporary(native_cache, image.bytes, image.size) : 0;
  free(native_cache);
  if (written == 0 || written == -1) {
    set_status(m, "Could not write the patched-ROM cache.");
    return 0;
  }
  // Only -2 is left here: the data was written but could not be moved into place.
  if (written < 0) {
    set_status(m, "Could not publish the patched-ROM cache.");
    return 0;
  }
  // Set after the file is in place, so this run names no cache file that it failed to store.
  safe_copy(m->effective_rom_path, sizeof m->effective_rom_path, cache);
  safe_copy(m->effective_rom_sha1, sizeof m->effective_rom_sha1, image_sha1);
  safe_copy(s.rom_patch_sha1, sizeof s.rom_patch_sha1, image_sha1);
  safe_copy(s.rom_patch_source, sizeof s.rom_patch_source, m->rom_path);
  set_status(m, "Patch prepared and checksum-verified.");
  return 1;
}

// ---- The MSU-1 patch --------------------------------------------------------------------

int32_t lm_msu1_output_path(const char* rom_path, char* out, size_t size) {
  // Puts ".msu1" before the extension. "roms/game.sfc" has a folder part of 5 and a stem of 4,
  // which gives "roms/game.msu1.sfc"; "game" gives "game.msu1".
  if (!out || size == 0) return 0;
  const char* path = rom_path ? rom_path : "";
  const char* name = lm_file_name_part(path);
  const char* ext = extension_of(path);
  const int folder_len = int(name - path);
  // Without a dot ext points at a separate "" and not into name, so the subtraction is only valid
  // when ext is not empty.
  const int stem_len = int(ext[0] ? ext - name : int(strlen(name)));
  const int len = snprintf(out, size, "%.*s%.*s.msu1%s", folder_len, path, stem_len, name, ext);
  if (len < 0 || size_t(len) >= size) {
    out[0] = 0;
    return 0;
  }
  return 1;
}

void launcher_model_apply_msu1_patch(LauncherModel* m) {
  if (!m || !m->msu1_prompt_pending || !m->rom_selected || empty(m->msu1_patch_path)) return;
  // The new file is selected afterwards: a name the ROM path cannot hold
  // whole is refused like one past the room of the name.
  char output[MSU1_PATH_SIZE];
  if (!lm_msu1_output_path(m->rom_path, output, sizeof output) || strlen(output) >= sizeof m->rom_path) {
    fprintf(stderr, "launcher: MSU-1 output path too long for %s\n", m->rom_path);
    return;
  }
  Loaded rom, patch;
  if (!lm_read_whole_file(m->rom_path, &rom.bytes, &rom.size) ||
      !lm_read_whole_file(m->msu1_patch_path, &patch.bytes, &patch.size))
    return;
  Loaded image;
  if (!ips_apply(rom.bytes, rom.size, patch.bytes, patch.size, &image.bytes, &image.size)) {
    fprintf(stderr, "launcher: IPS patch failed (%s)\n", m->msu1_patch_path);
    return;
  }
  // Written beside its final name first, so a failed write leaves no half file.
  char* native = lm_native_save_path_wide(output);
  // 0 means the file could not be created or moved into place, -1 that the write or close failed,
  // and 1 that it is stored. Only -1 and 0 lead to a message and a return.
  int result = 0;
  if (native) {
    char temporary[size_t(MSU1_PATH_SIZE) + size_t(PLATFORM_ATOMIC_NAME_EXTRA)];
    const int fd = platform_atomic_temporary_create(native, temporary, sizeof temporary);
    if (fd >= 0) {
      const int written = platform_file_write_all(fd, image.bytes, image.size);
      // The close comes first so that the descriptor is released whatever the write returned.
      if (!platform_file_close(fd) || !written)
        result = -1;
      else
        result = platform_atomic_store_in_place(platform_file_replace(temporary, native), native, "launcher") ? 1 : 0;
      if (result != 1) platform_file_remove(temporary);
    }
    free(native);
  }
  if (result == -1) {
    fprintf(stderr, "launcher: short write to %s\n", output);
    return;
  }
  if (result == 0) {
    fprintf(stderr, "launcher: cannot write %s\n", output);
    return;
  }
  fprintf(stderr, "launcher: wrote MSU-1 patched ROM: %s\n", output);
  // The failures above return without touching the prompt flags, so the patch can be tried again.
  m->msu1_prompt_handled = 1;
  launcher_model_set_rom(m, output);
}

// Answers the prompt without a patch; the selected ROM stays as it is.
void launcher_model_skip_msu1_patch(LauncherModel* m) {
  if (!m) return;
  m->msu1_prompt_pending = 0;
  m->msu1_prompt_handled = 1;
}

// ---- The game password ------------------------------------------------------------------

namespace {

// The record's layout (patch_and_password_files.md).
const char kPasswordMagic[8] = {'T', 'R', 'B', 'P', 'A', 'S', 'S', 0};
// Bytes 0 to 7 hold the magic, 8 the version, 9 to 20 the digits and 21 the check byte. Changing
// an offset makes records already on disk unreadable.
enum : int {
  RECORD_VERSION_AT = 8,
  RECORD_DIGITS_AT = 9,
  RECORD_CHECK_AT = RECORD_DIGITS_AT + LM_PASSWORD_DIGITS,
  RECORD_VERSION = 1,
};
static_assert(sizeof kPasswordMagic == RECORD_VERSION_AT, "magic and its 0 before the version");
static_assert(RECORD_CHECK_AT + 1 == LM_PASSWORD_RECORD_SIZE, "22 bytes, the check byte last");

// The record stores digits as the values 1 to 8, not as characters.
bool digits_valid(const uint8_t* digits) {
  for (int i = 0; i < LM_PASSWORD_DIGITS; ++i)
    if (digits[i] < 1 || digits[i] > 8) return false;
  return true;
}

// Fills the text from the record at offset of the save file; nothing when
// the record is missing or fails a check.
void read_password_record(LauncherModel* m) {
  char* native = lm_native_save_path_wide(m->password_save_file);
  FILE* f = native ? fopen(native, "rb") : nullptr;
  free(native);
  if (!f) return;
  uint8_t record[LM_PASSWORD_RECORD_SIZE];
  // A zero or negative offset reads from the start of the file, matching the commit, which turns a
  // negative offset into 0.
  const bool placed = m->password_offset <= 0 || fseek(f, long(m->password_offset), SEEK_SET) == 0;
  const size_t n = placed ? fread(record, 1, sizeof record, f) : 0;
  fclose(f);
  // The length is tested first, so a short read is refused before bytes that were not filled are
  // compared.
  if (n != sizeof record || memcmp(record, kPasswordMagic, sizeof kPasswordMagic) != 0 ||
      record[RECORD_VERSION_AT] != RECORD_VERSION)
    return;
  const uint8_t* digits = record + RECORD_DIGITS_AT;
  if (!digits_valid(digits) || record[RECORD_CHECK_AT] != lm_password_check_byte(digits)) return;
  // Three groups of four, such as "1234-5678-1234". parse_password skips the dashes, so the shown
  // text can be committed again unchanged.
  snprintf(m->password, sizeof m->password, "%u%u%u%u-%u%u%u%u-%u%u%u%u", digits[0], digits[1], digits[2],
           digits[3], digits[4], digits[5], digits[6], digits[7], digits[8], digits[9], digits[10], digits[11]);
}

void read_password_text(LauncherModel* m) {
  char* native = lm_native_save_path_wide(m->password_file);
  FILE* f = native ? fopen(native, "rb") : nullptr;
  free(native);
  if (!f) return;
  // As large as the password field, so a longer line is cut to what the field can hold. This text
  // is not checked for digits.
  char line[sizeof m->password];
  if (fgets(line, sizeof line, f)) {
    // The file is opened in binary mode, so a "\r\n" ending arrives whole and both characters are
    // stripped here.
    size_t n = strlen(line);
    while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == '\n')) line[--n] = 0;
    safe_copy(m->password, sizeof m->password, line);
  }
  fclose(f);
}

// The twelve digits of an entry, or false when it is not exactly twelve
// digits 1..8 among blanks, tabs, line ends and "-".
bool parse_password(const char* text, uint8_t digits[LM_PASSWORD_DIGITS]) {
  int count = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '-') continue;
    // The count test refuses a thirteenth digit before it could be written past the array. The
    // digits 0 and 9 are refused like letters.
    if (*p < '1' || *p > '8' || count == LM_PASSWORD_DIGITS) return false;
    digits[count++] = uint8_t(*p - '0');
  }
  return count == LM_PASSWORD_DIGITS;
}

// The save file grown with zeros to at least length bytes, then the record
// written at offset. The game's other bytes stay as they are.
void write_password_record(const char* path, int64_t length, int64_t offset,
                           const uint8_t record[LM_PASSWORD_RECORD_SIZE]) {
  char* native = lm_native_save_path_wide(path);
  if (!native) return;
  // "r+b" keeps the existing bytes, while "w+b" empties a file. The second is therefore used only
  // when the file does not exist, and not after, say, a permission error.
  FILE* f = fopen(native, "r+b");
  if (!f && errno == ENOENT) f = fopen(native, "w+b");
  free(native);  // after errno was read
  if (!f) return;
  bool ok = fseek(f, 0, SEEK_END) == 0;
  // A failed ftell gives -1, which skips both the growing and the record.
  int64_t size = ok ? int64_t(ftell(f)) : -1;
  static const uint8_t kZeros[LM_PASSWORD_ZERO_PIECE] = {};
  while (ok && size >= 0 && size < length) {
    // Whole pieces are written until the rest is smaller than one, so the file ends at exactly
    // length bytes.
    const size_t piece = size_t(length - size < int64_t(sizeof kZeros) ? length - size : int64_t(sizeof kZeros));
    ok = fwrite(kZeros, 1, piece, f) == piece;
    size += int64_t(piece);
  }
  // The record is written only once the growing has succeeded. No result is returned; the caller
  // learns the outcome by reloading.
  if (ok && size >= 0 && fseek(f, long(offset), SEEK_SET) == 0)
    fwrite(record, 1, LM_PASSWORD_RECORD_SIZE, f);
  fclose(f);
}

}  // namespace

// Each step multiplies the running byte, keeps the low 8 bits and mixes in the next digit, so the
// order of the digits matters. Reader and writer share this function, and a changed constant would
// invalidate stored records.
uint8_t lm_password_check_byte(const uint8_t digits[LM_PASSWORD_DIGITS]) {
  uint8_t h = uint8_t(LM_PASSWORD_CHECK_START ^ digits[0]);
  for (int i = 1; i < LM_PASSWORD_DIGITS; ++i) h = uint8_t(uint8_t(h * LM_PASSWORD_CHECK_MULTIPLIER) ^ digits[i]);
  return h;
}

void launcher_model_password_reload(LauncherModel* m) {
  if (!m) return;
  // Emptied first, so a missing file or a refused record shows no password instead of the previous
  // one.
  m->password[0] = 0;
  // A save file takes precedence; the text file is read only when no save file is set.
  if (!empty(m->password_save_file))
    read_password_record(m);
  else if (!empty(m->password_file))
    read_password_text(m);
}

void launcher_model_password_commit(LauncherModel* m, const char* text) {
  if (!m) return;
  if (empty(m->password_save_file)) {
    if (empty(m->password_file)) return;
    // Null text is stored as an empty line. read_password_text strips the line end again.
    const std::string line = std::string(text ? text : "") + "\n";
    char* native = lm_native_save_path_wide(m->password_file);
    const int stored =
        native && platform_atomic_store_in_place(platform_atomic_file_store(native, line.data(), line.size()),
                                                 native, "launcher");
    free(native);
    // When the store fails the model keeps the password it was showing.
    if (stored) launcher_model_password_reload(m);
    return;
  }
  uint8_t digits[LM_PASSWORD_DIGITS];
  // An invalid entry changes neither the file nor the shown password.
  if (empty(text) || !parse_password(text, digits)) return;
  const int64_t offset = m->password_offset < 0 ? 0 : m->password_offset;
  const int64_t save_size = m->password_save_size <= 0 ? LM_PASSWORD_SAVE_SIZE : m->password_save_size;
  // The file must hold at least the whole record: at offset 8180 with a save size of 8192 the
  // length becomes 8180 + 22 = 8202.
  const int64_t length = save_size > offset + LM_PASSWORD_RECORD_SIZE ? save_size : offset + LM_PASSWORD_RECORD_SIZE;
  uint8_t record[LM_PASSWORD_RECORD_SIZE];
  memcpy(record, kPasswordMagic, sizeof kPasswordMagic);
  record[RECORD_VERSION_AT] = RECORD_VERSION;
  memcpy(record + RECORD_DIGITS_AT, digits, sizeof digits);
  record[RECORD_CHECK_AT] = lm_password_check_byte(digits);
  write_password_record(m->password_save_file, length, offset, record);
  launcher_model_password_reload(m);
}

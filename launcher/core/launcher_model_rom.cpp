// ROM identification and the media the launcher remembers between runs.
//
// Sections: identification; headline, report and queries; the disc set;
// remembered media; path helpers.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/core/ferroxui_checksums.h"
#include "launcher/core/launcher_files_internal.h"
#include "launcher/core/launcher_model.h"
#include "platform/files.h"

namespace {

// Turns a chosen ROM file into digests, a status and a note, and keeps the chosen media in small
// one-line files between runs. lm_identify_rom fills the model's digest texts, match flags, dump
// name, status and note in that order; the headline, report and query functions then only read
// those fields. The disc functions choose between the path set for a slot and the host's default.
// The saving functions write through write_line_file, where an empty text means the file is
// removed, and lm_try_cached_rom_name reads the same kind of file back, looking in the working
// folder before the program's folder.
enum : size_t {
  NOTE_SIZE = 1024,
  DESCRIBE_SIZE = 256,
  DISC_TEXT_SIZE = 4160,  // the joined disc paths, 4,159 characters at most
  SIDECAR_PATH_MAX = 1099,
  FOLDER_MAX = 1023,
};

// Identification yields only the values 1 to 5. The headline switch has wording for each value
// except ROM_NONE, which it splits by whether a ROM is selected.
enum RomStatus : int32_t {
  ROM_NONE = 0,
  ROM_VERIFIED = 1,
  ROM_NOT_VERIFIED = 2,
  ROM_WRONG = 3,
  ROM_NOT_RECOGNIZED = 4,
  ROM_ARCHIVE = 5,
  ROM_UNREADABLE = 6,
};

bool empty(const char* text) { return !text || !text[0]; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

// Equal ignoring the case of A..Z.
bool equal_ci(const char* a, const char* b) {
  // Null equals nothing, not even another null, so a missing digest text can never count as a
  // match.
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b)
    if (lower(*a) != lower(*b)) return false;
  // The loop ends at the shorter text's end, so this holds only when both ended together: "ab"
  // against "abc" compares 0 with 'c' and fails.
  return *a == *b;
}

// The output needs 2 * n + 1 chars: two digits for each byte, high half first, and the terminator.
// A 32-byte digest fills 65 chars, and the byte 0x3F becomes "3f".
void hex_lower(const uint8_t* bytes, size_t n, char* out) {
  static const char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  out[2 * n] = 0;
}

// One kind of expected digest is enough to count as an expectation. Known dumps are a separate
// source and are tested by any_accepted_dump.
bool has_expectations(const LauncherModel* m) {
  return m->has_expected_crc32 || m->expected_sha256_count || m->expected_sha1_count;
}

bool any_accepted_dump(const LauncherModel* m) {
  for (int32_t i = 0; i < m->known_dump_count; ++i)
    if (m->known_dumps[i].accepted) return true;
  return false;
}

const char* title_or_this_game(const LauncherModel* m) { return empty(m->title) ? "This game" : m->title; }

// ---- Identification --------------------------------------------------------------------

// The archive kind of the file's first bytes, or null.
const char* archive_kind(const uint8_t* b, size_t n) {
  if (n >= 4 && b[0] == 'P' && b[1] == 'K' &&
      ((b[2] == 3 && b[3] == 4) || (b[2] == 5 && b[3] == 6) || (b[2] == 7 && b[3] == 8)))
    return "ZIP";
  // The length test comes before the compare in each of these checks, so a short or empty file is
  // never read past its end, and a null pointer with size 0 is never followed.
  static const uint8_t k7z[6] = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C};
  if (n >= 6 && memcmp(b, k7z, 6) == 0) return "7-Zip";
  if (n >= 6 && memcmp(b, "Rar!\x1A\x07", 6) == 0) return "RAR";
  if (n >= 2 && b[0] == 0x1F && b[1] == 0x8B) return "gzip";
  return nullptr;
}

// The bytes hashed: without a 16-byte "NES" header or a 512-byte copier
// header; files of 16 bytes or fewer are taken whole.
size_t header_size(const uint8_t* b, size_t n) {
  if (n <= 16) return 0;
  // This test comes before the size rule, so a file with this header loses 16 bytes even when its
  // length would also fit the 512-byte rule.
  if (b[0] == 'N' && b[1] == 'E' && b[2] == 'S' && b[3] == 0x1A) return 16;
  // A file of 524,800 bytes is 512 * 1024 + 512, so 512 bytes are skipped; one of exactly 524,288
  // bytes leaves remainder 0 and is hashed whole.
  return n % 1024 == 512 ? 512 : 0;
}

// A known dump takes part when it gives a digest text, and matches when every
// text it gives equals the file's.
bool dump_matches(const FerroxLauncherCKnownDump& d, const LauncherModel* m) {
  // Without this test a dump that gives no digest would pass the three checks below, each of which
  // lets an empty text through, and would match every file.
  if (empty(d.sha256) && empty(d.sha1) && empty(d.crc32)) return false;
  // The file's CRC32 text is eight hex digits without a prefix, so a dump text such as
  // "0x1234ABCD" would not match. The case of the letters does not matter.
  return (empty(d.sha256) || equal_ci(d.sha256, m->rom_sha256)) && (empty(d.sha1) || equal_ci(d.sha1, m->rom_sha1)) &&
         (empty(d.crc32) || equal_ci(d.crc32, m->rom_crc32));
}

// The first accepted matching dump, else the first matching one, or null.
const FerroxLauncherCKnownDump* matching_dump(const LauncherModel* m) {
  const FerroxLauncherCKnownDump* first = nullptr;
  for (int32_t i = 0; i < m->known_dump_count; ++i) {
    const FerroxLauncherCKnownDump& d = m->known_dumps[i];
    if (!dump_matches(d, m)) continue;
    // An accepted dump ends the search at once, while one that is not accepted is only kept as a
    // fallback. Two entries with the same digests therefore resolve to the accepted one, whatever
    // their order in the list.
    if (d.accepted) return &d;
    if (!first) first = &d;
  }
  return first;
}

// The match flags must be zero on entry, because both loops stop as soon as their flag is set and
// a stale flag would skip the comparison. The SHA-1 test compares texts, so rom_sha1 must be
// written first, while the SHA-256 test compares the raw 32 bytes. One match within a list is
// enough.
void set_digest_flags(LauncherModel* m, uint32_t crc32, const uint8_t sha256[32]) {
  m->rom_crc32_match = m->has_expected_crc32 && crc32 == m->expected_crc32;
  for (uint64_t i = 0; i < m->expected_sha256_count && !m->rom_sha256_match; ++i)
    m->rom_sha256_match = memcmp(m->expected_sha256[i], sha256, 32) == 0;
  for (uint64_t i = 0; i < m->expected_sha1_count && !m->rom_sha1_match; ++i)
    m->rom_sha1_match = equal_ci(m->expected_sha1[i], m->rom_sha1);
}

// Every expectation the host gives matched, and it gives at least one.
bool expectations_met(const LauncherModel* m) {
  // Without expectations the three checks below would all pass, and every file would count as
  // verified.
  if (!has_expectations(m)) return false;
  return (!m->has_expected_crc32 || m->rom_crc32_match) && (!m->expected_sha256_count || m->rom_sha256_match) &&
         (!m->expected_sha1_count || m->rom_sha1_match);
}

// A matching dump decides before the archive test, so a listed file is never reported as an
// archive. With a dump and host expectations, either meeting the expectations or being accepted
// verifies the ROM; otherwise it is the wrong one. ROM_WRONG comes only from the branch with a
// dump and ROM_ARCHIVE only with an archive kind, and write_note relies on both when it uses those
// pointers.
int32_t rom_status(const LauncherModel* m, const FerroxLauncherCKnownDump* dump, const char* archive) {
  if (dump) {
    if (has_expectations(m)) return expectations_met(m) || dump->accepted ? ROM_VERIFIED : ROM_WRONG;
    if (dump->accepted) return ROM_VERIFIED;
    // A recognized dump that is not accepted is wrong only when the list names some accepted dump.
    // With none accepted there is nothing to hold it against, so it stays unverified.
    return any_accepted_dump(m) ? ROM_WRONG : ROM_NOT_VERIFIED;
  }
  if (expectations_met(m)) return ROM_VERIFIED;
  if (archive) return ROM_ARCHIVE;
  return any_accepted_dump(m) ? ROM_NOT_RECOGNIZED : ROM_NOT_VERIFIED;
}

// Only the wrong, unrecognized and archive states get a text; the others leave the note empty. The
// status must be stored in the model before the call, since the switch reads it from there.
void write_note(LauncherModel* m, const FerroxLauncherCKnownDump* dump, const char* archive, const uint8_t* rom,
                size_t rom_size) {
  char need[LM_ROM_REQUIREMENT_SIZE];
  lm_rom_requirement(m, need);
  char* note = m->rom_note;
  note[0] = 0;
  switch (m->rom_status) {
    case ROM_WRONG:
      lm_appendf(note, NOTE_SIZE, "This is %s. %s needs %s.", empty(dump->name) ? "a different ROM" : dump->name,
                 title_or_this_game(m), need);
      if (!empty(dump->note)) lm_appendf(note, NOTE_SIZE, " %s", dump->note);
      if (!empty(m->rom_hint)) lm_appendf(note, NOTE_SIZE, " %s", m->rom_hint);
      break;
    case ROM_NOT_RECOGNIZED: {
      char described[DESCRIBE_SIZE] = {};
      // The host's describer gets the bytes after the header, the same ones that were hashed. Its
      // text is used only when it returns nonzero and wrote something.
      const bool told =
          m->describe_rom && m->describe_rom(m->describe_rom_user, rom, rom_size, described, sizeof described) != 0;
      // The callback fills the buffer, so the last byte is set here and the text ends inside the
      // buffer even if the callback left no terminator.
      described[DESCRIBE_SIZE - 1] = 0;
      if (told && described[0])
        lm_appendf(note, NOTE_SIZE, "This file matches no known dump. %s %s needs %s.", described,
                   title_or_this_game(m), need);
      else
        lm_appendf(note, NOTE_SIZE,
                   "This file matches no known dump: it may be another revision or region, a hack, a translation "
                   "or a bad dump. %s needs %s.",
                   title_or_this_game(m), need);
      if (!empty(m->rom_hint)) lm_appendf(note, NOTE_SIZE, " %s", m->rom_hint);
      break;
    }
    case ROM_ARCHIVE:
      lm_appendf(note, NOTE_SIZE,
                 "This is a %s archive, not a %s. Extract it first, then select the %s file that was inside.", archive,
                 m->media_label, m->media_label);
      break;
    default:
      break;
  }
}

const char* media_label(const LauncherModel* m) { return empty(m->media_label) ? "ROM" : m->media_label; }

}  // namespace

void lm_identify_rom(LauncherModel* m, const uint8_t* bytes, size_t size) {
  if (!m) return;
  // With a null pointer the size becomes 0, so nothing below reads through it and the digests are
  // those of empty input.
  if (!bytes) size = 0;
  m->rom_sha256[0] = m->rom_sha1[0] = m->rom_crc32[0] = 0;
  // Clearing the flags is needed for a second identification on the same model, because
  // set_digest_flags only ever searches while a digest flag is zero.
  m->rom_crc32_match = m->rom_sha256_match = m->rom_sha1_match = 0;
  m->rom_dump_name[0] = 0;
  m->rom_note[0] = 0;

  const size_t skip = header_size(bytes, size);
  const uint8_t* rom = size ? bytes + skip : nullptr;
  const size_t rom_size = size - skip;
  const uint32_t crc32 = ferroxui_crc32_compute(rom, rom_size);
  uint8_t sha256[32], sha1[20];
  ferroxui_sha256_compute(rom, rom_size, sha256);
  ferroxui_sha1_compute(rom, rom_size, sha1);
  hex_lower(sha256, sizeof sha256, m->rom_sha256);
  ferroxui_sha1_hex(sha1, m->rom_sha1);
  // Eight upper-case digits with leading zeros, so the value 0xABC is stored as "00000ABC". The
  // CRC32 text of a known dump must have the same width to match.
  snprintf(m->rom_crc32, sizeof m->rom_crc32, "%08X", unsigned(crc32));
  set_digest_flags(m, crc32, sha256);

  // The dump search compares against the digest texts in the model, so it has to come after all
  // three have been written.
  const FerroxLauncherCKnownDump* dump = matching_dump(m);
  if (dump) safe_copy(m->rom_dump_name, sizeof m->rom_dump_name, dump->name);
  // The archive test looks at the file from its first byte, not from after the skipped header,
  // since the signatures stand at the start of the file.
  const char* archive = archive_kind(bytes, size);
  m->rom_status = rom_status(m, dump, archive);
  write_note(m, dump, archive, rom, rom_size);
}

// Each accepted dump is named with one digest, the strongest it gives: SHA-256, then SHA-1, then
// CRC32. Two dumps read like "A (SHA-256 ...) or B (CRC32 ...)". Only when none is accepted do the
// host's expected digests describe the ROM, and then just the first of the strongest kind. With
// neither source the buffer stays empty, which the report uses to drop its line.
void lm_rom_requirement(const LauncherModel* m, char buffer[LM_ROM_REQUIREMENT_SIZE]) {
  if (!buffer) return;
  buffer[0] = 0;
  if (!m) return;
  bool any = false;
  for (int32_t i = 0; i < m->known_dump_count; ++i) {
    const FerroxLauncherCKnownDump& d = m->known_dumps[i];
    if (!d.accepted) continue;
    lm_appendf(buffer, LM_ROM_REQUIREMENT_SIZE, "%s%s", any ? " or " : "",
               empty(d.name) ? "the supported ROM" : d.name);
    if (!empty(d.sha256))
      lm_appendf(buffer, LM_ROM_REQUIREMENT_SIZE, " (SHA-256 %s)", d.sha256);
    else if (!empty(d.sha1))
      lm_appendf(buffer, LM_ROM_REQUIREMENT_SIZE, " (SHA-1 %s)", d.sha1);
    else if (!empty(d.crc32))
      lm_appendf(buffer, LM_ROM_REQUIREMENT_SIZE, " (CRC32 %s)", d.crc32);
    any = true;
  }
  if (any) return;
  if (m->expected_sha256_count) {
    // A 32-byte digest takes 64 digits, plus one char for the terminator.
    char hex[65];
    hex_lower(m->expected_sha256[0], 32, hex);
    lm_appendf(buffer, LM_ROM_REQUIREMENT_SIZE, "the ROM it was built from (SHA-256 %s)", hex);
  } else if (m->expected_sha1_count) {
    lm_appendf(buffer, LM_ROM_REQUIREMENT_SIZE, "the ROM it was built from (SHA-1 %s)",
               m->expected_sha1[0] ? m->expected_sha1[0] : "");
  } else if (m->has_expected_crc32) {
    lm_appendf(buffer, LM_ROM_REQUIREMENT_SIZE, "the ROM it was built from (CRC32 %08X)", unsigned(m->expected_crc32));
  }
}

// ---- Headline, report and queries ------------------------------------------------------

int32_t launcher_model_rom_headline(const LauncherModel* m, char* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  if (!m) return 0;
  // Each format holds exactly one %s for the media label, because the single lm_appendf call at
  // the end passes one argument for whichever format was chosen.
  const char* format = "%s not recognized";
  switch (m->rom_status) {
    case ROM_VERIFIED:
      format = "%s verified";
      break;
    case ROM_NOT_VERIFIED:
      format = "%s not verified";
      break;
    case ROM_WRONG:
      format = "Wrong %s";
      break;
    case ROM_NOT_RECOGNIZED:
      format = "%s not recognized";
      break;
    case ROM_ARCHIVE:
      format = "Archive, not a %s";
      break;
    case ROM_UNREADABLE:
      format = "%s unreadable";
      break;
    default:
      // A status outside the named ones still depends on the selection: a selected ROM reads as
      // not recognized, and no selection gives for example "No ROM loaded".
      format = m->rom_selected ? "%s not recognized" : "No %s loaded";
      break;
  }
  lm_appendf(buffer, size, format, media_label(m));
  return int32_t(strlen(buffer));
}

// Builds the text line by line and leaves out what is unknown. The result is the length of the
// text in the buffer.
int32_t launcher_model_rom_report(const LauncherModel* m, char* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  if (!m) return 0;
  char headline[128];
  launcher_model_rom_headline(m, headline, sizeof headline);
  lm_appendf(buffer, size, "%s: %s\n", m->title ? m->title : "", headline);
  lm_appendf(buffer, size, "File: %s\n", m->rom_selected && m->rom_path[0] ? m->rom_path : "(none)");
  // Identification writes the three digests together, so an empty SHA-256 text stands for all of
  // them being absent.
  if (m->rom_sha256[0]) {
    lm_appendf(buffer, size, "SHA-256: %s\n", m->rom_sha256);
    lm_appendf(buffer, size, "SHA-1: %s\n", m->rom_sha1);
    lm_appendf(buffer, size, "CRC32: %s\n", m->rom_crc32);
  }
  if (m->rom_dump_name[0]) lm_appendf(buffer, size, "Identified as: %s\n", m->rom_dump_name);
  char need[LM_ROM_REQUIREMENT_SIZE];
  lm_rom_requirement(m, need);
  if (need[0]) lm_appendf(buffer, size, "Required: %s\n", need);
  if (m->rom_note[0]) lm_appendf(buffer, size, "%s\n", m->rom_note);
  return int32_t(strlen(buffer));
}

// Tells whether there is anything to verify against. lm_persist_cart_rom uses it to decide whether
// an unverified ROM may be remembered.
int32_t launcher_model_rom_has_fingerprint(const LauncherModel* m) {
  return m && (has_expectations(m) || any_accepted_dump(m));
}

// The status alone is not enough: a verified status counts only while a ROM is selected.
int32_t launcher_model_rom_verified(const LauncherModel* m) {
  return m && m->rom_selected && m->rom_status == ROM_VERIFIED;
}

const char* launcher_model_rom_path(const LauncherModel* m) { return m ? m->rom_path : ""; }

// The effective path wins when it is set; otherwise the path of the chosen ROM is returned.
const char* launcher_model_effective_rom_path(const LauncherModel* m) {
  if (!m) return "";
  return m->effective_rom_path[0] ? m->effective_rom_path : m->rom_path;
}

// ---- The disc set ----------------------------------------------------------------------

namespace {

// Guards every per-slot function below, so an out-of-range slot or a model without discs gives an
// empty text or 0 instead of an array access.
bool in_set(const LauncherModel* m, int32_t slot) { return m && m->discs && slot >= 0 && slot < m->disc_count; }

}  // namespace

int32_t launcher_model_disc_count(const LauncherModel* m) { return m && m->discs ? m->disc_count : 0; }

int32_t launcher_model_disc_selected(const LauncherModel* m) {
  const int32_t n = launcher_model_disc_count(m);
  if (n == 0) return -1;
  // The stored selection may lie outside the set, so it is pulled to the nearest slot on reading
  // and the field itself is left alone. With 3 discs, 7 reads as 2 and -4 as 0.
  return m->disc_selected < 0 ? 0 : m->disc_selected >= n ? n - 1 : m->disc_selected;
}

// The host's number is used when positive; otherwise the slot's position counts from 1, so slot 0
// is disc 1.
int32_t launcher_model_disc_number(const LauncherModel* m, int32_t slot) {
  if (!in_set(m, slot)) return 0;
  return m->discs[slot].number > 0 ? m->discs[slot].number : slot + 1;
}

// The model is not const because a generated label is written into it. Each slot has its own
// buffer, so labels of different slots can be held at the same time.
const char* launcher_model_disc_label(LauncherModel* m, int32_t slot) {
  if (!in_set(m, slot)) return "";
  if (!empty(m->discs[slot].label)) return m->discs[slot].label;
  snprintf(m->disc_labels[slot], sizeof m->disc_labels[slot], "Disc %d", int(launcher_model_disc_number(m, slot)));
  return m->disc_labels[slot];
}

// A path set for the slot overrides the host's default. The readiness test and the saving code
// both go through this rule, so they agree on which file is meant.
const char* launcher_model_disc_path(const LauncherModel* m, int32_t slot) {
  if (!in_set(m, slot)) return "";
  if (m->disc_paths[slot][0]) return m->disc_paths[slot];
  return m->discs[slot].default_path ? m->discs[slot].default_path : "";
}

const char* launcher_model_disc_suggested_name(const LauncherModel* m, int32_t slot) {
  if (!in_set(m, slot)) return "";
  return lm_file_name_part(m->discs[slot].default_path);
}

int32_t launcher_model_disc_ready(const LauncherModel* m, int32_t slot) {
  return in_set(m, slot) && lm_file_readable(launcher_model_disc_path(m, slot));
}

// Adds up the 0 or 1 of each slot. Every call probes the files again, so the count follows discs
// that appear or vanish.
int32_t launcher_model_discs_ready_count(const LauncherModel* m) {
  int32_t n = 0;
  for (int32_t slot = 0; slot < launcher_model_disc_count(m); ++slot) n += launcher_model_disc_ready(m, slot);
  return n;
}

// ---- Remembered media ------------------------------------------------------------------

namespace {

// Writes text and a line feed to path through the atomic replace, or removes
// the file for an empty text.
int32_t write_line_file(const char* path, const char* text) {
  // A file that was already absent counts as success, since the wanted state is reached either
  // way.
  if (empty(text)) return lm_remove_utf8(path) || platform_path_missing(path);
  char* native = lm_native_save_path_wide(path);
  // The converted path is owned here and is freed only after the store, which uses it twice.
  if (!native) return 0;
  std::string line = std::string(text) + "\n";
  const int stored = platform_atomic_store_in_place(platform_atomic_file_store(native, line.data(), line.size()),
                                                    native, "launcher");
  free(native);
  return stored;
}

// The program's folder, or false when it cannot be found.
bool program_folder(char* out, size_t cap) { return lm_program_folder(out, (unsigned long)cap) != 0; }

}  // namespace

// Remembers a single selected ROM for the next start. Set-ups with a pending build offer, several
// discs or a disc BIOS profile are left out, as is a file that cannot be read now. The path goes
// to the working folder and, when it can be found, to the program's folder, the two places
// lm_try_cached_rom_name looks.
void lm_persist_cart_rom(LauncherModel* m) {
  if (!m || m->build_offered || m->disc_count > 1 || (m->profile && m->profile->disc_bios)) return;
  if (!m->rom_selected || !m->rom_path[0] || !lm_file_readable(m->rom_path)) return;
  // When the host can tell right from wrong, only a verified ROM is remembered. Without any
  // fingerprint every readable file qualifies.
  if (launcher_model_rom_has_fingerprint(m) && m->rom_status != ROM_VERIFIED) return;
  char absolute[LM_CACHE_LINE_MAX + 1];
  // A relative path would point elsewhere when the next run starts in another folder. The buffer
  // matches the reader's line limit, so a path that fits here is read back whole.
  if (!platform_path_absolute(m->rom_path, absolute, sizeof absolute)) return;
  const char* name = empty(m->rom_cache_path) ? "rom.cfg" : m->rom_cache_path;
  write_line_file(name, absolute);
  char folder[FOLDER_MAX + 1], path[SIDECAR_PATH_MAX + 1];
  if (program_folder(folder, sizeof folder) && lm_cache_candidate_path(folder, name, path, sizeof path))
    write_line_file(path, absolute);
}

// Saves the whole media choice, with absent parts as empty texts, so that a ROM or BIOS no longer
// chosen also loses its file. The host's callback runs in either case, even when it saves the
// media itself and no files are written here.
void lm_persist_setup_sidecars(LauncherModel* m) {
  if (!m) return;
  const char* rom = m->rom_selected ? m->rom_path : "";
  const char* bios = m->media_setup && m->settings.bios_path[0] ? m->settings.bios_path : "";
  const int32_t discs = launcher_model_disc_count(m);
  // The arrays have room for LAUNCHER_MODEL_DISCS slots, so the disc count must stay within that.
  // This array lives only until the function returns, so a callback that needs it later has to
  // copy it.
  const char* disc_paths[LAUNCHER_MODEL_DISCS] = {};
  char disc_text[DISC_TEXT_SIZE] = {};
  for (int32_t slot = 0; slot < discs; ++slot) {
    disc_paths[slot] = launcher_model_disc_path(m, slot);
    lm_appendf(disc_text, sizeof disc_text, "%s%s", slot ? "\n" : "", disc_paths[slot]);
  }
  // The disc file gets one path per line for a set of several discs with at least one readable,
  // and otherwise the same text as the ROM file.
  const char* disc = discs > 1 && launcher_model_discs_ready_count(m) > 0 ? disc_text : rom;

  if (!m->host_saves_media) {
    // Three entries are enough for the working folder, the program's folder and the relaunch
    // target's folder. A folder that cannot be found takes no entry, and the next one moves up.
    char folders[3][FOLDER_MAX + 1] = {};
    int n = 1;  // the working folder: bare names
    if (program_folder(folders[n], sizeof folders[n])) ++n;
    if (m->relaunch_path[0]) {
      // The length up to the file name keeps the trailing separator: "games/play.exe" gives
      // "games/", and lm_write_sidecar_in_dir adds no second one.
      const size_t length = size_t(lm_file_name_part(m->relaunch_path) - m->relaunch_path);
      // A folder too long for the entry is left out rather than cut, because a cut path would name
      // a different folder.
      if (length <= FOLDER_MAX) {
        memcpy(folders[n], m->relaunch_path, length);
        folders[n][length] = 0;
        ++n;
      }
    }
    for (int i = 0; i < n; ++i) {
      lm_write_sidecar_in_dir(folders[i], "rom.cfg", rom);
      lm_write_sidecar_in_dir(folders[i], "disc.cfg", disc);
      lm_write_sidecar_in_dir(folders[i], "bios.cfg", bios);
    }
  }

  // The disc callback is preferred for a set of several discs. If the host gave none, the plain
  // callback still reports the ROM and BIOS.
  if (discs > 1 && m->discs_saved)
    m->discs_saved(m->media_saved_user, disc_paths, discs, bios);
  else if (m->media_saved)
    m->media_saved(m->media_saved_user, rom, bios);
}

// Tries the name in the working folder, then in the program's folder. A file that is missing,
// empty or names an unreadable ROM does not end the search, so the second place can still succeed.
// The output is written only on success.
int32_t lm_try_cached_rom_name(const char* name, char* out, size_t out_size) {
  if (empty(name) || !out || out_size == 0) return 0;
  char folder[FOLDER_MAX + 1], candidate[SIDECAR_PATH_MAX + 1];
  for (int pass = 0; pass < 2; ++pass) {
    const char* path = name;
    if (pass == 1) {
      if (!program_folder(folder, sizeof folder) || !lm_cache_candidate_path(folder, name, candidate, sizeof candidate))
        return 0;
      path = candidate;
    }
    char* native = lm_native_save_path_wide(path);
    FILE* f = native ? fopen(native, "rb") : nullptr;
    // Freed before the result of the open is checked, so both outcomes release it; freeing null
    // does nothing.
    free(native);
    if (!f) continue;
    char line[LM_CACHE_LINE_MAX + 1];
    size_t n = 0;
    // Reads the first line only, and the length test comes first so that no character is taken
    // once the buffer is full. One byte stays free for the terminator.
    for (int c; n < LM_CACHE_LINE_MAX && (c = fgetc(f)) != EOF && c != '\n';) line[n++] = char(c);
    fclose(f);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) --n;
    line[n] = 0;
    // The strict comparison leaves room for the terminator, which the copy below includes.
    if (n > 0 && n < out_size && lm_file_readable(line)) {
      memcpy(out, line, n + 1);
      return 1;
    }
  }
  return 0;
}

// ---- Path helpers ----------------------------------------------------------------------

int32_t lm_cache_candidate_path(const char* folder, const char* name, char* buffer, size_t size) {
  if (empty(name) || !buffer || size == 0) return 0;
  // Reading the second character is in bounds because the name is not empty, so at worst it is the
  // terminator.
  const bool own_folder = strchr(name, '/') || strchr(name, '\\') || name[1] == ':';
  const int n =
      own_folder || empty(folder) ? snprintf(buffer, size, "%s", name) : snprintf(buffer, size, "%s/%s", folder, name);
  return n >= 0 && size_t(n) < size;
}

// Only the part after the folder counts, and case matters: "a/rom.cfg" and "rom.cfg" are the same
// name, "ROM.cfg" is another. An empty name equals nothing.
int32_t lm_same_cache_name(const char* a, const char* b) {
  if (empty(a) || empty(b)) return 0;
  return strcmp(lm_file_name_part(a), lm_file_name_part(b)) == 0;
}

// An empty or null folder means the working folder. An empty text removes the file through
// write_line_file, which is how a cleared choice is forgotten.
int32_t lm_write_sidecar_in_dir(const char* folder, const char* name, const char* text) {
  if (empty(name)) return 0;
  char path[SIDECAR_PATH_MAX + 1];
  const size_t length = folder ? strlen(folder) : 0;
  const bool ends_in_separator = length && (folder[length - 1] == '/' || folder[length - 1] == '\\');
  const int n = !length ? snprintf(path, sizeof path, "%s", name)
                        : snprintf(path, sizeof path, "%s%s%s", folder, ends_in_separator ? "" : "/", name);
  // A path that would be cut is refused, because writing or removing at a shortened path would
  // touch a different file.
  if (n < 0 || size_t(n) >= sizeof path) return 0;
  return write_line_file(path, text);
}

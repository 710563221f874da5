// Choosing what the game runs from: the ROM or disc image, the slots of a
// multi-disc set and the BIOS; the BIOS confirmation, swap and generation
// flows; and the gates of PLAY, the setup and the Mods view.
//
// Sections: helpers; selecting a ROM; disc slots; the BIOS check and its
// queries; choosing a BIOS; confirmation and generation; gates.
#include <cstdlib>
#include <cstring>

#include "launcher/core/launcher_files_internal.h"
#include "launcher/core/launcher_model.h"
#include "platform/files.h"

namespace {

// FULL_PATH_SIZE counts the terminator, while PATH_MAX_TEXT does not, so a buffer filled up to
// PATH_MAX_TEXT needs 512 bytes.
enum : size_t {
  ROM_ERROR_SIZE = 1024,  // the error buffer handed to rom_load
  FULL_PATH_SIZE = 261,   // an absolute BIOS path: at most 260 characters
  PATH_MAX_TEXT = 511,    // model paths
};

// The two rom_status values used here. A status of 0, set by clear_results, means no result yet,
// and load_file relies on that to recognise an empty file.
enum : int32_t { ROM_VERIFIED = 1, ROM_UNREADABLE = 6 };

const char kSbiText[] = "Select a supported disc first, then select its matching SBI file.";
const char kOpenBiosText[] = "Using OpenBIOS.";
// Stands in when the BIOS check asks for generation but gives no text of its own.
const char kRetailBiosText[] =
    "This retail BIOS is not compiled into the current build. Generate & rebuild to add it (or Use OpenBIOS).";
// The serial a disc gets when nothing checks it: a product code of ours.
const char kDefaultDiscSerial[] = "VASK-00001";

bool empty(const char* text) { return !text || !text[0]; }

// Folds ASCII letters only and ignores the locale, so other bytes of a path pass through
// unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

// Case does not matter: "game.SBI" matches, "game.sbi.bak" does not. A null path counts as length
// 0 and gives false.
bool ends_with_sbi(const char* path) {
  const size_t n = path ? strlen(path) : 0;
  if (n < 4) return false;
  const char* tail = path + n - 4;
  return tail[0] == '.' && lower(tail[1]) == 's' && lower(tail[2]) == 'b' && lower(tail[3]) == 'i';
}

// Divides the two kinds of system: with disc_bios the gates go by disc_verdict, without it by the
// ROM fingerprint and rom_status.
bool disc_system(const LauncherModel* m) { return m->profile && m->profile->disc_bios; }

// The size text doubles as a flag. select_image writes "--" when no size could be measured, so
// changing that marker there without changing it here would open the gates.
bool rom_unreadable(const LauncherModel* m) { return strcmp(m->rom_size_text, "--") == 0; }

// Verdict 0 is also what clear_disc_check leaves, so a disc nobody has checked is refused. A
// verdict of 2 passes here, although the Mods view and netplay insist on 1.
bool verdict_refused(const LauncherModel* m) { return m->disc_verdict == 0 || m->disc_verdict == 3; }

// The size text of a file of n bytes: megabytes with two decimals and whole
// megabits.
void size_text(LauncherModel* m, uint64_t n, bool host_form) {
  // A megabit is 131072 bytes, hence the shift by 17. For 1572864 bytes this gives 1.50 and 12,
  // printed as "1.50 MB (12 Mbit)".
  const double mb = double(n) / 1048576.0;
  // The two forms produce the same layout and differ only in the integer type the megabits are
  // passed as.
  if (host_form)
    snprintf(m->rom_size_text, sizeof m->rom_size_text, "%.2f MB (%zu Mbit)", mb, size_t(n >> 17));
  else
    snprintf(m->rom_size_text, sizeof m->rom_size_text, "%.2f MB (%ld Mbit)", mb, long(n >> 17));
}

// The absolute form of a BIOS path, cut to 511 characters; the given text
// when it cannot be made absolute; empty for an empty path.
void absolute_bios_path(const char* path, char out[FERROX_LAUNCHER_PATH]) {
  // Cleared before the early return, so callers can compare or store the result even when the path
  // was null or empty.
  out[0] = 0;
  if (empty(path)) return;
  char full[FULL_PATH_SIZE];
  safe_copy(out, FERROX_LAUNCHER_PATH, platform_path_absolute(path, full, sizeof full) ? full : path);
}

void persist(LauncherModel* m) { lm_persist_setup_sidecars(m); }

// ---- Selecting a ROM ---------------------------------------------------------------------

void clear_results(LauncherModel* m) {
  // An empty size text is how select_image later sees that nothing was measured, so this has to
  // run before the image is loaded.
  m->rom_size_text[0] = 0;
  m->rom_crc32_match = m->rom_sha256_match = m->rom_sha1_match = 0;
  m->rom_status = 0;
  m->rom_sha256[0] = m->rom_sha1[0] = m->rom_crc32[0] = 0;
  m->rom_dump_name[0] = 0;
  m->rom_note[0] = 0;
}

void unreadable(LauncherModel* m, const char* note) {
  m->rom_status = ROM_UNREADABLE;
  safe_copy(m->rom_note, sizeof m->rom_note, note);
}

// A cartridge image through the host's loader.
void load_through_host(LauncherModel* m) {
  uint8_t* image = nullptr;
  size_t size = 0;
  char error[ROM_ERROR_SIZE] = {};
  const int32_t ok = m->rom_load(m->rom_load_user, m->rom_path, &image, &size, error, sizeof error);
  // The host may fill the whole buffer without ending the string, so the last byte is forced to
  // zero before the text is used.
  error[ROM_ERROR_SIZE - 1] = 0;
  // Success is believed only together with a non-null image and a size above zero; otherwise the
  // host's own message is preferred to the general one.
  if (!ok || !image || size == 0) {
    unreadable(m, error[0] ? error : "This file could not be read.");
  } else {
    size_text(m, size, true);
    lm_identify_rom(m, image, size);
  }
  // Tested apart from success, because a failing loader may still have set the pointer. The image
  // goes back through the host's rom_free, and only after lm_identify_rom is done with it.
  if (image) m->rom_free(m->rom_load_user, image);
}

// A cartridge image read from its file.
void load_file(LauncherModel* m) {
  // The converted path is a heap string owned by this function and freed right after the open. A
  // failed conversion takes the same way out as a failed open.
  char* native = lm_native_save_path_wide(m->rom_path);
  uint64_t size = 0;
  const int fd = native ? platform_file_open_regular(native, &size) : -1;
  free(native);
  if (fd < 0) {
    unreadable(m, "This file could not be opened. It may have been moved or deleted.");
    return;
  }
  if (size > 0) {
    size_text(m, size, false);
    // Where size_t is 32 bits, a file of 4 GB or more would have its size cut by the cast, so no
    // memory is requested. The null pointer then ends in the same note as a failed read.
    uint8_t* bytes = size <= SIZE_MAX ? static_cast<uint8_t*>(malloc(size_t(size))) : nullptr;
    // A short read counts as a failure; hashing a partly filled buffer would identify the wrong
    // data.
    if (bytes && platform_file_read(fd, bytes, size_t(size)) == (long long)size)
      lm_identify_rom(m, bytes, size_t(size));
    else
      unreadable(m, "This file could not be read.");
    free(bytes);
  }
  platform_file_close(fd);
  // A zero-length file skips the block above and still has the status 0 from clear_results, which
  // is what this tests.
  if (m->rom_status == 0) unreadable(m, "This file is empty.");
}

// A disc image is only measured; the disc check identifies it.
void measure_disc(LauncherModel* m) {
  char* native = lm_native_save_path_wide(m->rom_path);
  uint64_t size = 0;
  const int fd = native ? platform_file_open_regular(native, &size) : -1;
  free(native);
  // No error is noted here. The size text stays empty, select_image turns it into "--", and the
  // gates then treat the disc as unreadable.
  if (fd < 0) return;
  if (size > 0) size_text(m, size, false);
  platform_file_close(fd);
}

// The slot of the set that holds the selected ROM: its image is the same
// path or has the same lower-case file stem.
int32_t matching_slot(const LauncherModel* m) {
  char stem[LM_PATH_STEM_SIZE];
  lm_path_stem(m->rom_path, stem);
  for (int32_t slot = 0; slot < launcher_model_disc_count(m); ++slot) {
    const char* image = launcher_model_disc_path(m, slot);
    if (empty(image)) continue;
    // Both tests are made slot by slot, so the lowest slot matching in either way wins, even if a
    // later slot holds the exact path.
    if (strcmp(image, m->rom_path) == 0) return slot;
    char other[LM_PATH_STEM_SIZE];
    lm_path_stem(image, other);
    // An empty stem is no evidence of a match; without this test two paths lacking a stem would
    // count as the same disc.
    if (stem[0] && strcmp(stem, other) == 0) return slot;
  }
  return -1;
}

// Keeps disc_selected at -1 without a disc set and inside 0..count-1 with one. A selected ROM that
// belongs to no slot replaces the path of the current slot, so the set and rom_path agree.
void place_in_disc_set(LauncherModel* m) {
  const int32_t count = launcher_model_disc_count(m);
  if (count < 1) {
    m->disc_selected = -1;
    return;
  }
  // Must come before the copy below, which uses disc_selected as an array index.
  if (m->disc_selected < 0 || m->disc_selected >= count) m->disc_selected = 0;
  if (m->rom_selected) {
    const int32_t slot = matching_slot(m);
    if (slot >= 0)
      m->disc_selected = slot;
    else
      safe_copy(m->disc_paths[m->disc_selected], sizeof m->disc_paths[0], m->rom_path);
  }
  m->settings.disc_number = m->discs ? launcher_model_disc_number(m, m->disc_selected) : 0;
}

// Besides blanking the texts this sets the verdict to 0, so the gates stay shut until check_disc
// finds an answer.
void clear_disc_check(LauncherModel* m) {
  m->disc_serial[0] = m->disc_region[0] = 0;
  m->disc_region_matches = 0;
  m->disc_verdict = 0;
  m->disc_tracks = 0;
  m->disc_tracks_ok = 0;
  m->disc_title[0] = 0;
  m->disc_check_note[0] = 0;
  m->disc_sbi_state = 0;
}

// Asks up to three sources in turn and stops at the first that answers: the host's disc_identify,
// the profile's disc_check, then the built-in default. Old results are cleared first, so a
// deselected ROM cannot keep an earlier verdict.
void check_disc(LauncherModel* m) {
  clear_disc_check(m);
  if (m->disc_identify && m->rom_selected) {
    // Starts zeroed, so a field the callback leaves alone reads as 0 or as an empty text.
    FerroxLauncherCDiscCheck r = {};
    if (m->disc_identify(m->rom_path, &r)) {
      safe_copy(m->disc_serial, sizeof m->disc_serial, r.serial);
      safe_copy(m->disc_region, sizeof m->disc_region, r.region);
      m->disc_region_matches = r.region_matches != 0;
      m->disc_verdict = r.verdict;
      m->disc_tracks = r.tracks;
      m->disc_tracks_ok = r.tracks_ok;
      safe_copy(m->disc_title, sizeof m->disc_title, r.title);
      safe_copy(m->disc_check_note, sizeof m->disc_check_note, r.note);
      m->disc_sbi_state = r.sbi_state;
      // The findings are already in the model when the abort is recorded. host_abort also closes
      // the Mods view.
      if (r.abort) {
        m->host_abort = 1;
        m->result_request = 2;
      }
      return;
    }
  }
  if (m->profile && m->profile->disc_check) {
    FerroxLauncherCDiscCheck r = {};
    if (m->profile->disc_check(m, &r)) return;
  }
  if (!m->rom_selected) return;
  // With no check to object, the disc is accepted with verdict 1 and a matching region.
  // disc_tracks_ok stays 0, so netplay remains closed, and so does finishing the setup where
  // netplay is available.
  safe_copy(m->disc_serial, sizeof m->disc_serial, kDefaultDiscSerial);
  safe_copy(m->disc_region, sizeof m->disc_region, empty(m->region) ? "NTSC-U" : m->region);
  m->disc_region_matches = 1;
  m->disc_verdict = 1;
}

bool crc32_is_expected(const LauncherModel* m) {
  // The stored CRC is hexadecimal text. An empty one is ruled out first, since strtoul would turn
  // it into 0 and could match an expected value of 0.
  return m->rom_crc32[0] && uint32_t(strtoul(m->rom_crc32, nullptr, 16)) == m->expected_crc32;
}

// Selection without the SBI routing, for a path that is a disc image.
void select_image(LauncherModel* m, const char* path) {
  char chosen[FERROX_LAUNCHER_PATH];
  safe_copy(chosen, sizeof chosen, path);  // path may live in the model
  // The order of the steps below counts: old results go first, loading fills the CRC that the MSU1
  // prompt compares, and the BIOS check comes last because it is handed the new ROM path.
  m->error_text[0] = 0;
  m->rom_selected = chosen[0] != 0;
  safe_copy(m->rom_path, sizeof m->rom_path, chosen);

  m->effective_rom_path[0] = 0;
  m->effective_rom_sha1[0] = 0;
  safe_copy(m->rom_name, sizeof m->rom_name, m->rom_selected ? lm_file_name_part(m->rom_path) : "(none)");
  clear_results(m);

  if (disc_system(m)) {
    if (m->rom_selected) measure_disc(m);
  } else if (m->rom_selected) {
    if (m->rom_load)
      load_through_host(m);
    else
      load_file(m);
  }
  // Covers both an unreadable image and no selection at all; rom_unreadable looks for exactly this
  // text.
  if (!m->rom_size_text[0]) safe_copy(m->rom_size_text, sizeof m->rom_size_text, "--");

  place_in_disc_set(m);
  if (disc_system(m)) check_disc(m);
  // Offered only for the expected ROM, as told by the CRC just computed, and no longer once the
  // prompt has been handled.
  m->msu1_prompt_pending = m->msu1_offered && !empty(m->msu1_patch_path) && m->rom_selected &&
                           crc32_is_expected(m) && !m->msu1_prompt_handled;
  // Only bios_check is repeated, because it receives the ROM path. bios_check_simple sees nothing
  // but the BIOS path, which has not changed.
  if (m->media_setup && m->bios_check) launcher_model_refresh_bios_status(m);
}

// An SBI file is merged into the selected disc; the merged image is selected.
void merge_sbi(LauncherModel* m, const char* sbi_path) {
  m->error_text[0] = 0;
  // A refusal leaves the current selection as it was and only sets the error text.
  if (!m->rom_selected || !m->rom_path[0] || !m->sbi_merge) {
    safe_copy(m->error_text, sizeof m->error_text, kSbiText);
    return;
  }
  char disc[FERROX_LAUNCHER_PATH], output[FERROX_LAUNCHER_PATH] = {};
  // The callback gets a copy, so its input does not point into the model while it writes its
  // output and error text.
  safe_copy(disc, sizeof disc, m->rom_path);
  if (!m->sbi_merge(disc, sbi_path, output, sizeof output, m->error_text, sizeof m->error_text)) {
    // The error buffer was written by the callback, so its end is enforced here on failure and
    // again below on success.
    m->error_text[sizeof m->error_text - 1] = 0;
    return;
  }
  output[sizeof output - 1] = 0;
  m->error_text[sizeof m->error_text - 1] = 0;
  // The merged image goes through the lock again but never back into the
  // merge: an output that kept the ".sbi" name would merge for ever.
  if (m->host_rom && strcmp(output, m->rom_path) != 0) return;
  select_image(m, output);
}

// ---- Disc slots --------------------------------------------------------------------------

bool valid_slot(const LauncherModel* m, int32_t slot) { return slot >= 0 && slot < launcher_model_disc_count(m); }

// The word must be given in lower case, as only the text is folded. A text that ends early stops
// the comparison at its terminator, so nothing beyond it is read.
bool word_at(const char* text, const char* word) {
  for (; *word; ++text, ++word)
    if (lower(*text) != *word) return false;
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The anchor's path with every "<word><sep><from>" not followed by a digit
// (word in any case, kept as written) turned into "<word><sep><to>". False
// without a replacement or when the result is longer than 511 characters.
bool sibling_candidate(const char* anchor, const char* word, const char* sep, int32_t from, int32_t to,
                       char out[FERROX_LAUNCHER_PATH]) {
  char from_text[16], to_text[16];
  snprintf(from_text, sizeof from_text, "%d", int(from));
  snprintf(to_text, sizeof to_text, "%d", int(to));
  const size_t word_n = strlen(word), sep_n = strlen(sep), from_n = strlen(from_text), to_n = strlen(to_text);
  size_t o = 0;
  int replaced = 0;
  for (const char* p = anchor; *p;) {
    const char* q = p + word_n;
    // The order of the tests keeps reads inside the string: q is looked at only once the word has
    // matched. With from 1, "Disc 1" matches but "Disc 10" does not, because a digit follows.
    if (word_at(p, word) && strncmp(q, sep, sep_n) == 0 && strncmp(q + sep_n, from_text, from_n) == 0 &&
        !is_digit(q[sep_n + from_n])) {
      // Word and separator are copied from the anchor, which keeps their case. For "Game (Disc
      // 1).cue" and to 2, keep is 5: "Disc " is copied, "2" is added and p moves past the "1".
      // Folder names change too, so "Disc 1/Disc 1.cue" becomes "Disc 2/Disc 2.cue".
      const size_t keep = word_n + sep_n;
      // Checked before writing, so the terminator after the loop still has room.
      if (o + keep + to_n > PATH_MAX_TEXT) return false;
      memcpy(out + o, p, keep);
      memcpy(out + o + keep, to_text, to_n);
      o += keep + to_n;
      p = q + sep_n + from_n;
      ++replaced;
      continue;
    }
    if (o + 1 > PATH_MAX_TEXT) return false;
    out[o++] = *p++;
  }
  out[o] = 0;
  return replaced > 0;
}

// ---- The BIOS ----------------------------------------------------------------------------

// The host's check of path, or 0 when it has none (*checked false).
int32_t host_bios_check(LauncherModel* m, const char* path, FerroxLauncherCBiosCheck* r, bool* checked) {
  *r = FerroxLauncherCBiosCheck{};
  *checked = m->bios_check || m->bios_check_simple;
  // bios_check takes precedence over bios_check_simple and also learns the selected ROM, as an
  // empty text when there is none. With neither, ok stays 0, so callers must look at *checked
  // before they read 0 as a failure.
  int32_t ok = 0;
  if (m->bios_check)
    ok = m->bios_check(m->bios_check_user, path, m->rom_selected ? m->rom_path : "", r);
  else if (m->bios_check_simple)
    ok = m->bios_check_simple(path, r);
  r->text[sizeof r->text - 1] = 0;
  return ok;
}

// These three fields belong together: the path awaiting a decision, the path to go back to, and
// whether that saved path counts.
void clear_swap(LauncherModel* m) {
  m->bios_pending_path[0] = 0;
  m->bios_saved_path[0] = 0;
  m->bios_swap_active = 0;
}

// Makes a BIOS choice final. Clearing the swap means a later revert cannot undo it, and the status
// is refreshed before the setup is saved.
void take_bios(LauncherModel* m, const char* path) {
  safe_copy(m->settings.bios_path, sizeof m->settings.bios_path, path);
  clear_swap(m);
  launcher_model_refresh_bios_status(m);
  persist(m);
}

bool bios_path_set(const LauncherModel* m) { return m->settings.bios_path[0] != 0; }

// bios_needs_generation comes from the last launcher_model_refresh_bios_status, so that must have
// run since the path changed.
bool regen_needed(const LauncherModel* m) {
  return m->build_offered && m->media_setup && bios_path_set(m) && m->bios_needs_generation;
}

// What the BIOS generation does once its caller's own first steps are done.
void run_generation(LauncherModel* m) {
  // Takes the first route that is possible: preparing the BIOS alone, then, once any offered
  // toolchain is ready, preparing the selected disc. Where no route is open, a swap in progress is
  // undone or the setup is shown again. Reverting does nothing if no swap is active, so callers
  // without one can come here too.
  if (!m->build_offered) {
    launcher_model_bios_swap_revert(m);
    m->return_to_setup = 0;
    return;
  }
  m->setup_active = 0;
  m->bios_confirm_pending = 0;
  m->bios_play_prompt = 0;
  if (m->bios_prepare && bios_path_set(m)) {
    launcher_model_begin_bios_prepare(m);
    return;
  }
  if (m->toolchain_offered) {
    // Probed again each time, since the toolchain may have been installed after the last look. A
    // ready state is never withdrawn here.
    if (m->toolchain_present && m->toolchain_present()) m->toolchain_ready = 1;
    if (!m->toolchain_ready) {
      // When the user came from the setup, or a regeneration is wanted, the setup opens at step 0
      // and the swap stays in place. Otherwise the old BIOS is restored.
      if (m->return_to_setup || m->bios_regen) {
        m->setup_active = 1;
        m->setup_step = 0;
        m->return_to_setup = 0;
      } else {
        launcher_model_bios_swap_revert(m);
      }
      return;
    }
  }
  if (m->rom_selected && (m->disc_prepare || m->setup_prepare)) {
    // Saved before the job starts, so the setup on disk already names the BIOS being generated.
    persist(m);
    launcher_model_start_prepare_disc(m, m->rom_path);
    return;
  }
  // Nothing can be generated without a disc and a prepare callback, so the old BIOS returns and
  // the setup opens at step 1.
  launcher_model_bios_swap_revert(m);
  m->setup_active = 1;
  m->setup_step = 1;
  m->return_to_setup = 0;
}

}  // namespace

// ---- Selecting a ROM ---------------------------------------------------------------------

void launcher_model_set_rom(LauncherModel* m, const char* path) {
  if (!m) return;
  // When the host fixes the ROM, only the very same path is let through, which still allows the
  // image to be loaded and checked again.
  if (m->host_rom && (!path || strcmp(path, m->rom_path) != 0)) return;
  if (ends_with_sbi(path)) {
    merge_sbi(m, path);
    return;
  }
  select_image(m, path);
}

// ---- Disc slots --------------------------------------------------------------------------

void launcher_model_select_disc(LauncherModel* m, int32_t slot) {
  // Choosing the current slot again does nothing, which avoids another load.
  if (!m || !valid_slot(m, slot) || slot == m->disc_selected) return;
  // Set before the ROM is loaded, because place_in_disc_set starts from this slot and writes the
  // path there if no slot matches.
  m->disc_selected = slot;
  launcher_model_set_rom(m, launcher_model_disc_path(m, slot));
}

void launcher_model_set_disc_path(LauncherModel* m, int32_t slot, const char* path) {
  if (!m || !valid_slot(m, slot)) return;
  if (ends_with_sbi(path)) {
    const char* image = launcher_model_disc_path(m, slot);
    // The file is merged into the image of this slot, which need not be the selected one, so the
    // slot must already hold a disc.
    if (!m->discs || empty(image) || !m->sbi_merge) {
      safe_copy(m->error_text, sizeof m->error_text, kSbiText);
      return;
    }
    m->error_text[0] = 0;
    char disc[FERROX_LAUNCHER_PATH], output[FERROX_LAUNCHER_PATH] = {};
    safe_copy(disc, sizeof disc, image);
    const int32_t ok = m->sbi_merge(disc, path, output, sizeof output, m->error_text, sizeof m->error_text);
    m->error_text[sizeof m->error_text - 1] = 0;
    output[sizeof output - 1] = 0;
    // A failed merge leaves the slot with its former image and the callback's error text.
    if (ok) safe_copy(m->disc_paths[slot], sizeof m->disc_paths[slot], output);
    return;
  }
  safe_copy(m->disc_paths[slot], sizeof m->disc_paths[slot], path);
  // Filling any other slot only stores the path; the selected slot also has to load its new image.
  if (slot == launcher_model_disc_selected(m)) launcher_model_set_rom(m, launcher_model_disc_path(m, slot));
}

// Derives the missing discs of a set from the name of one that is present. With disc 1 at "Game
// (Disc 1).cue", slot 2 is tried as "Game (Disc 2).cue" and filled only if that file is readable.
// Returns the number of slots filled.
int32_t launcher_model_autofill_sibling_discs(LauncherModel* m) {
  const int32_t count = launcher_model_disc_count(m);
  if (count < 2) return 0;
  int32_t anchor = -1;
  for (int32_t slot = 0; slot < count && anchor < 0; ++slot)
    if (launcher_model_disc_ready(m, slot)) anchor = slot;
  if (anchor < 0) return 0;
  char anchor_path[FERROX_LAUNCHER_PATH];
  // Copied because launcher_model_set_disc_path changes the model inside the loop.
  safe_copy(anchor_path, sizeof anchor_path, launcher_model_disc_path(m, anchor));
  const int32_t from = launcher_model_disc_number(m, anchor);
  // Tried in the order "disc 1", "disc1", "cd 1", "cd1"; the first readable candidate wins. The
  // words must be lower case for word_at.
  static const char* const kWords[] = {"disc", "cd"};
  static const char* const kSeparators[] = {" ", ""};
  int32_t filled = 0;
  for (int32_t slot = 0; slot < count; ++slot) {
    if (slot == anchor || launcher_model_disc_ready(m, slot)) continue;
    const int32_t to = launcher_model_disc_number(m, slot);
    // Equal numbers would produce the anchor's own path, and one image would fill two slots.
    if (to == from) continue;
    bool done = false;
    for (const char* word : kWords) {
      for (const char* sep : kSeparators) {
        char candidate[FERROX_LAUNCHER_PATH];
        // Once done is set, the remaining spellings of both loops are skipped without building a
        // candidate.
        if (done || !sibling_candidate(anchor_path, word, sep, from, to, candidate)) continue;
        if (!lm_file_readable(candidate)) continue;
        launcher_model_set_disc_path(m, slot, candidate);
        done = true;
      }
    }
    filled += done;
  }
  return filled;
}

// ---- The BIOS check and its queries ------------------------------------------------------

void launcher_model_refresh_bios_status(LauncherModel* m) {
  if (!m) return;
  // Everything is reset first, so each early return below leaves a complete state, with the BIOS
  // not ok unless that branch says so.
  m->bios_ok = 0;
  m->bios_aux_flag = 0;
  m->bios_needs_generation = 0;
  m->bios_status[0] = 0;
  m->bios_not_required = 0;
  m->bios_rejected = 0;
  if (!m->media_setup) {
    // Without a media setup there is no BIOS to choose, and bios_ok is set so that the gates
    // testing it stay open.
    m->bios_ok = 1;
    return;
  }
  const char* path = m->settings.bios_path;
  FerroxLauncherCBiosCheck r;
  bool checked = false;
  const int32_t ok = host_bios_check(m, path, &r, &checked);
  // With no check from the host, an empty path means OpenBIOS and is fine, and a chosen file only
  // has to be readable.
  if (!checked) {
    if (!path[0]) {
      m->bios_ok = 1;
      safe_copy(m->bios_status, sizeof m->bios_status, kOpenBiosText);
    } else if (lm_file_readable(path)) {
      m->bios_ok = 1;
    } else {
      safe_copy(m->bios_status, sizeof m->bios_status, "BIOS file not found.");
    }
    return;
  }
  if (!ok) {
    safe_copy(m->bios_status, sizeof m->bios_status, "BIOS verification failed.");
    return;
  }
  m->bios_not_required = r.not_required != 0;
  // A BIOS that is not required counts as ok, even if the one given is not usable.
  m->bios_ok = r.usable || r.not_required;
  m->bios_aux_flag = r.aux_flag;
  safe_copy(m->bios_status, sizeof m->bios_status, r.text);
  // Generation only concerns a chosen file. With an empty path the flag stays 0, and the OpenBIOS
  // text appears only if the host supplied neither a status nor a label.
  if (path[0]) {
    m->bios_needs_generation = r.needs_generation != 0;
  } else if (!m->bios_status[0] && m->bios_ok && empty(m->bios_label)) {
    safe_copy(m->bios_status, sizeof m->bios_status, kOpenBiosText);
  }
}

bool launcher_model_bios_applies(const LauncherModel* m) { return m && m->media_setup && !m->bios_not_required; }

// Narrower than launcher_model_bios_applies: the BIOS matters here and the last check did not
// accept it.
bool launcher_model_bios_missing(const LauncherModel* m) {
  return m && m->media_setup && !m->bios_not_required && !m->bios_ok;
}

// True only when the BIOS is what stands in the way. A running job or a missing, unreadable or
// refused image gives false, so the BIOS is not blamed for those.
bool launcher_model_bios_blocks_play(const LauncherModel* m) {
  if (!m || !m->media_setup || m->job_running || !m->rom_selected || rom_unreadable(m)) return false;
  if (disc_system(m) && verdict_refused(m)) return false;
  if (!bios_path_set(m)) return false;
  if (m->bios_needs_generation) return true;
  // With a bios_label set, a status that is not ok does not block here; only the need for
  // generation does.
  return empty(m->bios_label) && !m->bios_ok;
}

// ---- Choosing a BIOS ---------------------------------------------------------------------

void launcher_model_request_bios_path(LauncherModel* m, const char* path) {
  // The candidate is checked before any setting changes. It is then taken at once, rejected with a
  // status text, held for confirmation, or, while the setup is open, swapped in provisionally.
  if (!m) return;
  char chosen[FERROX_LAUNCHER_PATH];
  absolute_bios_path(path, chosen);
  // Paths are the same only byte for byte: file names differ by case here.
  if (strcmp(chosen, m->settings.bios_path) == 0) return;

  FerroxLauncherCBiosCheck r;
  bool checked = false;
  const int32_t ok = host_bios_check(m, chosen, &r, &checked);
  // An empty path needs no confirmation, so going back to OpenBIOS always takes effect directly.
  if (!checked || !chosen[0]) {
    take_bios(m, chosen);
    return;
  }
  if (!ok) {
    // A failed check is handled as a need for generation, not as a rejection. The result is
    // cleared first, so nothing half-filled by the host decides the outcome.
    r = FerroxLauncherCBiosCheck{};
    safe_copy(r.text, sizeof r.text, "BIOS verification failed.");
    r.needs_generation = 1;
  }
  if (r.usable && !r.needs_generation) {
    take_bios(m, chosen);
    return;
  }
  if (!r.needs_generation) {
    // The configured BIOS stays in use; only the status text and bios_rejected tell of the refused
    // file.
    safe_copy(m->bios_status, sizeof m->bios_status, r.text[0] ? r.text : "That file is not a usable BIOS.");
    m->bios_rejected = 1;
    return;
  }
  safe_copy(m->bios_pending_path, sizeof m->bios_pending_path, chosen);
  // Kept in a local buffer because the refresh at the end clears bios_status; it is put back if
  // the refresh leaves no text.
  char text[sizeof m->bios_status];
  safe_copy(text, sizeof text, r.text[0] ? r.text : kRetailBiosText);
  safe_copy(m->bios_status, sizeof m->bios_status, text);
  // Outside the setup the path only waits in bios_pending_path, and settings.bios_path stays
  // unchanged until the user accepts.
  if (!m->setup_active) {
    m->bios_confirm_pending = 1;
    return;
  }
  // Only the first swap saves the old path. Going from A to B and then to C keeps A, so a revert
  // returns to A and not to the provisional B.
  if (!m->bios_swap_active) safe_copy(m->bios_saved_path, sizeof m->bios_saved_path, m->settings.bios_path);
  safe_copy(m->settings.bios_path, sizeof m->settings.bios_path, chosen);
  m->bios_swap_active = 1;
  launcher_model_refresh_bios_status(m);
  if (!m->bios_status[0]) safe_copy(m->bios_status, sizeof m->bios_status, text);
}

// Stores the path without the preceding check or confirmation of launcher_model_request_bios_path,
// and ends any swap in progress.
void launcher_model_set_bios_path(LauncherModel* m, const char* path) {
  if (!m) return;
  char chosen[FERROX_LAUNCHER_PATH];
  absolute_bios_path(path, chosen);
  take_bios(m, chosen);
}

// Keeps the BIOS now in the settings by forgetting the path to return to. Without an active swap
// it does nothing, so a path still awaiting confirmation survives.
void launcher_model_bios_swap_commit(LauncherModel* m) {
  if (!m || !m->bios_swap_active) return;
  clear_swap(m);
  persist(m);
}

void launcher_model_bios_swap_revert(LauncherModel* m) {
  if (!m || !m->bios_swap_active) return;
  // Must come before clear_swap, which blanks bios_saved_path.
  safe_copy(m->settings.bios_path, sizeof m->settings.bios_path, m->bios_saved_path);
  clear_swap(m);
  launcher_model_refresh_bios_status(m);
  persist(m);
}

// ---- Confirmation and generation ---------------------------------------------------------

void launcher_model_bios_confirm_accept(LauncherModel* m) {
  // During a job the request is ignored and the confirmation stays open.
  if (!m || m->job_running) return;
  m->bios_confirm_pending = 0;
  // The old path is saved before it is overwritten, and the swap is marked active before
  // run_generation, whose reverts would otherwise do nothing.
  safe_copy(m->bios_saved_path, sizeof m->bios_saved_path, m->settings.bios_path);
  safe_copy(m->settings.bios_path, sizeof m->settings.bios_path, m->bios_pending_path);
  m->bios_swap_active = 1;
  launcher_model_refresh_bios_status(m);
  run_generation(m);
}

void launcher_model_bios_confirm_cancel(LauncherModel* m) {
  if (!m) return;
  m->bios_confirm_pending = 0;
  // The settings never held the pending path, so dropping it is enough. The refresh below replaces
  // the status text that described it.
  m->bios_pending_path[0] = 0;
  if (m->return_to_setup) {
    m->return_to_setup = 0;
    m->setup_active = 1;
  }
  launcher_model_refresh_bios_status(m);
}

void launcher_model_bios_play_prompt(LauncherModel* m) {
  if (m) m->bios_play_prompt = 1;
}

void launcher_model_bios_play_cancel(LauncherModel* m) {
  if (m) m->bios_play_prompt = 0;
}

void launcher_model_bios_play_use_openbios(LauncherModel* m) {
  if (!m) return;
  m->bios_play_prompt = 0;
  // The empty path selects OpenBIOS and passes without a confirmation.
  launcher_model_request_bios_path(m, "");
}

void launcher_model_bios_play_generate(LauncherModel* m) {
  if (!m || m->job_running) return;
  m->bios_play_prompt = 0;
  // No swap is started: the BIOS to generate is already the configured one.
  run_generation(m);
}

// Gives the reason a needed generation cannot start. Null means either that it can start or that
// none is needed, so callers must also ask launcher_model_setup_needs_bios_regen.
const char* launcher_model_setup_bios_regen_blocker(const LauncherModel* m) {
  if (!m || !regen_needed(m)) return nullptr;
  if (m->job_running) return "Wait for the current job to finish";
  // Preparing the BIOS alone needs no disc, so the disc conditions below do not apply.
  if (m->bios_prepare) return nullptr;
  if (!m->disc_prepare && !m->setup_prepare) return "Generate is unavailable (project/SDK not found)";
  if (!m->rom_selected || rom_unreadable(m)) return "Select a disc image first";
  const int32_t discs = launcher_model_disc_count(m);
  if (discs >= 2 && launcher_model_discs_ready_count(m) < discs) return "Locate every disc of the set first";
  if (disc_system(m) && verdict_refused(m)) return "Disc image not accepted";
  return nullptr;
}

bool launcher_model_setup_needs_bios_regen(const LauncherModel* m) { return m && regen_needed(m); }

bool launcher_model_can_start_bios_regen(const LauncherModel* m) {
  return m && regen_needed(m) && !launcher_model_setup_bios_regen_blocker(m);
}

void launcher_model_setup_start_bios_regen(LauncherModel* m) {
  if (!launcher_model_can_start_bios_regen(m)) return;
  // Noted before run_generation clears setup_active; it is what lets a missing toolchain lead back
  // into the setup.
  if (m->setup_active) m->return_to_setup = 1;
  if (!m->job_running) run_generation(m);
}

bool launcher_model_bios_prepare_available(const LauncherModel* m) {
  return m && m->build_offered && m->bios_prepare;
}

// As with the note and button text below, a null model or an empty host text gives the built-in
// wording.
const char* launcher_model_bios_prepare_title(const LauncherModel* m) {
  return m && !empty(m->bios_prepare_title) ? m->bios_prepare_title : "Prepare this BIOS";
}

const char* launcher_model_bios_prepare_note(const LauncherModel* m) {
  return m && !empty(m->bios_prepare_note)
             ? m->bios_prepare_note
             : "This BIOS is not part of the build yet. Preparing it compiles a backend from your own image on "
               "this machine, once; no disc or rebuild is needed. Or switch back to OpenBIOS to play now.";
}

const char* launcher_model_bios_prepare_button(const LauncherModel* m) {
  return m && !empty(m->bios_prepare_button) ? m->bios_prepare_button : "Prepare BIOS";
}

bool launcher_model_setup_media_confirm_only(const LauncherModel* m) {
  return m && m->build_offered && !m->bios_regen && (m->disc_prepare || m->setup_prepare);
}

// ---- Gates -------------------------------------------------------------------------------

bool launcher_model_can_launch(const LauncherModel* m) {
  if (!m || !m->rom_selected || rom_unreadable(m) || m->job_running) return false;
  // An enabled patch without a file blocks the launch instead of being silently ignored.
  if (m->rom_patch_offered && m->settings.rom_patch_enabled && !m->settings.rom_patch_path[0]) return false;
  // Discs are judged by their verdict. A cartridge must be verified only if a fingerprint exists
  // to compare with; otherwise any readable image will do.
  if (disc_system(m)) {
    if (verdict_refused(m)) return false;
  } else if (launcher_model_rom_has_fingerprint(m) && m->rom_status != ROM_VERIFIED) {
    return false;
  }
  return !m->media_setup || m->bios_ok;
}

// Stricter than launching: every disc of a set of two or more must be ready, and a wanted BIOS
// regeneration must have been built.
bool launcher_model_can_finish_setup(const LauncherModel* m) {
  if (!m || m->job_running || !m->rom_selected || !m->rom_path[0]) return false;
  if (m->media_setup && !m->bios_ok) return false;
  const int32_t discs = launcher_model_disc_count(m);
  if (discs >= 2 && launcher_model_discs_ready_count(m) < discs) return false;
  if (m->bios_regen && !m->build_done) return false;
  // Where netplay is available the tracks must have passed as well, not just the verdict.
  if (disc_system(m) && (verdict_refused(m) || (m->netplay_available && !m->disc_tracks_ok))) return false;
  return true;
}

void launcher_model_finish_setup(LauncherModel* m) {
  // The gate is tested again here, so a call made too early neither saves nor closes anything.
  if (!launcher_model_can_finish_setup(m)) return;
  persist(m);
  m->setup_active = 0;
  m->status_text[0] = 0;
  m->error_text[0] = 0;
}

bool launcher_model_can_open_mods(const LauncherModel* m) {
  if (!m || m->host_abort || m->job_running) return false;
  // Needs verdict 1 exactly, so a disc with verdict 2 may launch but cannot open the Mods view.
  return !disc_system(m) || (m->rom_selected && m->disc_verdict == 1);
}

bool launcher_model_netplay_disc_ok(const LauncherModel* m) {
  if (!m || !m->netplay_available) return false;
  if (!disc_system(m)) return true;
  // Also asks for good tracks and a title, which the default acceptance in check_disc does not
  // supply.
  return m->rom_selected && m->disc_verdict == 1 && m->disc_tracks_ok && m->disc_title[0];
}

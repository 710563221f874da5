// Choosing the ROM, discs and BIOS over hosts built with launcher_model_init,
// with files in a temporary working folder: the ROM texts and statuses, the
// host's loader and lock, SBI files, disc sets with autofill and the stem
// match, the disc check, the BIOS check, choice, confirmation and swap over
// recording checks, and the five gates as one table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/ferroxui_checksums.h"
#include "launcher/core/launcher_files_internal.h"
#include "launcher/core/launcher_model.h"
#include "platform/process.h"
#include "tests/host/host_test_files.h"

namespace {

// The model is large: one per test program.
LauncherModel s_model;

// Gives the same bytes for the same size and seed, so a checksum can be computed from the string
// that is also written to disk. The unsigned arithmetic wraps at 32 bits, and each byte is taken
// from bits 16 to 23, as the low bits of such a generator repeat quickly. Seed 3 becomes
// 3310558080, whose first byte is 83.
std::string bytes_of(size_t n, uint32_t seed) {
  std::string out(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    out[i] = char(seed >> 16);
  }
  return out;
}

// A working folder of the test's own that is also the program's folder, so
// the remembered-media files land in it.
class Media : public ::testing::Test {
 protected:
  // The old folder is saved before the change so that TearDown can return to it. The model's
  // relative paths and its remembered files both resolve against work_ from here on, which keeps a
  // test from reading or writing the real program folder.
  void SetUp() override {
    ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
    ASSERT_FALSE(work_.path().empty());
    ASSERT_EQ(chdir(work_.path().c_str()), 0);
    s_folder = work_.path();
    // lm_program_folder is a plain function pointer, so the lambda can't capture the fixture. That
    // is why the folder's path sits in a static member.
    lm_program_folder = [](char* out, unsigned long cap) {
      snprintf(out, cap, "%s", s_folder.c_str());
      return 1;
    };
  }
  // Puts the real folder lookup back and leaves the working folder before work_ is destroyed along
  // with the fixture.
  void TearDown() override {
    lm_program_folder = platform_program_folder;
    ASSERT_EQ(chdir(old_cwd_), 0);
  }
  // Writes a file in the working folder and returns its full path, which is the form the model's
  // paths are compared with.
  std::string put(const std::string& name, const std::string& bytes) {
    const std::string path = work_.file(name);
    write_file(path, bytes);
    return path;
  }
  // Sets up the one s_model again and returns it. A reference from an earlier init therefore stays
  // valid and shows the new state, which several tests rely on when they call init a second time
  // and go on using m.
  LauncherModel& init(const FerroxLauncherCIntegration& in, const FerroxLauncherCSettings* settings = nullptr) {
    launcher_model_init(&s_model, settings, &in, nullptr);
    return s_model;
  }
  static std::string s_folder;
  char old_cwd_[4096];
  TempDir work_;
};
std::string Media::s_folder;

// A cartridge host with nothing offered. The tests add the callbacks and offers they need, and the
// zeroed rest counts as not offered.
FerroxLauncherCIntegration genesis_host() {
  FerroxLauncherCIntegration in = {};
  in.title = "Vaskorin";
  in.system_name = "SEGA GENESIS";
  return in;
}

// Differs from the cartridge host in its title and system name alone. The gates table chooses
// between the two to switch between the cartridge's and the disc's rules.
FerroxLauncherCIntegration psx_host() {
  FerroxLauncherCIntegration in = {};
  in.title = "Disc Game";
  in.system_name = "PLAYSTATION";
  return in;
}

// ---- Recording host callbacks --------------------------------------------------------------

struct LoadAnswer {
  // The loader's return value. It is independent of bytes, so a case can report failure and still
  // hand over an image, or report success without one.
  int32_t ok;
  std::string bytes;  // empty: no image
  const char* error;
  // Counts the releases; a case expects one for an image handed over and none otherwise.
  int frees;
  std::vector<std::string> paths;
};
LoadAnswer s_load;

// Records the path and plays back s_load. The image comes from malloc because fake_rom_free
// releases it with free. When bytes is empty, the image and size are left as the caller set them.
int32_t fake_rom_load(void* user, const char* path, uint8_t** image, size_t* size, char* error, size_t error_size) {
  EXPECT_EQ(user, &s_load);
  EXPECT_EQ(error_size, 1024u);
  s_load.paths.push_back(path);
  if (s_load.error) snprintf(error, error_size, "%s", s_load.error);
  if (!s_load.bytes.empty()) {
    *image = static_cast<uint8_t*>(malloc(s_load.bytes.size()));
    memcpy(*image, s_load.bytes.data(), s_load.bytes.size());
    *size = s_load.bytes.size();
  }
  return s_load.ok;
}
// The user pointer is checked here as well: the host's one pointer has to reach both the loader
// and the release.
void fake_rom_free(void* user, uint8_t* image) {
  EXPECT_EQ(user, &s_load);
  ++s_load.frees;
  free(image);
}

// The answer of the host's disc check. The defaults describe a call that succeeds with an empty
// record, so a test sets just the fields it is about.
struct DiscAnswer {
  int32_t ok = 1;
  FerroxLauncherCDiscCheck record = {};
  std::vector<std::string> paths;
};
DiscAnswer s_disc;

// Copies the whole record even when ok is 0, which lets a test prove that the model ignores the
// record of a failed call.
int32_t fake_disc_identify(const char* path, FerroxLauncherCDiscCheck* out) {
  s_disc.paths.push_back(path);
  EXPECT_EQ(out->verdict, 0);  // zeroed before the call
  *out = s_disc.record;
  return s_disc.ok;
}

struct SbiAnswer {
  int32_t ok;
  std::string output;
  const char* error;
  std::vector<std::string> calls;  // "disc|sbi"
};
SbiAnswer s_sbi;

// Writes output and error whatever ok says, so it is up to the model to choose between them. The
// sizes checked are those of the buffers the model passes in.
int32_t fake_sbi_merge(const char* disc, const char* sbi, char* out, size_t out_size, char* error,
                       size_t error_size) {
  EXPECT_EQ(out_size, 512u);
  EXPECT_EQ(error_size, 256u);
  s_sbi.calls.push_back(std::string(disc) + "|" + sbi);
  snprintf(out, out_size, "%s", s_sbi.output.c_str());
  if (s_sbi.error) snprintf(error, error_size, "%s", s_sbi.error);
  return s_sbi.ok;
}

// A BIOS check that answers by file name: "good" usable, "retail" needs
// generation, "bad" unusable with no text, "fail" a failed call.
struct BiosCalls {
  // Both checks add to bios, but just the one with user data adds to rom, so the two lists are not
  // parallel once the simple check has been used.
  std::vector<std::string> bios, rom;  // one entry per call
  int simple = 0;
};
BiosCalls s_bios;

// The answer depends on the name, not on a file, so most BIOS paths in these tests are never
// written to disk. The tests run in order: "fail" returns before anything is set, and a name that
// matches nothing, like "bad.bin", leaves the record unusable and without a text.
int32_t answer_bios(const char* path, FerroxLauncherCBiosCheck* r) {
  EXPECT_EQ(r->usable | r->needs_generation | r->not_required | r->text[0], 0);  // zeroed before the call
  // Only the file name is searched, so a temporary folder whose path happens to contain one of the
  // words can't change the answer. The search minds case: "GOOD.bin" is not "good".
  const std::string name = lm_file_name_part(path);
  if (name.find("fail") != std::string::npos) return 0;
  if (name.empty()) {
    r->usable = 1;  // the open BIOS, no text
  } else if (name.find("good") != std::string::npos) {
    r->usable = 1;
    snprintf(r->text, sizeof r->text, "Retail BIOS verified.");
  } else if (name.find("retail") != std::string::npos) {
    r->needs_generation = 1;
  }
  // A mark that the tests look for in the model, to show that the field is carried over from the
  // record.
  r->aux_flag = 7;
  return 1;
}
int32_t fake_bios_check(void* user, const char* bios, const char* rom, FerroxLauncherCBiosCheck* r) {
  EXPECT_EQ(user, &s_bios);
  s_bios.bios.push_back(bios);
  s_bios.rom.push_back(rom);
  return answer_bios(bios, r);
}
// This form gets neither a user pointer nor the ROM, so it counts its calls to tell which of the
// two checks the model used.
int32_t fake_bios_check_simple(const char* bios, FerroxLauncherCBiosCheck* r) {
  ++s_bios.simple;
  s_bios.bios.push_back(bios);
  return answer_bios(bios, r);
}

// The tests need these two to be present, as the offers and blockers depend on which prepare
// callbacks the host has. Neither touches its arguments.
int32_t fake_disc_prepare(const char*, char*, size_t, char*, size_t, FerroxLauncherCProgress, void*) { return 1; }
int32_t fake_bios_prepare(const char*, char*, size_t, FerroxLauncherCProgress, void*) { return 1; }

}  // namespace

// ---- Selecting a ROM ---------------------------------------------------------------------

TEST_F(Media, RomFilesGiveTheirTextsAndPlay) {
  // One full mebibyte, so the size text comes out round: 1048576 bytes are 1.00 MB and 8 Mbit. The
  // 4096 bytes of the other file round down to 0.00 MB and 0 Mbit.
  const std::string rom = bytes_of(1048576, 3);
  const std::string good = put("Vaskorin (World).md", rom);
  const std::string other = put("other.md", bytes_of(4096, 5));
  const std::string empty_file = put("empty.md", "");
  const std::string missing = work_.file("moved.md");
  const uint32_t crc = ferroxui_crc32_compute(rom.data(), rom.size());

  struct Case {
    const char* what;
    bool expect_crc;
    const std::string* path;
    int32_t status;
    const char* size;
    const char* note;  // null: not checked
    bool play;
  };
  // Status 6 is a file that can't be read, 1 a match with the expected checksum and 2 a readable
  // file without one. Status 2 alone does not decide PLAY: it is allowed when the host expects
  // nothing and refused when another checksum was expected.
  const Case cases[] = {
      {"empty file", false, &empty_file, 6, "--", "This file is empty.", false},
      {"missing file", false, &missing, 6, "--", "This file could not be opened. It may have been moved or deleted.",
       false},
      {"no expectations", false, &other, 2, "0.00 MB (0 Mbit)", "", true},
      {"expected CRC-32, matching", true, &good, 1, "1.00 MB (8 Mbit)", "", true},
      {"expected CRC-32, another file", true, &other, 2, "0.00 MB (0 Mbit)", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FerroxLauncherCIntegration in = genesis_host();
    in.has_expected_crc32 = c.expect_crc;
    // The checksum is set in every case and has_expected_crc32 decides whether it counts.
    in.expected_crc32 = crc;
    LauncherModel& m = init(in);
    launcher_model_set_rom(&m, c.path->c_str());
    // A file that fails still counts as selected and keeps its path and name, so the user sees
    // which file the note is about.
    EXPECT_EQ(m.rom_selected, 1);
    EXPECT_EQ(m.rom_path, *c.path);
    EXPECT_STREQ(m.rom_name, lm_file_name_part(c.path->c_str()));
    EXPECT_EQ(m.rom_status, c.status);
    EXPECT_STREQ(m.rom_size_text, c.size);
    if (c.note) {
      EXPECT_STREQ(m.rom_note, c.note);
    }
    EXPECT_EQ(launcher_model_can_launch(&m), c.play);
    EXPECT_EQ(m.disc_selected, -1);
  }
  // Selecting writes no file.
  EXPECT_FALSE(file_exists(work_.file("rom.cfg")));

  // Deselecting.
  launcher_model_set_rom(&s_model, nullptr);
  // The model still holds the last case's ROM here, so these checks show that a null path clears
  // the texts and the status as well as the selection.
  EXPECT_EQ(s_model.rom_selected, 0);
  EXPECT_STREQ(s_model.rom_path, "");
  EXPECT_STREQ(s_model.rom_name, "(none)");
  EXPECT_STREQ(s_model.rom_size_text, "--");
  EXPECT_EQ(s_model.rom_status, 0);
  EXPECT_FALSE(launcher_model_can_launch(&s_model));
}

// The name is cut and the path is not. The file name has 143 characters, 140 of them "n", so the
// 127 that are kept have lost the ".md".
TEST_F(Media, DisplayNameKeeps127Characters) {
  const std::string name = std::string(140, 'n') + ".md";
  const std::string path = put(name, "abc");
  LauncherModel& m = init(genesis_host());
  launcher_model_set_rom(&m, path.c_str());
  EXPECT_EQ(std::string(m.rom_name), name.substr(0, 127));
  // A backslash parts folders too, whatever system the test runs on. The file does not exist, yet
  // its name is still taken from the path.
  launcher_model_set_rom(&m, "C:\\games\\win.md");
  EXPECT_STREQ(m.rom_name, "win.md");
}

TEST_F(Media, HostLoaderAndItsFailures) {
  const std::string path = put("loaded.md", "on disk");
  struct Case {
    const char* what;
    int32_t ok;
    std::string bytes;
    const char* error;
    int32_t status;
    const char* size;
    const char* note;
    int frees;
  };
  // An image has to be released whenever one is handed over, also when the call failed, as the
  // last case shows. A success without an image is treated like a failure, and a failure without a
  // text gets the model's own note. The first case holds 2 MiB, hence 16 Mbit.
  const Case cases[] = {
      {"loads", 1, std::string(2 * 1048576, 'x'), nullptr, 2, "2.00 MB (16 Mbit)", "", 1},
      {"fails with its text", 0, "", "Bad checksum in header.", 6, "--", "Bad checksum in header.", 0},
      {"fails silently", 0, "", nullptr, 6, "--", "This file could not be read.", 0},
      {"succeeds with no image", 1, "", nullptr, 6, "--", "This file could not be read.", 0},
      {"fails but hands an image back", 0, "xyz", nullptr, 6, "--", "This file could not be read.", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s_load = LoadAnswer{c.ok, c.bytes, c.error, 0, {}};
    FerroxLauncherCIntegration in = genesis_host();
    in.rom_load = fake_rom_load;
    in.rom_free = fake_rom_free;
    in.rom_load_user = &s_load;
    LauncherModel& m = init(in);
    launcher_model_set_rom(&m, path.c_str());
    // One selection makes one load, and of the path as given. The size text above follows the
    // loader's image, not the few bytes on disk.
    ASSERT_EQ(s_load.paths, std::vector<std::string>{path});
    EXPECT_EQ(m.rom_status, c.status);
    EXPECT_STREQ(m.rom_size_text, c.size);
    EXPECT_STREQ(m.rom_note, c.note);
    EXPECT_EQ(s_load.frees, c.frees);
  }
}

// Two reasons for a selection to be turned down while the ROM stays: an SBI file with nothing to
// merge it into, and a host that has fixed the ROM.
TEST_F(Media, HostLockAndSbiFiles) {
  const std::string a = put("a.md", "first"), b = put("b.md", "second");
  LauncherModel& m = init(genesis_host());
  launcher_model_set_rom(&m, a.c_str());
  ASSERT_EQ(m.rom_status, 2);

  // An SBI file without a disc (or a merge) keeps the ROM.
  for (const char* sbi : {"game.SBI", "game.sbi"}) {
    // The ending is matched in either case and the file need not exist: none is written under
    // these names.
    launcher_model_set_rom(&m, work_.file(sbi).c_str());
    EXPECT_EQ(m.rom_path, a);
    EXPECT_STREQ(m.error_text, "Select a supported disc first, then select its matching SBI file.");
  }
  // Selecting a ROM again clears the error that the refused file left.
  launcher_model_set_rom(&m, a.c_str());
  EXPECT_STREQ(m.error_text, "");

  // The host's lock, as the set-up stores it after its first selection.
  m.host_rom = 1;
  // Under the lock both another path and a deselection are ignored.
  launcher_model_set_rom(&m, b.c_str());
  launcher_model_set_rom(&m, nullptr);
  EXPECT_EQ(m.rom_path, a);
  EXPECT_EQ(m.rom_selected, 1);
  write_file(a, bytes_of(1048576, 9));  // the same path identifies again
  // The locked path itself is still accepted and read afresh: the size text changes from that of
  // the five bytes in "first" to that of the new content.
  launcher_model_set_rom(&m, a.c_str());
  EXPECT_STREQ(m.rom_size_text, "1.00 MB (8 Mbit)");
}

// An SBI file is not selected itself. The host merges it with the current disc, and the path the
// host writes becomes the selection.
TEST_F(Media, SbiMergeSelectsTheMergedImage) {
  const std::string disc = put("Game.bin", "disc"), merged = put("Game-merged.bin", "merged disc");
  s_sbi = SbiAnswer{1, merged, nullptr, {}};
  FerroxLauncherCIntegration in = psx_host();
  in.sbi_merge = fake_sbi_merge;
  LauncherModel& m = init(in);
  launcher_model_set_rom(&m, disc.c_str());
  launcher_model_set_rom(&m, "Game.Sbi");
  // The current ROM path goes in as the disc and the SBI name as it was given, without being made
  // absolute.
  EXPECT_EQ(s_sbi.calls, std::vector<std::string>{disc + "|Game.Sbi"});
  EXPECT_EQ(m.rom_path, merged);

  // After a failed merge the earlier selection stays and the host's text becomes the error.
  s_sbi = SbiAnswer{0, "", "The SBI file does not fit this disc.", {}};
  launcher_model_set_rom(&m, "x.sbi");
  EXPECT_EQ(m.rom_path, merged);
  EXPECT_STREQ(m.error_text, "The SBI file does not fit this disc.");

  // An output that keeps the ".sbi" name is selected, not merged again.
  s_sbi = SbiAnswer{1, work_.file("again.sbi"), nullptr, {}};
  launcher_model_set_rom(&m, "y.sbi");
  // s_sbi was replaced just before, so a single call shows that the new path did not go through
  // the merge again. Without that rule such an output would merge over and over.
  EXPECT_EQ(s_sbi.calls.size(), 1u);
  EXPECT_EQ(m.rom_path, work_.file("again.sbi"));
}

// The prompt needs three things together: the offer, a patch path and a ROM that matches the
// expected checksum. Each of the other cases takes one of them away.
TEST_F(Media, Msu1PromptForTheExpectedRom) {
  const std::string rom = bytes_of(8192, 17);
  const std::string good = put("good.md", rom), other = put("other.md", "other");
  struct Case {
    const char* what;
    bool offered;
    const char* patch;
    const std::string* path;
    int pending;
  };
  const Case cases[] = {
      {"the expected ROM", true, "msu1.ips", &good, 1},
      {"another ROM", true, "msu1.ips", &other, 0},
      {"no patch", true, "", &good, 0},
      {"not offered", false, "msu1.ips", &good, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FerroxLauncherCIntegration in = genesis_host();
    in.has_expected_crc32 = 1;
    in.expected_crc32 = ferroxui_crc32_compute(rom.data(), rom.size());
    in.msu1_offered = c.offered;
    in.msu1_patch_path = c.patch;
    LauncherModel& m = init(in);
    launcher_model_set_rom(&m, c.path->c_str());
    EXPECT_EQ(m.msu1_prompt_pending, c.pending);
  }
}

// ---- Disc sets ---------------------------------------------------------------------------

TEST_F(Media, AutofillTurnsTheAnchorsNumber) {
  // The disc number changes and the rest of the name is kept as spelled: "DISC 1" finds "DISC 2"
  // although "disc 2" lies beside it. In "Disc 12" the 1 is part of a longer number, so neither 22
  // nor 2 is tried. A name that carries the number twice has both turned.
  struct Case {
    const char* anchor;
    std::vector<const char*> files;  // besides the anchor
    const char* expected;            // slot 1's path afterwards, "" untouched
  };
  const Case cases[] = {
      {"Game (Disc 1).bin", {"Game (Disc 2).bin"}, "Game (Disc 2).bin"},
      {"GAME DISC 1.bin", {"GAME DISC 2.bin", "GAME disc 2.bin"}, "GAME DISC 2.bin"},
      {"Game Disc 12.bin", {"Game Disc 22.bin", "Game Disc 2.bin"}, ""},
      {"game_cd1.bin", {"game_cd2.bin"}, "game_cd2.bin"},
      {"disc 1 of Disc 1.bin", {"disc 2 of Disc 2.bin"}, "disc 2 of Disc 2.bin"},
      {"Game (Disc 1).bin", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anchor);
    const std::string anchor = put(c.anchor, "disc");
    for (const char* f : c.files) put(f, "disc");
    // The host's own paths name files that do not exist, so slot 1 can be filled from the anchor's
    // name alone.
    const FerroxLauncherCDisc discs[2] = {{1, "", "missing-1.bin"}, {2, "", "missing-2.bin"}};
    FerroxLauncherCIntegration in = psx_host();
    in.discs = discs;
    in.disc_count = 2;
    LauncherModel& m = init(in);
    launcher_model_set_disc_path(&m, 0, anchor.c_str());
    // The result counts the slots that were filled; without a matching file it is 0 and the slot
    // stays empty.
    const int32_t filled = launcher_model_autofill_sibling_discs(&m);
    EXPECT_EQ(filled, c.expected[0] ? 1 : 0);
    EXPECT_EQ(std::string(m.disc_paths[1]), c.expected[0] ? work_.file(c.expected) : "");
    // The first and the last case share an anchor. If "Game (Disc 2).bin" were left behind, the
    // last one would find a sibling it expects to be missing.
    for (const char* f : c.files) unlink(work_.file(f).c_str());
    unlink(anchor.c_str());
  }
}

// The stem is the file name without its folder and ending, compared without regard to case: "game
// (disc 2).bin" belongs to the slot of "/cd/Game (Disc 2).cue".
TEST_F(Media, StemMatchSelectsTheSlot) {
  const FerroxLauncherCDisc discs[3] = {
      {1, "", "/cd/Game (Disc 1).cue"}, {2, "Second", "/cd/Game (Disc 2).cue"}, {0, "", "/cd/Game (Disc 3).cue"}};
  FerroxLauncherCIntegration in = psx_host();
  in.discs = discs;
  in.disc_count = 3;
  in.region = "PAL-EUROPE";
  LauncherModel& m = init(in);
  const std::string two = put("game (disc 2).bin", "disc two");
  launcher_model_set_rom(&m, two.c_str());
  EXPECT_EQ(launcher_model_disc_selected(&m), 1);
  EXPECT_EQ(m.settings.disc_number, 2);
  EXPECT_STREQ(m.disc_paths[1], "");  // matched, not written
  // The eight bytes of the file round to zero. A size is shown even though the status stays 0.
  EXPECT_STREQ(m.rom_size_text, "0.00 MB (0 Mbit)");
  EXPECT_EQ(m.rom_status, 0);  // discs are not identified
  // No disc check: our own serial, the host's region cut to 7 characters.
  EXPECT_EQ(strlen(m.disc_serial), 10u);
  EXPECT_STREQ(m.disc_region, "PAL-EUR");
  EXPECT_EQ(m.disc_verdict, 1);

  // An image matching no slot becomes the selected slot's; a slot number
  // below 1 counts as slot + 1.
  launcher_model_select_disc(&m, 2);
  // Choosing a slot takes over the host's path for it. There is no file to measure, so the size is
  // "--".
  EXPECT_EQ(m.rom_path, std::string("/cd/Game (Disc 3).cue"));
  EXPECT_STREQ(m.rom_size_text, "--");
  EXPECT_EQ(m.settings.disc_number, 3);
  const std::string other = put("other.bin", "x");
  launcher_model_set_rom(&m, other.c_str());
  // Unlike the match above, this image is written into the slot, since its stem belongs to none of
  // the three.
  EXPECT_EQ(std::string(m.disc_paths[2]), other);
  EXPECT_EQ(m.disc_selected, 2);
  // A new path for the selected slot selects it.
  launcher_model_set_disc_path(&m, 2, two.c_str());
  EXPECT_EQ(m.rom_path, two);
  EXPECT_EQ(m.disc_selected, 1);  // and its stem moves the selection
}

// The record's fields arrive in the model unchanged. Verdict 2 still allows PLAY but keeps the
// mods closed.
TEST_F(Media, DiscCheckCopiesAndAborts) {
  const std::string disc = put("Game.cue", "cue");
  FerroxLauncherCIntegration in = psx_host();
  in.disc_identify = fake_disc_identify;
  s_disc = DiscAnswer{};
  snprintf(s_disc.record.serial, sizeof s_disc.record.serial, "SLXS-12345");
  snprintf(s_disc.record.title, sizeof s_disc.record.title, "Disc Game");
  s_disc.record.verdict = 2;
  s_disc.record.tracks = 3;
  s_disc.record.tracks_ok = 1;
  LauncherModel& m = init(in);
  launcher_model_set_rom(&m, disc.c_str());
  EXPECT_EQ(s_disc.paths, std::vector<std::string>{disc});
  EXPECT_STREQ(m.disc_serial, "SLXS-12345");
  EXPECT_STREQ(m.disc_title, "Disc Game");
  EXPECT_EQ(m.disc_verdict, 2);
  EXPECT_EQ(m.disc_tracks, 3);
  EXPECT_EQ(m.host_abort, 0);
  EXPECT_TRUE(launcher_model_can_launch(&m));
  EXPECT_FALSE(launcher_model_can_open_mods(&m));  // verdict 2

  // The same disc is selected again with the abort flag set: the host's wish to stop becomes a
  // result request, next to the abort mark itself.
  s_disc.record.abort = 1;
  launcher_model_set_rom(&m, disc.c_str());
  EXPECT_EQ(m.host_abort, 1);
  EXPECT_EQ(m.result_request, 2);
  EXPECT_FALSE(launcher_model_can_open_mods(&m));

  // A failed call falls back to our own verified default.
  launcher_model_init(&s_model, nullptr, &in, nullptr);
  // Set after the model was reset, so no abort mark is left over. The record asks for an abort
  // while the call fails, and the checks below show that the record is not used.
  s_disc = DiscAnswer{};
  s_disc.ok = 0;
  s_disc.record.abort = 1;
  launcher_model_set_rom(&m, disc.c_str());
  EXPECT_EQ(m.host_abort, 0);
  EXPECT_STREQ(m.disc_region, "NTSC-U");
  EXPECT_EQ(m.disc_verdict, 1);
}

// The first disc lies in the working folder and the second does not, so one slot of two is ready.
// That is enough to block both the end of the setup and the generation.
TEST_F(Media, TwoDiscSetWithOneFoundCannotFinish) {
  const std::string one = put("Game (Disc 1).bin", "disc one");
  const FerroxLauncherCDisc discs[2] = {{1, "", "Game (Disc 1).bin"}, {2, "", "Game (Disc 2).bin"}};
  FerroxLauncherCIntegration in = psx_host();
  in.discs = discs;
  in.disc_count = 2;
  in.media_setup = 1;
  in.build_offered = 1;
  in.disc_prepare = fake_disc_prepare;
  in.bios_check = fake_bios_check;
  in.bios_check_user = &s_bios;
  FerroxLauncherCSettings settings = {};
  snprintf(settings.bios_path, sizeof settings.bios_path, "%s", work_.file("retail.bin").c_str());
  // Cleared before the init, because the settings already name a BIOS and the set-up may check it.
  s_bios = BiosCalls{};
  LauncherModel& m = init(in, &settings);
  launcher_model_set_rom(&m, one.c_str());
  ASSERT_EQ(m.bios_needs_generation, 1);  // checked again with the ROM
  // The latest check received the new ROM: selecting one has to ask about the BIOS again, as the
  // host's answer may depend on both.
  EXPECT_EQ(s_bios.rom.back(), one);
  EXPECT_EQ(launcher_model_discs_ready_count(&m), 1);
  EXPECT_FALSE(launcher_model_can_finish_setup(&m));
  EXPECT_STREQ(launcher_model_setup_bios_regen_blocker(&m), "Locate every disc of the set first");
  EXPECT_FALSE(launcher_model_can_start_bios_regen(&m));
  EXPECT_TRUE(launcher_model_setup_needs_bios_regen(&m));
  // Called with the gate closed, so it must do nothing; a written rom.cfg would show that it went
  // on.
  launcher_model_finish_setup(&m);
  EXPECT_FALSE(file_exists(work_.file("rom.cfg")));
}

// The rows are arranged to show which reason is given first. With a job running the first row
// reports the job, although the same offers without a job, in the second row, block nothing.
TEST_F(Media, RegenBlockerTextsInOrder) {
  const std::string one = put("Game.bin", "disc");
  struct Case {
    const char* what;
    bool job, bios_prepare, disc_prepare, rom;
    int32_t verdict;
    const char* blocker;
  };
  // A BIOS prepare callback needs no disc, so the second row is ready without one. The disc
  // prepare needs a selected disc whose verdict is accepted: 2 passes, while 3 and 0 do not.
  const Case cases[] = {
      {"job running", true, true, false, false, 1, "Wait for the current job to finish"},
      {"prepare offered", false, true, false, false, 1, nullptr},
      {"no prepare callback", false, false, false, true, 1, "Generate is unavailable (project/SDK not found)"},
      {"no disc", false, false, true, false, 1, "Select a disc image first"},
      {"refused disc", false, false, true, true, 3, "Disc image not accepted"},
      {"unrecognised disc", false, false, true, true, 0, "Disc image not accepted"},
      {"ready", false, false, true, true, 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FerroxLauncherCIntegration in = psx_host();
    in.media_setup = 1;
    in.build_offered = 1;
    in.bios_check_simple = fake_bios_check_simple;
    in.disc_identify = fake_disc_identify;
    if (c.disc_prepare) in.disc_prepare = fake_disc_prepare;
    if (c.bios_prepare) in.bios_prepare = fake_bios_prepare;
    s_disc = DiscAnswer{};
    s_disc.record.verdict = c.verdict;
    LauncherModel& m = init(in);
    // The check answers this name with "needs generation", the state in which generating makes
    // sense at all.
    launcher_model_set_bios_path(&m, "retail.bin");
    if (c.rom) launcher_model_set_rom(&m, one.c_str());
    m.job_running = c.job;  // the job's own state: its module is not here yet
    EXPECT_STREQ(launcher_model_setup_bios_regen_blocker(&m), c.blocker);
    // The text and the gate have to agree: generating can start exactly when there is no blocker.
    EXPECT_EQ(launcher_model_can_start_bios_regen(&m), c.blocker == nullptr);
  }
}

// Goes through the same steps once per prepare callback. They end in the same state, apart from
// whether the disc is remembered.
TEST_F(Media, RegenFromTheSetupLeavesTheWayBack) {
  const std::string disc = put("Game.bin", "disc");
  for (bool bios_prepare : {false, true}) {
    SCOPED_TRACE(bios_prepare ? "BIOS prepare" : "disc prepare");
    FerroxLauncherCIntegration in = psx_host();
    in.media_setup = 1;
    in.build_offered = 1;
    in.bios_check_simple = fake_bios_check_simple;
    in.disc_prepare = fake_disc_prepare;
    if (bios_prepare) in.bios_prepare = fake_bios_prepare;
    // No media remembered from the round before.
    unlink(work_.file("rom.cfg").c_str());
    // Also removed again right before the start below. What matters at the end is whether the
    // start itself wrote it.
    unlink(work_.file("disc.cfg").c_str());
    LauncherModel& m = init(in);
    m.setup_active = 0;  // begin outside the setup
    // With the open BIOS and no ROM the generation falls through to the
    // setup's media step.
    launcher_model_bios_play_generate(&m);
    ASSERT_EQ(m.setup_active, 1);
    launcher_model_request_bios_path(&m, "retail.bin");  // swapped in inside the setup
    ASSERT_EQ(m.bios_swap_active, 1);
    launcher_model_set_rom(&m, disc.c_str());
    unlink(work_.file("disc.cfg").c_str());
    ASSERT_TRUE(launcher_model_can_start_bios_regen(&m));
    launcher_model_setup_start_bios_regen(&m);
    // A job would start now (the stand-in starts none): the setup is closed,
    // the swap kept for the job to commit or revert, the way back set.
    EXPECT_EQ(m.setup_active, 0);
    EXPECT_EQ(m.bios_swap_active, 1);
    EXPECT_EQ(m.return_to_setup, 1);
    EXPECT_EQ(std::string(m.settings.bios_path), work_.file("retail.bin"));
    EXPECT_STREQ(m.bios_saved_path, "");
    // The disc job's start remembers the media first; the BIOS job's does not.
    EXPECT_EQ(file_exists(work_.file("disc.cfg")), !bios_prepare);
  }
}

// ---- The BIOS ----------------------------------------------------------------------------

TEST_F(Media, BiosWithoutChecks) {
  // Without a check from the host the model goes by whether the file exists.
  const std::string bios = put("scph.bin", "bios");
  FerroxLauncherCIntegration in = psx_host();
  in.media_setup = 1;
  LauncherModel& m = init(in);
  launcher_model_refresh_bios_status(&m);
  EXPECT_STREQ(m.bios_status, "Using OpenBIOS.");
  EXPECT_EQ(m.bios_ok, 1);
  // A missing file is still taken as the choice, so the status can name the problem; it is just
  // not OK.
  launcher_model_request_bios_path(&m, "nowhere.bin");
  EXPECT_EQ(std::string(m.settings.bios_path), work_.file("nowhere.bin"));  // made absolute
  EXPECT_STREQ(m.bios_status, "BIOS file not found.");
  EXPECT_EQ(m.bios_ok, 0);
  EXPECT_TRUE(launcher_model_bios_missing(&m));
  // There is no folder "sub", so the path has to be cleaned up as text. A lookup through the file
  // system would fail at that step.
  launcher_model_request_bios_path(&m, "./sub/../scph.bin");
  EXPECT_EQ(std::string(m.settings.bios_path), bios);
  EXPECT_EQ(m.bios_ok, 1);
  EXPECT_STREQ(m.bios_status, "");
  // The choice is remembered.
  EXPECT_EQ(read_file(work_.file("bios.cfg")), bios + "\n");

  // No BIOS applies without the media setup.
  launcher_model_init(&s_model, nullptr, nullptr, nullptr);
  // A host without the media setup has no BIOS to ask about: the status counts as OK and nothing
  // is reported missing.
  launcher_model_refresh_bios_status(&m);
  EXPECT_EQ(m.bios_ok, 1);
  EXPECT_FALSE(launcher_model_bios_applies(&m));
  EXPECT_FALSE(launcher_model_bios_missing(&m));
}

// Both forms of the check have to lead to the same statuses and decisions, so the same steps run
// once with each.
TEST_F(Media, BiosChecksAndTheirAnswers) {
  for (bool simple : {false, true}) {
    SCOPED_TRACE(simple ? "simple check" : "check with user data");
    FerroxLauncherCIntegration in = psx_host();
    in.media_setup = 1;
    if (simple) {
      in.bios_check_simple = fake_bios_check_simple;
    } else {
      in.bios_check = fake_bios_check;
      in.bios_check_user = &s_bios;
    }
    LauncherModel& m = init(in);
    s_bios = BiosCalls{};  // after the set-up's own check
    const std::string good = work_.file("good.bin");

    launcher_model_request_bios_path(&m, good.c_str());
    EXPECT_EQ(std::string(m.settings.bios_path), good);
    EXPECT_STREQ(m.bios_status, "Retail BIOS verified.");
    EXPECT_EQ(m.bios_aux_flag, 7);
    EXPECT_EQ(m.bios_ok, 1);
    const size_t calls = s_bios.bios.size();  // the request's check and the re-check
    EXPECT_EQ(calls, 2u);
    launcher_model_request_bios_path(&m, good.c_str());  // the same spelling: not checked again
    EXPECT_EQ(s_bios.bios.size(), calls);
    launcher_model_request_bios_path(&m, work_.file("GOOD.bin").c_str());  // another file here
    EXPECT_GT(s_bios.bios.size(), calls);

    // "GOOD.bin" is answered as unusable, the name match being exact. The usable file is asked for
    // again so that the next refusal starts from it.
    launcher_model_request_bios_path(&m, good.c_str());
    launcher_model_request_bios_path(&m, "bad.bin");
    EXPECT_EQ(std::string(m.settings.bios_path), good);  // rejected
    // The check gave no text for this file, so the model supplies its own.
    EXPECT_STREQ(m.bios_status, "That file is not a usable BIOS.");
    EXPECT_EQ(m.bios_rejected, 1);

    launcher_model_request_bios_path(&m, "fail.bin");  // a failed call needs generation
    EXPECT_EQ(std::string(m.settings.bios_path), good);
    EXPECT_EQ(std::string(m.bios_pending_path), work_.file("fail.bin"));
    EXPECT_STREQ(m.bios_status, "BIOS verification failed.");
    EXPECT_EQ(m.bios_confirm_pending, 1);
    // Closes the question, so the check below that none is pending is about the new request alone.
    launcher_model_bios_confirm_cancel(&m);

    // The open BIOS never asks.
    launcher_model_request_bios_path(&m, "");
    EXPECT_STREQ(m.settings.bios_path, "");
    EXPECT_EQ(m.bios_confirm_pending, 0);
    EXPECT_EQ(m.bios_ok, 1);
    EXPECT_STREQ(m.bios_status, "Using OpenBIOS.");
    EXPECT_EQ(s_bios.simple != 0, simple);
  }
}

TEST_F(Media, RetailBiosOutsideAndInsideTheSetup) {
  FerroxLauncherCIntegration in = psx_host();
  in.media_setup = 1;
  in.build_offered = 1;
  in.bios_check = fake_bios_check;
  in.bios_check_user = &s_bios;
  s_bios = BiosCalls{};
  LauncherModel& m = init(in);
  m.setup_active = 0;  // the setup opened at start (no ROM); begin outside it
  const std::string good = work_.file("good.bin"), retail = work_.file("retail.bin");
  // Sets the path directly, without the questions a request may raise, to have a working BIOS that
  // the refusals and the revert can fall back to.
  launcher_model_set_bios_path(&m, good.c_str());

  // Outside the setup: a confirmation, the working BIOS kept.
  launcher_model_request_bios_path(&m, "retail.bin");
  EXPECT_EQ(m.bios_confirm_pending, 1);
  EXPECT_EQ(std::string(m.bios_pending_path), retail);
  EXPECT_EQ(std::string(m.settings.bios_path), good);
  EXPECT_STREQ(m.bios_status,
               "This retail BIOS is not compiled into the current build. Generate & rebuild to add it (or Use "
               "OpenBIOS).");

  // Generating with nothing to build opens the setup at its media step.
  launcher_model_bios_confirm_cancel(&m);
  launcher_model_bios_play_generate(&m);
  ASSERT_EQ(m.setup_active, 1);
  // Step 1 is the media step.
  EXPECT_EQ(m.setup_step, 1);

  // Inside it the choice is swapped in at once.
  launcher_model_request_bios_path(&m, "retail.bin");
  EXPECT_EQ(m.bios_confirm_pending, 0);
  EXPECT_EQ(std::string(m.settings.bios_path), retail);
  EXPECT_EQ(std::string(m.bios_saved_path), good);
  EXPECT_EQ(m.bios_swap_active, 1);
  EXPECT_EQ(m.bios_needs_generation, 1);
  EXPECT_NE(std::string(m.bios_status).find("This retail BIOS"), std::string::npos);
  // A second retail choice keeps the first saved path.
  launcher_model_request_bios_path(&m, "retail2.bin");
  // Saving "retail.bin" here would make the revert return to a BIOS that is not usable yet. The
  // saved path has to stay the last working one.
  EXPECT_EQ(std::string(m.bios_saved_path), good);
  launcher_model_bios_swap_revert(&m);
  EXPECT_EQ(std::string(m.settings.bios_path), good);
  EXPECT_EQ(m.bios_swap_active, 0);
  // The revert is also written to the remembered choice; otherwise the next start would bring the
  // retail BIOS back.
  EXPECT_EQ(read_file(work_.file("bios.cfg")), good + "\n");
}

// The answers to the confirmation and the PLAY prompt, one table of starting
// states and host offers to the state afterwards.
TEST_F(Media, ConfirmationAndPlayPromptAnswers) {
  enum Answer { ACCEPT, CANCEL, PROMPT, PLAY_CANCEL, OPENBIOS, GENERATE };
  struct Case {
    const char* what;
    Answer answer;
    // What the host offers, followed by two states of the model that are put in place just before
    // the answer.
    bool build, bios_prepare, toolchain, disc_prepare, return_to_setup, job;
    // afterwards
    const char* bios;  // "good", "retail", ""
    // back is return_to_setup afterwards. An accept or cancel that leads back to the setup uses
    // the flag up, so it is 0 in these rows.
    int swap, confirm, prompt, setup, step, back;
  };
  // clang-format off
  const Case cases[] = {
      {"accept, no build offer: swap reverted",      ACCEPT, false, false, false, false, false, false, "good",   0, 0, 0, 0, 0, 0},
      {"accept, BIOS prepare: the job starts",       ACCEPT, true,  true,  false, false, false, false, "retail", 1, 0, 0, 0, 0, 0},
      {"accept, toolchain missing: reverted",        ACCEPT, true,  false, true,  false, false, false, "good",   0, 0, 0, 0, 0, 0},
      {"accept, toolchain missing, back to setup",   ACCEPT, true,  false, true,  false, true,  false, "retail", 1, 0, 0, 1, 0, 0},
      {"accept, disc prepare: the job starts",       ACCEPT, true,  false, false, true,  false, false, "retail", 1, 0, 0, 0, 0, 0},
      {"accept, nothing to build: the setup opens",  ACCEPT, true,  false, false, false, true,  false, "good",   0, 0, 0, 1, 1, 0},
      {"accept while a job runs: nothing",           ACCEPT, true,  true,  false, false, false, true,  "good",   0, 1, 0, 0, 0, 0},
      {"cancel",                                     CANCEL, true,  true,  false, false, false, false, "good",   0, 0, 0, 0, 0, 0},
      {"cancel, back to setup",                      CANCEL, true,  true,  false, false, true,  false, "good",   0, 0, 0, 1, 0, 0},
      {"PLAY prompt",                                PROMPT, true,  true,  false, false, false, false, "good",   0, 0, 1, 0, 0, 0},
      {"PLAY prompt cancelled",                      PLAY_CANCEL, true, true, false, false, false, false, "good", 0, 0, 0, 0, 0, 0},
      {"PLAY prompt: use OpenBIOS",                  OPENBIOS, true, true, false, false, false, false, "",      0, 0, 0, 0, 0, 0},
      {"PLAY prompt: generate, no build offer",      GENERATE, false, false, false, false, true, false, "good",  0, 0, 0, 0, 0, 0},
      {"PLAY prompt: generate, BIOS prepare",        GENERATE, true,  true,  false, false, false, false, "good", 0, 0, 0, 0, 0, 0},
      {"PLAY prompt: generate while a job runs",     GENERATE, true,  true,  false, false, false, true,  "good", 0, 0, 1, 0, 0, 0},
  };
  // clang-format on
  const std::string good = work_.file("good.bin"), retail = work_.file("retail.bin");
  // Two rows show the effect of the way back. With the toolchain missing, an accept normally
  // reverts the swap; if it came from the setup, the retail BIOS stays swapped in and the setup
  // opens again at step 0. With nothing to build, the swap is undone and the setup opens at step
  // 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FerroxLauncherCIntegration in = psx_host();
    in.media_setup = 1;
    in.build_offered = c.build;
    in.bios_check = fake_bios_check;
    in.bios_check_user = &s_bios;
    if (c.bios_prepare) in.bios_prepare = fake_bios_prepare;
    in.toolchain_offered = c.toolchain;
    if (c.disc_prepare) in.disc_prepare = fake_disc_prepare;
    LauncherModel& m = init(in);
    launcher_model_set_rom(&m, put("Game.bin", "disc").c_str());
    launcher_model_set_bios_path(&m, good.c_str());
    launcher_model_request_bios_path(&m, retail.c_str());
    // Every answer starts from an open confirmation with the good BIOS still in use. If that
    // fails, the rest of the row would mean nothing.
    ASSERT_EQ(m.bios_confirm_pending, 1);
    if (c.answer != CANCEL && c.answer != ACCEPT) {  // the prompt comes up on its own
      // The cancel also drops the pending retail path, which is why generating from the PLAY
      // prompt leaves the good BIOS in place.
      launcher_model_bios_confirm_cancel(&m);
      launcher_model_bios_play_prompt(&m);
    }
    // Set after the steps above, because a cancel uses this flag up and would open the setup
    // before the answer under test.
    m.return_to_setup = c.return_to_setup;  // set by a regeneration started from the setup
    m.job_running = c.job;                  // the job's own state: its module is not here yet
    switch (c.answer) {
      case ACCEPT: launcher_model_bios_confirm_accept(&m); break;
      case CANCEL: launcher_model_bios_confirm_cancel(&m); break;
      case PROMPT: break;
      case PLAY_CANCEL: launcher_model_bios_play_cancel(&m); break;
      case OPENBIOS: launcher_model_bios_play_use_openbios(&m); break;
      case GENERATE: launcher_model_bios_play_generate(&m); break;
    }
    const std::string bios = c.bios[0] ? work_.file(std::string(c.bios) + ".bin") : "";
    EXPECT_EQ(std::string(m.settings.bios_path), bios);
    EXPECT_EQ(m.bios_swap_active, c.swap);
    EXPECT_EQ(m.bios_confirm_pending, c.confirm);
    EXPECT_EQ(m.bios_play_prompt, c.prompt);
    EXPECT_EQ(m.setup_active, c.setup);
    EXPECT_EQ(m.setup_step, c.step);
    EXPECT_EQ(m.return_to_setup, c.back);
    // The saved path has a meaning only while a swap is active, so it is not checked in the other
    // rows.
    if (c.swap) {
      EXPECT_EQ(std::string(m.bios_saved_path), good);
    }
    if (c.answer == CANCEL) {
      EXPECT_STREQ(m.bios_pending_path, "");
    }
  }
}

// The texts fall back to the model's own when the host gives none, when its text is empty, and for
// the button also when there is no model.
TEST_F(Media, BiosPrepareTextsAndOffers) {
  LauncherModel& m = init(psx_host());
  EXPECT_STREQ(launcher_model_bios_prepare_title(&m), "Prepare this BIOS");
  EXPECT_STREQ(launcher_model_bios_prepare_button(nullptr), "Prepare BIOS");
  EXPECT_EQ(std::string(launcher_model_bios_prepare_note(&m)).rfind("This BIOS is not part of the build yet.", 0), 0u);
  EXPECT_FALSE(launcher_model_bios_prepare_available(&m));
  EXPECT_FALSE(launcher_model_setup_media_confirm_only(&m));

  FerroxLauncherCIntegration in = psx_host();
  in.bios_prepare = fake_bios_prepare;
  in.bios_prepare_title = "Compile BIOS";
  in.bios_prepare_button = "";
  in.disc_prepare = fake_disc_prepare;
  // m is the same object that init sets up again, so the checks below read the new state.
  init(in);  // without the build offer the group is dropped
  EXPECT_FALSE(launcher_model_bios_prepare_available(&m));
  EXPECT_STREQ(launcher_model_bios_prepare_title(&m), "Prepare this BIOS");
  in.build_offered = 1;
  init(in);
  EXPECT_TRUE(launcher_model_bios_prepare_available(&m));
  EXPECT_STREQ(launcher_model_bios_prepare_title(&m), "Compile BIOS");
  EXPECT_STREQ(launcher_model_bios_prepare_button(&m), "Prepare BIOS");
  // Holds with both prepare callbacks offered, and goes away once the host sets bios_regen.
  EXPECT_TRUE(launcher_model_setup_media_confirm_only(&m));
  in.bios_regen = 1;
  init(in);
  EXPECT_FALSE(launcher_model_setup_media_confirm_only(&m));
}

// ---- Gates -------------------------------------------------------------------------------

// The five gates over (system, host offers, ROM, disc verdict, BIOS, job).
TEST_F(Media, GatesTable) {
  // EMPTY is a file that is selected but can't be played. It differs from NONE: a cartridge setup
  // can be finished with it, though PLAY stays closed.
  enum Rom { NONE, GOOD, OTHER, EMPTY };
  enum Bios { NO_BIOS, BIOS_OK, BIOS_MISSING };
  struct Case {
    const char* what;
    // Wrong tracks matter through netplay. With netplay offered they keep the setup from finishing
    // and netplay closed, without it they change nothing, and PLAY is open both times.
    bool disc, expect_crc, netplay;
    Rom rom;
    int32_t verdict, tracks_ok;
    Bios bios;
    bool job;
    // The gates are independent of one another. A running job closes the first three but not a
    // cartridge's netplay, and a disc with warnings can be played while its mods stay closed.
    bool launch, finish, mods, netplay_ok;
  };
  // clang-format off
  const Case cases[] = {
      {"cart, no ROM",                   false, false, false, NONE,  0, 0, NO_BIOS,      false, false, false, true,  false},
      {"cart, any readable ROM",         false, false, true,  OTHER, 0, 0, NO_BIOS,      false, true,  true,  true,  true},
      {"cart, empty ROM",                false, false, false, EMPTY, 0, 0, NO_BIOS,      false, false, true,  true,  false},
      {"cart, expected and matching",    false, true,  false, GOOD,  0, 0, NO_BIOS,      false, true,  true,  true,  false},
      {"cart, expected, other ROM",      false, true,  false, OTHER, 0, 0, NO_BIOS,      false, false, true,  true,  false},
      {"cart, job running",              false, false, true,  OTHER, 0, 0, NO_BIOS,      true,  false, false, false, true},
      {"cart, BIOS missing",             false, false, false, OTHER, 0, 0, BIOS_MISSING, false, false, false, true,  false},
      {"disc, verified",                 true,  false, true,  GOOD,  1, 1, BIOS_OK,      false, true,  true,  true,  true},
      {"disc, verified, no title",       true,  false, true,  GOOD,  1, 1, BIOS_OK,      false, true,  true,  true,  false},
      {"disc, tracks wrong, netplay",    true,  false, true,  GOOD,  1, 0, BIOS_OK,      false, true,  false, true,  false},
      {"disc, tracks wrong, no netplay", true,  false, false, GOOD,  1, 0, BIOS_OK,      false, true,  true,  true,  false},
      {"disc, with warnings",            true,  false, false, GOOD,  2, 1, BIOS_OK,      false, true,  true,  false, false},
      {"disc, failed",                   true,  false, false, GOOD,  3, 1, BIOS_OK,      false, false, false, false, false},
      {"disc, not recognised",           true,  false, false, GOOD,  0, 1, BIOS_OK,      false, false, false, false, false},
      {"disc, none selected",            true,  false, true,  NONE,  1, 1, BIOS_OK,      false, false, false, false, false},
      {"disc, BIOS missing",             true,  false, false, GOOD,  1, 1, BIOS_MISSING, false, false, false, true,  false},
      {"disc, job running",              true,  false, false, GOOD,  1, 1, BIOS_OK,      true,  false, false, false, false},
  };
  // clang-format on
  const std::string rom = bytes_of(65536, 21);
  const std::string good = put("good.bin", rom), other = put("other.bin", "another image");
  const std::string empty_file = put("empty.bin", ""), bios = put("scph.bin", "bios");
  // Netplay is offered with a table; these operations never read it.
  alignas(8) static const unsigned char kNetplayTable[1024] = {};
  const auto* netplay = reinterpret_cast<const FerroxLauncherCNetplayCallbacks*>(kNetplayTable);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FerroxLauncherCIntegration in = c.disc ? psx_host() : genesis_host();
    in.has_expected_crc32 = c.expect_crc;
    in.expected_crc32 = ferroxui_crc32_compute(rom.data(), rom.size());
    in.netplay_offered = c.netplay;
    in.netplay = netplay;
    in.media_setup = c.bios != NO_BIOS;
    s_disc = DiscAnswer{};
    s_disc.record.verdict = c.verdict;
    s_disc.record.tracks_ok = c.tracks_ok;
    // The row's label decides whether the record has a title, so rewording "no title" in the table
    // would change what the row tests. Netplay needs the title; the other three gates do not.
    if (strstr(c.what, "no title") == nullptr) snprintf(s_disc.record.title, sizeof s_disc.record.title, "Game");
    in.disc_identify = fake_disc_identify;
    LauncherModel& m = init(in);
    // There is no check callback here, so a BIOS counts as missing because "lost.bin" is not in
    // the working folder.
    if (c.bios != NO_BIOS) launcher_model_set_bios_path(&m, c.bios == BIOS_OK ? bios.c_str() : "lost.bin");
    // A round that finished has written this file. Left in place, it would make a later round look
    // finished too.
    unlink(work_.file("rom.cfg").c_str());
    const std::string* path = c.rom == GOOD ? &good : c.rom == OTHER ? &other : c.rom == EMPTY ? &empty_file : nullptr;
    launcher_model_set_rom(&m, path ? path->c_str() : nullptr);
    m.job_running = c.job;  // the job's own state: its module is not here yet
    // An old error shows whether finishing ran: it is cleared when the gate is open and kept when
    // it is closed.
    snprintf(m.error_text, sizeof m.error_text, "old error");
    EXPECT_EQ(launcher_model_can_launch(&m), c.launch);
    EXPECT_EQ(launcher_model_can_finish_setup(&m), c.finish);
    EXPECT_EQ(launcher_model_can_open_mods(&m), c.mods);
    EXPECT_EQ(launcher_model_netplay_disc_ok(&m), c.netplay_ok);
    // Finishing does its work only when the gate is open.
    launcher_model_finish_setup(&m);
    EXPECT_EQ(file_exists(work_.file("rom.cfg")), c.finish);
    EXPECT_STREQ(m.error_text, c.finish ? "" : "old error");
  }
}

// Two more reasons that keep PLAY closed: a ROM patch switched on without a path, and a BIOS that
// is not ready.
TEST_F(Media, RomPatchAndBiosBlockPlay) {
  const std::string disc = put("Game.bin", "disc");
  FerroxLauncherCIntegration in = genesis_host();
  in.rom_patch_offered = 1;
  FerroxLauncherCSettings settings = {};
  settings.rom_patch_enabled = 1;
  snprintf(settings.rom_patch_path, sizeof settings.rom_patch_path, "fan.ips");
  LauncherModel& m = init(in, &settings);
  launcher_model_set_rom(&m, disc.c_str());
  // No "fan.ips" is written in this test, so this gate asks for a patch path and not for the file.
  EXPECT_TRUE(launcher_model_can_launch(&m));
  m.settings.rom_patch_path[0] = 0;  // the patch switched on without a file (the patch page's state)
  EXPECT_FALSE(launcher_model_can_launch(&m));

  // A BIOS that must be generated blocks PLAY; without a BIOS label a
  // BIOS that is not OK does too.
  FerroxLauncherCIntegration psx = psx_host();
  psx.media_setup = 1;
  psx.bios_check = fake_bios_check;
  psx.bios_check_user = &s_bios;
  init(psx);
  launcher_model_set_rom(&m, disc.c_str());
  EXPECT_FALSE(launcher_model_bios_blocks_play(&m));  // no BIOS path
  launcher_model_set_bios_path(&m, "retail.bin");
  EXPECT_TRUE(launcher_model_bios_blocks_play(&m));
  launcher_model_set_bios_path(&m, "bad.bin");
  // Unusable, but not waiting for a generation. It blocks because this host has no BIOS label;
  // with the label set below, the same file no longer does.
  EXPECT_TRUE(launcher_model_bios_blocks_play(&m));
  psx.bios_label = "SCPH-1001";
  init(psx);
  launcher_model_set_rom(&m, disc.c_str());
  launcher_model_set_bios_path(&m, "bad.bin");
  EXPECT_FALSE(launcher_model_bios_blocks_play(&m));
  launcher_model_set_bios_path(&m, "good.bin");
  EXPECT_FALSE(launcher_model_bios_blocks_play(&m));
}

// Without a model the actions return without effect, the gates answer false and the autofill
// reports 0. The blocker is null, which for a real model means that nothing stands in the way, so
// it can't be used to tell whether there is a model.
TEST(MediaNull, NullModelsAreIgnored) {
  launcher_model_set_rom(nullptr, "x");
  launcher_model_select_disc(nullptr, 0);
  launcher_model_set_disc_path(nullptr, 0, "x");
  EXPECT_EQ(launcher_model_autofill_sibling_discs(nullptr), 0);
  launcher_model_refresh_bios_status(nullptr);
  launcher_model_request_bios_path(nullptr, "x");
  launcher_model_bios_confirm_accept(nullptr);
  launcher_model_setup_start_bios_regen(nullptr);
  launcher_model_finish_setup(nullptr);
  EXPECT_FALSE(launcher_model_can_launch(nullptr));
  EXPECT_FALSE(launcher_model_can_finish_setup(nullptr));
  EXPECT_FALSE(launcher_model_can_open_mods(nullptr));
  EXPECT_FALSE(launcher_model_netplay_disc_ok(nullptr));
  EXPECT_FALSE(launcher_model_bios_blocks_play(nullptr));
  EXPECT_EQ(launcher_model_setup_bios_regen_blocker(nullptr), nullptr);
}

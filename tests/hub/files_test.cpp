// The hub's INI reader, the remembered-ROM files and the refresh step over a
// temporary tree with the known-dump table made from the tests' own images.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "hub/hub_files.h"
#include "hub/hub_ini.h"
#include "tests/hub/tree_fixture.h"

namespace {

// A file that cannot be opened yields an empty string, not an error here, so a missing image shows
// up as failed size, CRC or status checks in the tests that use it.
std::string image(const char* name) {
  std::ifstream in(std::string(VASK_HUB_IMAGE_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(HubIni, ReaderRules) {
  // Each line sets up one rule: a key before any section, a section that must not leak into the
  // next, both comment signs, a header ending in CR LF, mixed case, blanks around key and value,
  // and a repeated key whose first value counts. The unclosed header at the end must not disturb
  // what came before it.
  const std::string text =
      "top=1\n"
      "[Other]\n"
      "roms=wrong\n"
      "# roms=comment\n"
      "[PATHS]\r\n"
      "  ; roms=comment\n"
      "no equals here\n"
      "  RoMs \t=\t  first value \t\r\n"
      "roms=second\n"
      "empty=\n"
      "[paths\n";
  // An empty value and an absent key both leave an empty string, so only the return value tells
  // them apart: "empty" gives 1 and "mods" gives 0. A key above the first header cannot be reached
  // by asking for an empty section name.
  const struct {
    const char* section;
    const char* key;
    int found;
    const char* value;
  } cases[] = {
      {"paths", "roms", 1, "first value"}, {"Paths", "ROMS", 1, "first value"}, {"other", "roms", 1, "wrong"},
      {"paths", "empty", 1, ""},           {"paths", "mods", 0, ""},            {"", "top", 0, ""},
      {"nothing", "roms", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    char out[64];
    // The start value matches no expected length, so the reader must write the length even when
    // the key is not found (then 0).
    size_t full = 99;
    EXPECT_EQ(hub_ini_value(text.data(), text.size(), c.section, c.key, out, sizeof out, &full), c.found);
    EXPECT_STREQ(out, c.value);
    EXPECT_EQ(full, std::strlen(c.value));
  }
  // Six bytes hold "first" and its terminator. The full length still comes back as 11, so a caller
  // can tell that "first value" was cut.
  char small[6];
  size_t full = 0;
  EXPECT_EQ(hub_ini_value(text.data(), text.size(), "paths", "roms", small, sizeof small, &full), 1);
  EXPECT_STREQ(small, "first");
  EXPECT_EQ(full, 11u);
  // The last line need not end in a line feed.
  const std::string last = "[paths]\nroms=/x";
  EXPECT_EQ(hub_ini_value(last.data(), last.size(), "paths", "roms", small, sizeof small, nullptr), 1);
  EXPECT_STREQ(small, "/x");
}

TEST(HubFiles, RememberedRomIsTheFirstLineInUtf8) {
  TempTree tree;
  // Only the first line counts: an empty one is refused although a path follows it. A lone E9 byte
  // is not UTF-8, while C3 A9 is. The path of 3001 bytes is refused whole instead of being cut to
  // fit.
  const struct {
    std::string bytes;
    int ok;
    std::string path;
  } cases[] = {
      {"/games/KD1.bin\r\nsecond line\n", 1, "/games/KD1.bin"},
      {"/games/J\xC3\xA9r\xC3\xB4me.md", 1, "/games/J\xC3\xA9r\xC3\xB4me.md"},
      {"\n/games/after-empty.bin\n", 0, ""},
      {"/games/latin1-\xE9.bin\n", 0, ""},
      {"/" + std::string(3000, 'x') + "\n", 0, ""},
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 40));
    const std::string path = tree.file("rom-Vaskorin1AOT.cfg", c.bytes);
    char out[LD_PATH_MAX];
    // Old content in the buffer proves that a refusal empties it, so a caller never goes on with
    // the path of an earlier read.
    std::strcpy(out, "stale");
    EXPECT_EQ(hub_read_remembered_rom(path.c_str(), out, sizeof out), c.ok);
    EXPECT_EQ(std::string(out), c.path);
  }
  char out[LD_PATH_MAX];
  EXPECT_EQ(hub_read_remembered_rom(tree.at("missing.cfg").c_str(), out, sizeof out), 0);
  // A plain open of a FIFO for reading waits for a writer, and none comes here, so a reader that
  // does not check the file type would hang the test.
  ASSERT_FALSE(tree.fifo("fifo.cfg").empty());
  EXPECT_EQ(hub_read_remembered_rom(tree.at("fifo.cfg").c_str(), out, sizeof out), 0);
}

// ld_identify answers with the game's number, 1 or 2, and 0 for an unknown dump, whereas the
// arrays in HubFiles count the games from 0.
TEST(HubFiles, BuiltInTableHoldsTheConfiguredImages) {
  EXPECT_EQ(revisions_count, 4u);
  const std::string kd1 = image("kd1.bin"), kd1jp = image("kd1jp.bin"), kd2 = image("kd2.bin");
  EXPECT_EQ(ld_identify(kd1.size(), zcrc(kd1), nullptr, 0), 1);
  EXPECT_EQ(ld_identify(kd1jp.size(), zcrc(kd1jp), nullptr, 0), 1);
  EXPECT_EQ(ld_identify(kd2.size(), zcrc(kd2), nullptr, 0), 2);
  EXPECT_EQ(ld_identify(VASK_KD2_IMAGE_SIZE, VASK_HUB_FIXTURE_ENGLISH_CRC, nullptr, 0), 2);
  // Size and CRC must belong to the same table entry: each of these two is known, but they come
  // from different dumps.
  EXPECT_EQ(ld_identify(kd1.size(), zcrc(kd2), nullptr, 0), 0);
  for (uint64_t i = 0; i < revisions_count; i++) EXPECT_NE(revisions[i].crc32, 0u) << i;
}

// Each test gets a fresh temporary tree and a zeroed HubFiles, sets root_dir, command_rom or the
// files on disk, and then calls refresh(). Several tests refresh the same HubFiles repeatedly,
// which also checks that results of an earlier round do not linger.
class Refresh : public ::testing::Test {
 protected:
  void SetUp() override {
    files = std::make_unique<HubFiles>();
    // Zeroing leaves root_dir empty and command_rom unset, the state in which the program's folder
    // is scanned and the remembered files are read.
    std::memset(files.get(), 0, sizeof *files);
    std::strcpy(files->exe_dir, tree.folder("data").c_str());
    std::strcpy(files->cache_path[0], tree.at("profile/rom-Vaskorin1AOT.cfg").c_str());
    std::strcpy(files->cache_path[1], tree.at("profile/rom-Vaskorin2AOT.cfg").c_str());
  }
  std::string refresh() {
    char status[128];
    find_files(files.get(), status, sizeof status);
    return status;
  }
  TempTree tree;
  std::unique_ptr<HubFiles> files;
};

TEST_F(Refresh, ScansTheRootAndTellsTheStatus) {
  EXPECT_EQ(refresh(), "KD1: locate ROM   |   KD2: locate ROM   |   0 patches found");
  std::strcpy(files->root_dir, tree.root().c_str());
  const std::string kd1 = tree.file("roms/KD1.md", image("kd1.bin"));
  tree.file("mods/a.ips", "PATCH-a");
  tree.file("mods/b.bps", "BPS1-b");
  tree.file("data/KD2.bin", image("kd2.bin"));  // under exe_dir, not the root
  // The scan does not walk the whole root: data/ lies inside the tree, yet its KD2 dump is not
  // found, while roms/ and mods/ are searched.
  EXPECT_EQ(refresh(), "KD1: ready   |   KD2: locate ROM   |   2 patches found");
  EXPECT_EQ(std::string(files->selected_rom[0]), kd1);
  EXPECT_STREQ(files->selected_rom[1], "");
  EXPECT_EQ(files->detected_patches, 2u);

  // Without a root the program's folder is scanned.
  files->root_dir[0] = 0;
  // The KD1 selection and the two patches of the round before are gone, so each refresh starts its
  // results anew instead of adding to them.
  EXPECT_EQ(refresh(), "KD1: locate ROM   |   KD2: ready   |   0 patches found");
}

TEST_F(Refresh, RememberedPathsAreRereadEachTime) {
  std::strcpy(files->root_dir, tree.root().c_str());
  const std::string saved = tree.file("saved/Game Two.bin", image("kd2.bin"));
  // The same dump lies in roms/ too, so the scan alone could satisfy the status line; only the
  // selected path shows which source was used.
  tree.file("roms/KD2.bin", image("kd2.bin"));
  tree.file("profile/rom-Vaskorin2AOT.cfg", saved + "\r\n");
  EXPECT_EQ(refresh(), "KD1: locate ROM   |   KD2: ready   |   0 patches found");
  EXPECT_EQ(std::string(files->cached_rom[1]), saved);
  EXPECT_EQ(std::string(files->selected_rom[1]), saved) << "the remembered dump wins";
  // FF never occurs in UTF-8, so the file now gives no path. The cached path of the first refresh
  // must be cleared, and the scan's dump takes over.
  tree.file("profile/rom-Vaskorin2AOT.cfg", "/not-utf8-\xFF.bin\n");
  refresh();
  EXPECT_STREQ(files->cached_rom[1], "");
  EXPECT_EQ(std::string(files->selected_rom[1]), tree.at("roms/KD2.bin"));
}

TEST_F(Refresh, CommandLineRomIsTakenForItsGameOnly) {
  std::strcpy(files->root_dir, tree.root().c_str());
  const std::string given = tree.file("given/KD1.bin", image("kd1jp.bin"));
  tree.file("roms/KD1.bin", image("kd1.bin"));
  tree.file("roms/KD2.bin", image("kd2.bin"));
  tree.file("profile/rom-Vaskorin1AOT.cfg", "/elsewhere.bin\n");  // not read with a command-line ROM
  // Only the pointer is stored, so the string must outlive the refreshes. The test also puts the
  // path into both games' cached slots, and the last check shows that the profile file did not
  // replace it.
  files->command_rom = given.c_str();
  std::strcpy(files->cached_rom[0], given.c_str());
  std::strcpy(files->cached_rom[1], given.c_str());
  // The given dump is game 1's, so game 2 stays without a ROM even though roms/KD2.bin is good:
  // the scan does not fill in for a command-line ROM that fails for a game.
  EXPECT_EQ(refresh(), "KD1: ready   |   KD2: locate ROM   |   0 patches found");
  EXPECT_EQ(std::string(files->selected_rom[0]), given);
  EXPECT_EQ(std::string(files->cached_rom[0]), given);
}

// Only a dump the launcher can be handed (a UTF-8 path) is chosen; the
// status line tells a dump passed over for its name.
TEST_F(Refresh, DumpsWhosePathIsNotUtf8AreNotChosen) {
  std::strcpy(files->root_dir, tree.root().c_str());
  tree.file("roms/KD1-\xFF.bin", image("kd1.bin"));
  EXPECT_EQ(refresh(), "KD1: locate ROM (path not UTF-8)   |   KD2: locate ROM   |   0 patches found");
  EXPECT_STREQ(files->selected_rom[0], "");
  char why[256];
  hub_rom_missing_reason(files.get(), 0, why, sizeof why);
  EXPECT_STREQ(why, "the path of KD1-\xFF.bin is not UTF-8; rename it or choose another in Settings (< Back, then "
                   "Browse For ROM)");
  // The badly named copy is still there, but a usable one, found here a folder deeper, is enough
  // to make the game ready and drop the note.
  const std::string named = tree.file("roms/sub/KD1.bin", image("kd1.bin"));
  EXPECT_EQ(refresh(), "KD1: ready   |   KD2: locate ROM   |   0 patches found");
  EXPECT_EQ(std::string(files->selected_rom[0]), named);
}

// Why a game has no ROM, for the status line: the chosen file's fault when
// one was chosen, else what the scan found.
TEST_F(Refresh, WhyAGameHasNoRom) {
  std::strcpy(files->root_dir, tree.root().c_str());
  const std::string kd2 = tree.file("else/KD2.bin", image("kd2.bin"));
  const std::string odd = tree.file("else/Odd.bin", "not a known dump");
  const std::string text = tree.file("else/KD1.txt", image("kd1.bin"));
  // One byte over the limit, made sparse so that the test need not write all that data.
  const std::string big = tree.sparse("else/Big.bin", LD_MAX_FILE_SIZE + 1);
  const std::string fifo = tree.fifo("else/Pipe.bin");
  const std::string zero = tree.at("else/Zero.bin");
  // Reading /dev/zero would never end. The expected reason speaks of the file type and not of a
  // link, so for a chosen path the link's target is what gets judged.
  ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
  const struct {
    std::string remembered;  // game 1's
    std::string reason;
  } cases[] = {
      {"", "no dump of this game was found; choose one in Settings (< Back, then Browse For ROM)"},
      {tree.at("else/Gone.bin"), "Gone.bin was not found in " + tree.at("else")},
      {kd2, "KD2.bin is a dump of the other game"},
      {odd, "Odd.bin is not a supported dump (CRC-32 " + [&] {
         // Eight digits and the terminator. Small values are padded with zeros, so 1A2B would read
         // 00001A2B.
         char hex[9];
         std::snprintf(hex, sizeof hex, "%08X", zcrc("not a known dump"));
         return std::string(hex);
       }() + ")"},
      {text, "KD1.txt is not named as a ROM (.md, .bin, .gen, .68k)"},
      {big, "Big.bin is larger than 16 MiB"},
      {fifo, "Pipe.bin is not a regular file"},
      {zero, "Zero.bin is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // The empty case writes just a line feed, which counts as no remembered path, so the reason
    // then comes from the scan.
    tree.file("profile/rom-Vaskorin1AOT.cfg", c.remembered + "\n");
    refresh();
    ASSERT_STREQ(files->selected_rom[0], "");
    char why[256];
    hub_rom_missing_reason(files.get(), 0, why, sizeof why);
    EXPECT_EQ(std::string(why), c.reason);
  }
  // A command-line ROM is the one asked about.
  const std::string given = tree.at("else/Missing.md");
  files->command_rom = given.c_str();
  std::strcpy(files->cached_rom[0], given.c_str());
  refresh();
  char why[256];
  hub_rom_missing_reason(files.get(), 0, why, sizeof why);
  EXPECT_EQ(std::string(why), "Missing.md was not found in " + tree.at("else"));
  // A path too long to be handed on is refused as too long, not as text that
  // is not UTF-8.
  const std::string long_path = tree.root() + "/" + std::string(5000, 'a') + ".bin";
  // This time cached_rom is not set by the test, so the length has to be judged from command_rom.
  files->command_rom = long_path.c_str();
  refresh();
  hub_rom_missing_reason(files.get(), 0, why, sizeof why);
  EXPECT_STREQ(why, "its path is longer than 2047 bytes");
}

// Without a chosen file the reason names what the scan saw and refused,
// and where the chooser is: an unsupported dump, a link, the scan's limits.
TEST_F(Refresh, WhyTheScanFoundNoRom) {
  std::strcpy(files->root_dir, tree.root().c_str());
  const std::string hint = "; choose one in Settings (< Back, then Browse For ROM)";
  const std::string wrong = "a cartridge of our own";
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08X", zcrc(wrong));
  // A good dump outside the folders the scan reads. The link cases point at it, and the last case,
  // with no roms/ at all, still expects nothing found.
  const std::string kd1 = tree.file("elsewhere/kd1.bin", image("kd1.bin"));
  const struct {
    const char* name;
    std::function<void(const TempTree&)> make;
    std::string reason;
  } cases[] = {
      {"an unsupported dump in roms/", [&](const TempTree& t) { t.file("roms/Vaskorin (Japan).bin", wrong); },
       "Vaskorin (Japan).bin is not a supported dump (CRC-32 " + std::string(crc) + ")" + hint},
      {"a good dump through a link", [&](const TempTree& t) { t.link("roms/kd1.bin", kd1); },
       "kd1.bin is a link; links are not followed" + hint},
      {"roms/ itself a link", [&](const TempTree& t) { t.link("roms", tree.at("elsewhere")); },
       "roms is a link; links are not followed" + hint},
      {"more files than one scan reads",
       [&](const TempTree& t) {
         // With kd1.bin that makes 141 files. The good dump among them is not chosen, and the
         // reason names the limit instead of claiming that no dump exists.
         for (int i = 0; i < 140; ++i) t.file("roms/other-" + std::to_string(i) + ".bin", "other " + std::to_string(i));
         t.file("roms/kd1.bin", image("kd1.bin"));
       },
       "the folders hold more files than one scan reads" + hint},
      {"nothing at all", [](const TempTree&) {}, "no dump of this game was found" + hint},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // remove_all deletes a symbolic link itself and not its target, so after the case where roms
    // is a link the dump in elsewhere/ survives for the later rounds.
    std::filesystem::remove_all(tree.at("roms"), ec);
    c.make(tree);
    EXPECT_EQ(refresh(), "KD1: locate ROM   |   KD2: locate ROM   |   0 patches found");
    char why[512];
    std::string named = "stale";
    hub_rom_missing_reason(files.get(), 0, why, sizeof why, &named);
    EXPECT_EQ(std::string(why), c.reason);
    // Searching backwards from position 0 tests for a prefix. The name must open the reason so
    // that it can be shortened in place; an empty name passes, but "stale" left untouched fails.
    EXPECT_EQ(c.reason.rfind(named, 0), 0u) << named << ": the name the status line may shorten";
  }
}

}  // namespace

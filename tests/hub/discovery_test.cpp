// ROM and patch discovery over temporary trees: the texts it works with
// (classification, UTF-8 checks, absolute paths), the CRC-32 against zlib,
// and the scan's routes, priorities, limits and refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hub/launcher_discovery.h"
#include "hub/launcher_discovery_internal.h"
#include "tests/hub/tree_fixture.h"

namespace {

// Two dumps the tests' known table knows, and one it does not.
const std::string kDump1 = std::string("SEGA game one dump ") + std::string(3000, '1');
// The two known dumps differ in size as well as content: 19 + 3000 = 3019 bytes for the first, 19
// + 5000 = 5019 for this one.
const std::string kDump2 = std::string("SEGA game two dump ") + std::string(5000, '2');
// It is 18 + 3000 = 3018 bytes, so neither its size nor its CRC fits a table row, whatever file
// name a case gives it.
const std::string kStranger = std::string("SEGA unknown dump ") + std::string(3000, '?');

// Each case starts with its own empty tree and a request for that tree. The request only borrows
// pointers, from the tree's root string, the table's storage and the cases' own path strings, so
// these must stay alive and unmoved until the scan returns.
class Discovery : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tree.root().empty());
    // A row is size, CRC-32 and game number, the triple ld_identify compares and returns from.
    table = {{kDump1.size(), zcrc(kDump1), 1}, {kDump2.size(), zcrc(kDump2), 2}};
    request = DiscoveryRequest{};
    request.root = tree.root().c_str();
    request.known = table.data();
    request.known_count = table.size();
  }
  // Scans with the request as it stands and returns the one shared result. A second call
  // overwrites it, so references and entry pointers from an earlier call then show the new scan;
  // check the first scan's values before calling again.
  const DiscoveryResult& scan() {
    EXPECT_EQ(ld_scan(&request, result.get()), 1);
    return *result;
  }
  // Looks in the last scan's result, so call scan() first. 999 means the path is not listed; it
  // lies apart from the priorities expected here (0, 10, 20, 30, 40 and 41), so a missing file
  // fails the comparison instead of passing as some route.
  uint32_t priority_of(const std::string& path) {
    const DiscoveredFile* f = find_hit(*result, path);
    return f ? f->priority : 999;
  }

  TempTree tree;
  std::vector<KnownRevision> table;
  DiscoveryRequest request;
  std::unique_ptr<DiscoveryResult> result = new_result();
};

// Only the text is judged: no file exists at these paths. Case does not matter, a dot in a folder
// name does not count, and a name that is nothing but ".bin" still has that extension.
TEST(DiscoveryTexts, ClassifiesByTheLastExtension) {
  const struct {
    const char* path;
    int kind;
  } cases[] = {
      {"/g/KD1.BIN", LD_KIND_ROM},      {"/g/kd.md", LD_KIND_ROM},        {"/g/kd.Gen", LD_KIND_ROM},
      {"/g/kd.68K", LD_KIND_ROM},       {"/g/fix.bps", LD_KIND_BPS},      {"/g/FIX.IPS", LD_KIND_IPS},
      {"/g/KD1.bin.txt", LD_KIND_NONE}, {"/g/KD1.md.bak", LD_KIND_NONE},  {"/g/readme", LD_KIND_NONE},
      {"/g.bin/readme", LD_KIND_NONE},  {"/g/.bin", LD_KIND_ROM},         {"/g/x.bi", LD_KIND_NONE},
      {"/g/x.binn", LD_KIND_NONE},      {"", LD_KIND_NONE},               {nullptr, LD_KIND_NONE},
  };
  for (const auto& c : cases) EXPECT_EQ(ld_classify(c.path), c.kind) << (c.path ? c.path : "(null)");
}

TEST(DiscoveryTexts, Crc32MatchesZlibInAnyPieces) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(1234);
  // The length is no multiple of eight (8 * 12500 + 3), so a loop that takes several bytes at a
  // time also has to handle a tail.
  std::string data(100003, '\0');
  for (char& c : data) c = char(rng());
  const uint32_t want = zcrc(data);
  EXPECT_EQ(ld_crc32(0, data.data(), data.size()), want);
  // The CRC of the first piece is the starting value for the second. The cuts at 1 and 7 start the
  // second piece at an odd offset, and 99999 leaves it only four bytes.
  for (size_t cut : {size_t(1), size_t(7), size_t(8), size_t(4096), size_t(99999)}) {
    uint32_t c = ld_crc32(0, data.data(), cut);
    c = ld_crc32(c, data.data() + cut, data.size() - cut);
    EXPECT_EQ(c, want) << cut;
  }
  // No bytes leave the running value as it was, so an empty piece may occur anywhere in a
  // sequence.
  EXPECT_EQ(ld_crc32(0x12345678u, data.data(), 0), 0x12345678u);
  // The standard check value of CRC-32, which ties the result to the algorithm independently of
  // the zlib helper.
  EXPECT_EQ(ld_crc32(0, "123456789", 9), 0xCBF43926u);
}

TEST(DiscoveryTexts, Utf8IsCheckedStrictlyAndCopied) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"/home/p/KD1.bin", true},
      {"/home/p/J\xC3\xA9r\xC3\xB4me/\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.md", true},
      {"\xF0\x9F\x8E\xAE.bin", true},
      {"", true},
      {"\xC0\xAF", false},          // overlong "/"
      {"\xE0\x80\xAF", false},      // overlong, three bytes
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xE2\x82", false},          // cut short
      {"a\x80", false},             // a lone continuation byte
      {"\xFF", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    char out[64];
    // The old text makes a conversion that reports success without writing visible, above all for
    // the empty string, where an untouched buffer could otherwise look right.
    std::strcpy(out, "stale");
    EXPECT_EQ(ld_utf8_to_wide(c.text, out, sizeof out), c.valid ? 1 : 0);
    if (c.valid) {
      EXPECT_STREQ(out, c.text);
    }
    // Both directions must give the same verdict on the same bytes; only the first one's output is
    // compared.
    EXPECT_EQ(ld_wide_to_utf8(c.text, out, sizeof out), c.valid ? 1 : 0);
  }
  char out[4];
  // The size includes the terminator: "abc" needs exactly the four bytes, "abcd" would need five.
  EXPECT_EQ(ld_utf8_to_wide("abc", out, 4), 1);
  EXPECT_EQ(ld_utf8_to_wide("abcd", out, 4), 0);
  // The text would fit, so it is the stated size itself that is refused here.
  EXPECT_EQ(ld_utf8_to_wide("abc", out, size_t(1) << 31), 0);
  EXPECT_EQ(ld_utf8_to_wide(nullptr, out, 4), 0);
  EXPECT_EQ(ld_wide_to_utf8("abc", nullptr, 4), 0);
}

TEST(DiscoveryTexts, AbsolutePathsByTheirText) {
  TempTree tree;
  // The working directory belongs to the whole process, so it is saved here and put back at the
  // end, before the temporary tree goes away and other cases run.
  char cwd[LD_PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(tree.root().c_str()), 0);
  const std::string r = tree.root();
  const struct {
    const char* in;
    std::string out;  // empty: refused
  } cases[] = {
      {"KD1.bin", r + "/KD1.bin"},
      {"a/./b/../c.bin", r + "/a/c.bin"},
      {"/x//y/", "/x/y"},
      {"/x/../../y", "/y"},
      {"/..", "/"},
      {"/", "/"},
      {"", ""},
  };
  // In "/x/../../y" the first ".." removes x, the second finds nothing left to remove and stays at
  // "/", which gives "/y".
  for (const auto& c : cases) {
    char out[LD_PATH_MAX];
    EXPECT_EQ(ld_absolute(c.in, out, sizeof out), c.out.empty() ? 0 : 1) << c.in;
    if (!c.out.empty()) {
      EXPECT_EQ(std::string(out), c.out) << c.in;
    }
  }
  // The slash and LD_PATH_MAX - 2 letters make LD_PATH_MAX - 1 characters, which fill the buffer
  // together with the terminator. One more letter must be refused, not cut off.
  const std::string longest = "/" + std::string(LD_PATH_MAX - 2, 'a');
  char out[LD_PATH_MAX];
  EXPECT_EQ(ld_absolute(longest.c_str(), out, sizeof out), 1);
  EXPECT_EQ(ld_absolute((longest + "b").c_str(), out, sizeof out), 0);
  ASSERT_EQ(chdir(cwd), 0);
}

// Size and CRC must both match: 101 with 0xAA finds nothing although the CRC is in the table. The
// second and third rows share one key, and the earlier one's game, 2, is returned.
TEST(DiscoveryTexts, IdentifyTakesTheFirstMatchingRow) {
  const KnownRevision rows[] = {{100, 0xAA, 1}, {100, 0xBB, 2}, {100, 0xBB, 1}};
  EXPECT_EQ(ld_identify(100, 0xBB, rows, 3), 2);
  EXPECT_EQ(ld_identify(100, 0xAA, rows, 3), 1);
  EXPECT_EQ(ld_identify(101, 0xAA, rows, 3), 0);
  EXPECT_EQ(ld_identify(100, 0xAA, rows, 0), 0) << "a given table of no rows identifies nothing";
}

TEST_F(Discovery, RootFlatAndTheFoldersBesideItTwoLevelsDeep) {
  tree.file("KD1.bin", kDump1);
  tree.file("sub/KD2.bin", kDump2);  // below the flat root: not scanned
  tree.file("roms/a/b/deep.md", kDump1);
  tree.file("roms/a/b/c/deeper.md", kDump1);
  tree.file("mods/fix.ips", "PATCH....EOF");
  tree.file("mods/x/fix.bps", "BPS1rest");
  tree.file(".hidden.md", kDump2);  // hidden entries are kept
  tree.file("roms/.cache/KD2.gen", kDump2);
  const DiscoveryResult& r = scan();
  // KD1.bin and .hidden.md from the root, deep.md and .cache/KD2.gen from roms, and the two
  // patches from mods. deeper.md is left out because c is a third level below roms.
  EXPECT_EQ(r.count, 6u);
  EXPECT_EQ(priority_of(tree.at(".hidden.md")), 10u);
  EXPECT_EQ(priority_of(tree.at("roms/.cache/KD2.gen")), 20u);
  EXPECT_EQ(r.overflow, 0);
  EXPECT_EQ(priority_of(tree.at("KD1.bin")), 10u);
  EXPECT_EQ(priority_of(tree.at("roms/a/b/deep.md")), 20u);
  EXPECT_EQ(priority_of(tree.at("mods/fix.ips")), 30u);
  EXPECT_EQ(priority_of(tree.at("mods/x/fix.bps")), 30u);
  EXPECT_EQ(find_hit(r, tree.at("sub/KD2.bin")), nullptr);
  EXPECT_EQ(find_hit(r, tree.at("roms/a/b/c/deeper.md")), nullptr);
  const DiscoveredFile* rom = find_hit(r, tree.at("KD1.bin"));
  ASSERT_NE(rom, nullptr);
  EXPECT_EQ(rom->kind, LD_KIND_ROM);
  EXPECT_EQ(rom->game, 1);
  EXPECT_EQ(rom->known, 1);
  EXPECT_EQ(rom->size, kDump1.size());
  EXPECT_EQ(rom->crc32, zcrc(kDump1));
  const DiscoveredFile* patch = find_hit(r, tree.at("mods/fix.ips"));
  ASSERT_NE(patch, nullptr);
  EXPECT_EQ(patch->kind, LD_KIND_IPS);
  // Patches are listed without a CRC and without a game; only their kind tells them apart.
  EXPECT_EQ(patch->crc32, 0u);
  EXPECT_EQ(patch->game, 0);
  EXPECT_GT(r.visited, 0u);
}

TEST_F(Discovery, ListedRootRomsKeepsTheirOwnPriorityAndCopiesAreApart) {
  const std::string in_roms = tree.file("roms/KD1.bin", kDump1);
  const std::string copy = tree.file("elsewhere/KD1.bin", kDump1);
  // The list names roms twice, once relative and once absolute, on top of its regular scan. Its
  // file must still be listed once, with 20 and not the 40 of a listed folder.
  tree.file("paths.ini", "[paths]\nroms=roms;" + tree.at("roms") + ";elsewhere\n");
  const DiscoveryResult& r = scan();
  EXPECT_EQ(r.count, 2u) << "each file once";
  EXPECT_EQ(priority_of(in_roms), 20u);
  EXPECT_EQ(priority_of(copy), 40u);
  EXPECT_EQ(ld_best_rom(&r, 1), find_hit(r, in_roms));
}

TEST_F(Discovery, RememberedDumpKeepsPriorityZeroAndWins) {
  const std::string remembered = tree.file("roms/zz/KD2.bin", kDump2);
  tree.file("KD2.bin", kDump2);
  // The file also lies where the roms scan would find it with priority 20, so this checks that the
  // remembered entry keeps its 0.
  request.explicit_rom2 = remembered.c_str();
  const DiscoveryResult& r = scan();
  EXPECT_EQ(priority_of(remembered), 0u);
  EXPECT_EQ(priority_of(tree.at("KD2.bin")), 10u);
  EXPECT_EQ(ld_best_rom(&r, 2), find_hit(r, remembered));
  EXPECT_EQ(ld_best_rom(&r, 1), nullptr);
}

TEST_F(Discovery, EqualPrioritiesGoByByteOrder) {
  tree.file("roms/b/KD1.bin", kDump1);
  tree.file("roms/a/KD1.bin", kDump1);
  // For game 2 the paths first differ at "B" (0x42) against "a" (0x61), so the upper-case name
  // wins. A comparison that ignores case would choose a.bin.
  tree.file("roms/a.bin", kDump2);
  tree.file("roms/B.bin", kDump2);  // upper case sorts first
  const DiscoveryResult& r = scan();
  ASSERT_NE(ld_best_rom(&r, 1), nullptr);
  EXPECT_EQ(std::string(ld_best_rom(&r, 1)->path), tree.at("roms/a/KD1.bin"));
  ASSERT_NE(ld_best_rom(&r, 2), nullptr);
  EXPECT_EQ(std::string(ld_best_rom(&r, 2)->path), tree.at("roms/B.bin"));
}

// The file has a usual dump name but unknown content: identity comes from size and CRC, never from
// the name.
TEST_F(Discovery, UnknownDumpIsListedButNeverChosen) {
  const std::string stranger = tree.file("KD1.bin", kStranger);
  const DiscoveryResult& r = scan();
  const DiscoveredFile* f = find_hit(r, stranger);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->game, 0);
  EXPECT_EQ(f->known, 0);
  EXPECT_EQ(f->crc32, zcrc(kStranger));
  EXPECT_EQ(ld_best_rom(&r, 1), nullptr);
  // The stranger's own game field is 0, yet asking for game 0 must not return it.
  EXPECT_EQ(ld_best_rom(&r, 0), nullptr);
}

TEST_F(Discovery, SixteenMebibytesAreReadOneByteMoreIsIgnored) {
  // The file is made by its size alone and reads as zeros, which is why a string of zeros gives
  // its expected CRC below.
  const std::string at_limit = tree.sparse("roms/limit.bin", LD_MAX_FILE_SIZE);
  const std::string over = tree.sparse("roms/over.bin", LD_MAX_FILE_SIZE + 1);
  const std::string patch_over = tree.sparse("roms/over.ips", LD_MAX_FILE_SIZE + 1);
  ASSERT_FALSE(at_limit.empty());
  const std::string zeros(LD_MAX_FILE_SIZE, '\0');
  table.push_back({LD_MAX_FILE_SIZE, zcrc(zeros), 2});
  // push_back may move the table's storage, so the pointer has to be taken again along with the
  // new count.
  request.known = table.data();
  request.known_count = table.size();
  const DiscoveryResult& r = scan();
  const DiscoveredFile* f = find_hit(r, at_limit);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->size, LD_MAX_FILE_SIZE);
  EXPECT_EQ(f->game, 2);
  EXPECT_EQ(find_hit(r, over), nullptr);
  EXPECT_EQ(find_hit(r, patch_over), nullptr);
}

TEST_F(Discovery, LinksBelowTheRootAreNeverFollowed) {
  TempTree outside;
  outside.file("KD1.bin", kDump1);
  outside.file("deep/KD2.bin", kDump2);
  const std::string out_file = outside.file("single.bin", kDump2);
  tree.link("roms", outside.root());              // the whole folder
  tree.link("mods/sub", outside.at("deep"));      // deeper in the tree
  tree.link("mods/KD2.bin", out_file);            // a file
  tree.link("Linked.bin", out_file);              // a file in the root
  // A real folder beside the links shows that mods is scanned at all; otherwise finding nothing
  // would prove little.
  tree.file("mods/real/KD1.bin", kDump1);
  const DiscoveryResult& r = scan();
  EXPECT_EQ(r.count, 1u);
  EXPECT_NE(find_hit(r, tree.at("mods/real/KD1.bin")), nullptr);
  EXPECT_EQ(find_hit(r, outside.at("deep/KD2.bin")), nullptr);
  EXPECT_EQ(find_hit(r, out_file), nullptr);
}

// A remembered ROM is the player's choice: reached through a linked folder
// or as a link itself, it is taken at the file the links lead to, with
// priority 0, and a requested path through the links finds that entry.
TEST_F(Discovery, ChosenRomsFollowTheirLinks) {
  TempTree outside;
  const std::string target1 = outside.file("KD1.bin", kDump1);
  const std::string target2 = outside.file("single.bin", kDump2);
  tree.link("roms", outside.root());
  tree.link("Linked.bin", target2);
  const std::string via_folder = tree.at("roms/KD1.bin"), via_file = tree.at("Linked.bin");
  request.explicit_rom1 = via_folder.c_str();
  request.explicit_rom2 = via_file.c_str();
  const DiscoveryResult& r = scan();
  // The ordinary scan does not follow the two links, so these entries come from the explicit
  // requests alone.
  EXPECT_EQ(r.count, 2u);
  EXPECT_EQ(priority_of(target1), 0u);
  EXPECT_EQ(priority_of(target2), 0u);
  // Entries carry the target's path, so a plain search by the link's text finds nothing, while
  // ld_requested_rom below resolves the links before it compares.
  EXPECT_EQ(find_hit(r, via_folder), nullptr);
  EXPECT_EQ(find_hit(r, via_file), nullptr);
  const DiscoveredFile* best = ld_best_rom(&r, 1);
  ASSERT_NE(best, nullptr);
  EXPECT_EQ(std::string(best->path), target1);
  const DiscoveredFile* asked = ld_requested_rom(&r, 2, via_file.c_str());
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(std::string(asked->path), target2);
  EXPECT_EQ(ld_requested_rom(&r, 1, via_file.c_str()), nullptr) << "another game's dump";
  // A link to nothing stays nothing.
  const std::string dangling = tree.link("gone.bin", outside.at("gone.bin"));
  request.explicit_rom1 = dangling.c_str();
  request.explicit_rom2 = nullptr;
  // roms and Linked.bin are still links in the tree, but nothing requests them now, so they are
  // not followed and the list is empty.
  EXPECT_EQ(scan().count, 0u);
}

TEST_F(Discovery, LinkedRootItselfIsScanned) {
  TempTree real;
  real.file("KD1.bin", kDump1);
  const std::string root_link = tree.link("root", real.root());
  request.root = root_link.c_str();
  // Unlike a chosen ROM, a file below a linked root is listed under the root's text as given, not
  // under the place the link leads to.
  EXPECT_NE(find_hit(scan(), root_link + "/KD1.bin"), nullptr);
}

TEST_F(Discovery, FortyListedFoldersScanTheFirstThirtyTwo) {
  std::string roms = "roms=";
  for (int i = 1; i <= 40; i++) {
    const std::string name = "list" + std::to_string(i);
    tree.file(name + "/r.bin", kStranger + std::to_string(i));
    // Odd folders are followed by " ; " and even ones by ";" and a tab, so each name is found only
    // if the blanks around the pieces are trimmed.
    roms += name + (i % 2 ? " ; " : ";\t");
  }
  tree.file("modlist/fix.ips", "PATCHxxx");
  // A known dump in the very first listed folder: it is scanned, and still must not be chosen once
  // the list has overflowed.
  tree.file("list1/KD1.bin", kDump1);
  const std::string remembered = tree.file("saved/KD2.bin", kDump2);
  request.explicit_rom2 = remembered.c_str();
  tree.file("paths.ini", "[paths]\n" + roms + "\nmods=modlist\n");
  const DiscoveryResult& r = scan();
  EXPECT_EQ(r.overflow, 1);
  for (int i = 1; i <= 40; i++) {
    const std::string path = tree.at("list" + std::to_string(i) + "/r.bin");
    // The files found number only 34 (32 strangers and the two dumps), so the overflow comes from
    // the folder list and not from the limit on results.
    EXPECT_EQ(find_hit(r, path) != nullptr, i <= 32) << i;
  }
  EXPECT_EQ(find_hit(r, tree.at("modlist/fix.ips")), nullptr);
  EXPECT_EQ(ld_best_rom(&r, 1), nullptr) << "only explicit files are trusted after an overflow";
  EXPECT_EQ(ld_best_rom(&r, 2), find_hit(r, remembered));
}

TEST_F(Discovery, ListedPiecesAbsoluteOrJoinedToTheRoot) {
  TempTree outside;
  const std::string abs_rom = outside.file("games/KD1.bin", kDump1);
  tree.file("rel/sub/KD2.bin", kDump2);
  tree.file("plain/x.bps", "BPS1....");
  tree.file("p2/y.ips", "PATCHyy");
  // The text mixes a comment line, upper and lower case, CRLF and LF endings, blanks and a tab
  // around "=", an empty piece between ";;" and a ".." to be resolved. The second mods line must
  // not replace the first, or the files in plain and p2 would be lost.
  tree.file("paths.ini",
            "; the player's folders\n[Paths]\r\nROMS =  " + outside.at("games") +
                " ;; rel/sub ;  \r\nMods\t=\tplain;p2/../p2\r\nmods=ignored\n");
  const DiscoveryResult& r = scan();
  EXPECT_EQ(r.overflow, 0);
  EXPECT_EQ(priority_of(abs_rom), 40u);
  EXPECT_EQ(priority_of(tree.at("rel/sub/KD2.bin")), 40u);
  EXPECT_EQ(priority_of(tree.at("plain/x.bps")), 41u);
  EXPECT_EQ(priority_of(tree.at("p2/y.ips")), 41u);
}

TEST_F(Discovery, LongValuesOverflowAtTheReadersLimit) {
  tree.file("roms/KD1.bin", kDump1);
  // The four letters of "roms" plus length - 4 separators make the value exactly this long: 8189
  // still fits, 8190 is the first that overflows.
  for (size_t length : {size_t(8189), size_t(8190), size_t(20000)}) {
    SCOPED_TRACE(length);
    // One piece and separators: the length alone decides.
    tree.file("paths.ini", "[paths]\nroms=roms" + std::string(length - 4, ';') + "\n");
    const DiscoveryResult& r = scan();
    EXPECT_EQ(r.overflow, length >= 8190 ? 1 : 0);
    // roms is scanned by default as well, so its dump is listed with 20 even when the listed value
    // is too long.
    EXPECT_EQ(priority_of(tree.at("roms/KD1.bin")), 20u);
  }
}

TEST_F(Discovery, PathsFileThroughALinkIsRefused) {
  TempTree outside;
  outside.file("KD1.bin", kDump1);
  const std::string ini = outside.file("paths.ini", "[paths]\nroms=" + outside.root() + "\n");
  tree.link("paths.ini", ini);
  // The file behind the link names a folder with a known dump, so a count of 0 shows that its
  // contents were not used.
  EXPECT_EQ(scan().count, 0u);
  // Named by the request instead, a file outside the root is read.
  request.paths_file = ini.c_str();
  EXPECT_EQ(scan().count, 1u);
}

TEST_F(Discovery, ExtensionsAndPatchMagic) {
  tree.file("UPPER.BIN", kDump1);
  tree.file("KD1.bin.txt", kDump1);
  tree.file("good.ips", "PATCH");
  tree.file("bad.ips", "PATCX-not-a-patch");
  tree.file("short.bps", "BPS");
  tree.file("good.bps", "BPS1x");
  tree.file("four.bps", "BPS1");  // five bytes are read
  tree.file("ips-magic.bps", "PATCH");
  const DiscoveryResult& r = scan();
  // UPPER.BIN, good.ips and good.bps. "BPS1" has the right magic but only four bytes, and
  // ips-magic.bps has the magic of the other kind.
  EXPECT_EQ(r.count, 3u);
  EXPECT_NE(find_hit(r, tree.at("UPPER.BIN")), nullptr);
  EXPECT_NE(find_hit(r, tree.at("good.ips")), nullptr);
  EXPECT_NE(find_hit(r, tree.at("good.bps")), nullptr);
}

TEST_F(Discovery, MoreThan128FilesKeepTheFirst128) {
  // Each file needs the magic "PATCH", or it would be dropped before it counts towards the limit.
  for (int i = 0; i < 130; i++) tree.file("roms/p" + std::to_string(i) + ".ips", "PATCH" + std::to_string(i));
  const DiscoveryResult& r = scan();
  EXPECT_EQ(r.count, LD_MAX_RESULTS);
  EXPECT_EQ(r.overflow, 1);
}

TEST_F(Discovery, FifoNamedLikeARomIsSkipped) {
  ASSERT_FALSE(tree.fifo("game.bin").empty());
  ASSERT_FALSE(tree.fifo("roms/fix.ips").empty());
  tree.file("KD1.bin", kDump1);
  const std::string fifo = tree.at("game.bin");
  // The FIFO is met by the root scan and also asked for by name, so both routes have to refuse it.
  // Opening a FIFO to read normally waits for a writer, and none ever comes here.
  request.explicit_rom1 = fifo.c_str();
  alarm(60);  // a scan that blocks on the FIFO fails here instead of hanging
  const DiscoveryResult& r = scan();
  // Cancels the timer, which would otherwise end the test program during a later case.
  alarm(0);
  EXPECT_EQ(r.count, 1u);
  EXPECT_EQ(find_hit(r, fifo), nullptr);
}

TEST_F(Discovery, VisitedEntriesStopAt4096) {
  // The root lists ".", ".." and "roms"; "roms" lists "." and ".." and files.
  tree.folder("roms");
  // 3 entries in the root, 2 dot entries in roms and 4091 files make exactly 4096. The .txt files
  // are neither ROMs nor patches but count as visited all the same.
  for (int i = 0; i < 4091; i++) tree.file("roms/n" + std::to_string(i) + ".txt", "");
  const DiscoveryResult& fits = scan();
  EXPECT_EQ(fits.visited, 4096u);
  EXPECT_EQ(fits.overflow, 0);
  tree.file("roms/one-more.txt", "");
  const DiscoveryResult& over = scan();
  // The entry that crosses the limit is still counted, hence 4097. From here on fits shows these
  // values too, as both names refer to the shared result.
  EXPECT_EQ(over.visited, 4097u);
  EXPECT_EQ(over.overflow, 1);
  // Nothing is visited past the limit: "mods" is not opened.
  tree.file("mods/KD1.bin", kDump1);
  EXPECT_EQ(find_hit(scan(), tree.at("mods/KD1.bin")), nullptr);
}

TEST_F(Discovery, RequestedRomMatchesTheAbsolutePathAndGame) {
  const std::string rom = tree.file("roms/KD1.bin", kDump1);
  tree.file("roms/other.bin", kStranger);
  const DiscoveryResult& r = scan();
  char cwd[LD_PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The scan is done and its paths are absolute, so only the requested relative paths depend on
  // this change of folder.
  ASSERT_EQ(chdir(tree.at("roms").c_str()), 0);
  EXPECT_EQ(ld_requested_rom(&r, 1, "./KD1.bin"), find_hit(r, rom));
  EXPECT_EQ(ld_requested_rom(&r, 1, "kd1.bin"), nullptr) << "paths compare byte for byte";
  // The right file, but its dump belongs to game 1, so asking for it as game 2 finds nothing.
  EXPECT_EQ(ld_requested_rom(&r, 2, "KD1.bin"), nullptr);
  EXPECT_EQ(ld_requested_rom(&r, 1, "other.bin"), nullptr) << "an unknown dump is no game's";
  EXPECT_EQ(ld_requested_rom(&r, 1, ""), nullptr);
  EXPECT_EQ(ld_requested_rom(&r, 1, nullptr), nullptr);
  ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(Discovery, ScanRefusals) {
  EXPECT_EQ(ld_scan(&request, nullptr), 0);
  // A planted count, to show that a refused scan empties the result and does not leave old entries
  // behind.
  result->count = 7;
  const std::string too_long = "/" + std::string(LD_PATH_MAX, 'r');
  request.root = too_long.c_str();
  EXPECT_EQ(ld_scan(&request, result.get()), 0);
  EXPECT_EQ(result->count, 0u) << "cleared first";
  // A root that leaves no room for "/paths.ini".
  const std::string no_room = "/" + std::string(LD_PATH_MAX - 10, 'r');
  // The root alone fits with its LD_PATH_MAX - 9 characters; the ten of "/paths.ini" bring it to
  // LD_PATH_MAX + 1, too long even before the terminator.
  request.root = no_room.c_str();
  EXPECT_EQ(ld_scan(&request, result.get()), 0);
  request.root = tree.root().c_str();
  // An empty name is refused, whereas leaving the field unset, as most cases do, makes the scan
  // look for paths.ini in the root.
  request.paths_file = "";
  EXPECT_EQ(ld_scan(&request, result.get()), 0);
  // No request: the program's folder, the built-in table.
  EXPECT_EQ(ld_scan(nullptr, result.get()), 1);
}

}  // namespace

// ROM identification over one table of host expectations, known dumps and
// file bytes; the requirement text and the report; the disc set; the
// remembered media in a temporary working folder with a fake program folder;
// the file helpers and the import that keeps a ".bak", with children killed
// mid-import.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "launcher/core/ferroxui_checksums.h"
#include "launcher/core/launcher_files_internal.h"
#include "launcher/core/launcher_model.h"
#include "platform/files.h"
#include "platform/process.h"
#include "tests/host/host_test_files.h"
#include "tests/support/digest_tools.h"
#include "tests/support/folder_sync_fault.h"

namespace {

// The model is large: one per test program.
LauncherModel s_model;

// Test bytes from a linear congruential generator: the same length and seed give the same bytes,
// so a test can build a content again instead of keeping it. The multiplication wraps modulo 2^32,
// which is defined for unsigned numbers.
std::string bytes_of(size_t n, uint32_t seed) {
  std::string out(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    // Takes bits 16 to 23, because the lowest bits of such a generator repeat after a few steps.
    // With seed 1 the state becomes 0x41C67EA6, and the first byte is 0xC6.
    out[i] = char(seed >> 16);
  }
  return out;
}

// Eight upper-case digits with leading zeros, as the model writes them: 0xC0FFEE becomes 00C0FFEE.
// Nine bytes hold the digits and the terminator.
std::string crc_text(const std::string& b) {
  char t[9];
  snprintf(t, sizeof t, "%08X", unsigned(ferroxui_crc32_compute(b.data(), b.size())));
  return t;
}
std::string sha1_text(const std::string& b) {
  uint8_t d[20];
  char t[41];
  ferroxui_sha1_compute(b.data(), b.size(), d);
  ferroxui_sha1_hex(d, t);
  return t;
}
// Each step writes two digits and a terminator, and the next step overwrites that terminator. The
// last one starts at index 62 and ends the text at index 64, the final byte of the array.
std::string sha256_text(const std::string& b) {
  uint8_t d[32];
  ferroxui_sha256_compute(b.data(), b.size(), d);
  char t[65];
  for (int i = 0; i < 32; ++i) snprintf(t + 2 * i, 3, "%02x", d[i]);
  return t;
}
std::string upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for a negative value, and a
  // plain char may be negative.
  for (char& c : s) c = char(toupper(static_cast<unsigned char>(c)));
  return s;
}

// Also checks, on each call, that the returned length is the length of the text, so every test
// that goes through here covers the return value too.
std::string headline(const LauncherModel& m) {
  char text[128];
  const int32_t n = launcher_model_rom_headline(&m, text, sizeof text);
  EXPECT_EQ(size_t(n), strlen(text));
  return text;
}

// The folder a test runs in and the program's folder the model sees; both
// removed at the end.
class MediaFolders : public ::testing::Test {
 protected:
  // The old folder is stored before the change, or TearDown could not return to it. The ASSERTs
  // stop the set-up at the first failure, so a test does not go on to write files into the folder
  // it was started from.
  void SetUp() override {
    ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
    ASSERT_FALSE(work_.path().empty());
    ASSERT_FALSE(program_.path().empty());
    ASSERT_EQ(chdir(work_.path().c_str()), 0);
    // The text is static because the function below is stored in a plain function pointer: a
    // lambda that converts to one cannot capture the fixture.
    s_program_folder = program_.path();
    // Replaces the model's lookup of the program's folder, so the second copy of a remembered file
    // lands in a temporary folder and not beside the test program.
    lm_program_folder = [](char* out, unsigned long cap) {
      snprintf(out, cap, "%s", s_program_folder.c_str());
      return 1;
    };
  }
  void TearDown() override {
    // The hook is restored before the ASSERT, which would leave the function early on failure and
    // let the replaced lookup reach later tests.
    lm_program_folder = platform_program_folder;
    // Leaves the temporary folder before it is removed: the members below are destroyed after
    // TearDown, when the process must no longer be inside one of them.
    ASSERT_EQ(chdir(old_cwd_), 0);
  }
  static std::string s_program_folder;
  char old_cwd_[4096];
  TempDir work_, program_;
};
std::string MediaFolders::s_program_folder;

}  // namespace

// ---- Identification ----------------------------------------------------------------------

TEST(RomIdentify, DecisionTable) {
  // One mebibyte is a multiple of 1024, so the payload alone is not taken for a file with a
  // 512-byte copier header; with the 512 bytes in front, the size modulo 1024 is 512 and they are
  // dropped before hashing.
  const std::string payload = bytes_of(1 << 20, 7);
  const std::string headered = bytes_of(512, 9) + payload;  // 1,048,576 + 512 bytes
  // 4096 bytes, again a multiple of 1024, so this file is hashed as it is.
  const std::string other = bytes_of(4096, 11);
  const std::string zip = std::string("PK\x03\x04", 4) + bytes_of(200, 13);
  // Nothing would be left if the 16-byte header were dropped here, so the file is hashed whole.
  // The next file has the same header with 4096 bytes behind it, and there the header goes.
  const std::string nes16 = std::string("NES\x1A", 4) + bytes_of(12, 15);  // 16 bytes: never stripped
  const std::string nes = std::string("NES\x1A", 4) + bytes_of(12, 15) + other;

  // The digests of the bytes the rule hashes, from Debian's tools.
  const std::string payload_sha256 = sha256sum_of(payload), payload_sha1 = sha1sum_of(payload);
  // An empty digest text in a dump counts as not given. If a tool failed and returned nothing, the
  // cases would quietly test something else, so the lengths are checked first.
  ASSERT_EQ(payload_sha256.size(), 64u);
  ASSERT_EQ(payload_sha1.size(), 40u);
  const uint32_t payload_crc = ferroxui_crc32_compute(payload.data(), payload.size());
  uint8_t payload_sha256_list[1][32], wrong_sha256_list[1][32] = {{1, 2, 3}};
  ferroxui_sha256_compute(payload.data(), payload.size(), payload_sha256_list[0]);
  // The model writes its SHA-1 in lower case; the expectation is given in upper case so that a
  // match proves that case is ignored.
  const std::string sha1_upper = upper(payload_sha1);
  const char* sha1_list[] = {sha1_upper.c_str()};

  const std::string other_crc = crc_text(other), other_sha1 = sha1_text(other);
  // The opposite direction for the CRC-32: the model writes it in upper case and the dump gives it
  // in lower case.
  std::string other_crc_lower = other_crc;
  for (char& c : other_crc_lower) c = char(tolower(static_cast<unsigned char>(c)));
  // The fields are name, SHA-256, SHA-1, CRC-32, accepted and note. The pointers lead into the
  // strings above, which therefore must not change or go away before the loop ends. This dump's
  // note appears in none of the expected texts, since a required dump contributes just its name
  // and digest.
  const FerroxLauncherCKnownDump good = {"Vaskorin (World)", payload_sha256.c_str(), "", "", 1, "unused"};
  const FerroxLauncherCKnownDump bad = {"Vaskorin (Beta)", "", other_sha1.c_str(), "", 0, "A prototype."};
  const FerroxLauncherCKnownDump beta_crc = {"Beta by CRC", "", "", other_crc_lower.c_str(), 0, ""};
  const FerroxLauncherCKnownDump rev_b = {"Revision B", "", other_sha1.c_str(), other_crc.c_str(), 1, ""};
  // A null text and an empty one both count as absent, so this dump can match no file. It is still
  // accepted, which turns an unmatched file into status 4 instead of 2.
  const FerroxLauncherCKnownDump textless = {"No texts", "", nullptr, "", 1, ""};
  const FerroxLauncherCKnownDump unnamed = {"", payload_sha256.c_str(), "", "", 1, ""};

  // The requirement names a dump with one digest, the SHA-256 when there is one.
  const std::string need_good = "Vaskorin (World) (SHA-256 " + payload_sha256 + ")";
  const std::string long4 =
      "This file matches no known dump: it may be another revision or region, a hack, a translation or a bad "
      "dump. Vaskorin needs ";
  // One row gives the host's expectations, the dumps and a file, and then what the identification
  // must leave in the model. The order of the rules shows in the rows: an accepted match wins over
  // an unaccepted one listed before it, and met expectations need no dump.
  struct Case {
    const char* what;
    const std::string* file;
    bool crc;                     // expect the payload's CRC-32
    const uint8_t (*sha256)[32];  // expected SHA-256 digests (one)
    bool sha1;                    // expect the payload's SHA-1, upper case
    // An unaccepted match alone gives status 2; it becomes status 3, the wrong file, when the list
    // also holds an accepted dump, because only then is there something to ask for instead.
    std::vector<FerroxLauncherCKnownDump> dumps;
    const char* title;
    const char* label;
    bool describe;
    // 1 is verified, 2 not verified, 3 a known but wrong file, 4 not recognised and 5 an archive;
    // 0 and 6 appear in the headline test below.
    int32_t status;
    std::string headline, dump, note;
    // 1 means that the host gave this expectation and the file met it. A 0 stands both for a
    // mismatch and for no expectation, so it proves no mismatch by itself.
    int crc_match, sha256_match, sha1_match;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"headered file hashed without its header", &headered, true, payload_sha256_list, true, {},
       "Vaskorin", "Cartridge", false,
       1, "Cartridge verified", "", "", 1, 1, 1},
      {"expected CRC-32, no dumps, another file", &other, true, nullptr, false, {},
       "Vaskorin", "Cartridge", false,
       2, "Cartridge not verified", "", "", 0, 0, 0},
      {"expected SHA-1 met ignoring case", &headered, false, nullptr, true, {},
       "Vaskorin", nullptr, false,
       1, "ROM verified", "", "", 0, 0, 1},
      {"CRC-32 met, SHA-256 not: not met", &headered, true, wrong_sha256_list, false, {},
       "Vaskorin", nullptr, false,
       2, "ROM not verified", "", "", 1, 0, 0},
      {"matching dump not accepted, expectations fail", &other, true, nullptr, false, {good, bad},
       "Vaskorin", "Cartridge", false,
       3, "Wrong Cartridge", "Vaskorin (Beta)",
       "This is Vaskorin (Beta). Vaskorin needs " + need_good + ". A prototype. Try the World release.", 0, 0, 0},
      {"the same with an empty title", &other, true, nullptr, false, {good, bad},
       "", "Cartridge", false,
       3, "Wrong Cartridge", "Vaskorin (Beta)",
       "This is Vaskorin (Beta). This game needs " + need_good + ". A prototype. Try the World release.", 0, 0, 0},
      {"ZIP matching nothing, no expectations", &zip, false, nullptr, false, {},
       "Vaskorin", "Cartridge", false,
       5, "Archive, not a Cartridge", "",
       "This is a ZIP archive, not a Cartridge. Extract it first, then select the Cartridge file that was inside.",
       0, 0, 0},
      {"two matching dumps, the accepted one second", &other, false, nullptr, false, {beta_crc, rev_b},
       "Vaskorin", "Disc", false,
       1, "Disc verified", "Revision B", "", 0, 0, 0},
      {"matching unaccepted dump, none accepted, no expectations", &other, false, nullptr, false, {beta_crc},
       "Vaskorin", nullptr, false,
       2, "ROM not verified", "Beta by CRC", "", 0, 0, 0},
      {"matching unaccepted dump while another is accepted", &other, false, nullptr, false, {good, beta_crc},
       "Vaskorin", nullptr, false,
       3, "Wrong ROM", "Beta by CRC",
       "This is Beta by CRC. Vaskorin needs " + need_good + ". Try the World release.", 0, 0, 0},
      {"an accepted dump matches nothing, described", &other, false, nullptr, false, {good},
       "Vaskorin", nullptr, true,
       4, "ROM not recognized", "",
       "This file matches no known dump. Looks like a hack. Vaskorin needs " + need_good + ". Try the World release.",
       0, 0, 0},
      {"a dump without texts takes no part", &other, false, nullptr, false, {textless},
       "Vaskorin", nullptr, false,
       4, "ROM not recognized", "", long4 + "No texts. Try the World release.", 0, 0, 0},
      {"unnamed accepted dump matches", &headered, false, nullptr, false, {unnamed},
       "Vaskorin", nullptr, false,
       1, "ROM verified", "", "", 0, 0, 0},
      {"16-byte NES file kept whole", &nes16, false, nullptr, false, {},
       "Vaskorin", nullptr, false,
       2, "ROM not verified", "", "", 0, 0, 0},
      {"NES file without its 16-byte header", &nes, false, nullptr, false, {rev_b},
       "Vaskorin", nullptr, false,
       1, "ROM verified", "Revision B", "", 0, 0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh zeroed record for each case, so no expectation carries over from the case before.
    FerroxLauncherCIntegration in = {};
    in.title = c.title;
    in.media_label = c.label;
    // The CRC is filled in for every case, but the flag decides. In the case with the SHA-1 alone
    // the payload's CRC would match, and the expected match value is still 0.
    in.has_expected_crc32 = c.crc;
    in.expected_crc32 = payload_crc;
    if (c.sha256) {
      in.expected_sha256 = c.sha256;
      in.expected_sha256_count = 1;
    }
    if (c.sha1) {
      in.expected_sha1 = sha1_list;
      in.expected_sha1_count = 1;
    }
    // For a case without dumps data() may be null; the count of 0 goes with it.
    in.known_dumps = c.dumps.data();
    in.known_dump_count = int32_t(c.dumps.size());
    // The hint belongs at the end of the notes for statuses 3 and 4, so it is set for those cases
    // alone.
    in.rom_hint = c.status == 3 || c.status == 4 ? "Try the World release." : "";
    if (c.describe) {
      // The description takes the place of the long explanation: the note then reads "This file
      // matches no known dump.", this text, the requirement and the hint.
      in.describe_rom = [](void*, const uint8_t*, size_t, char* text, size_t size) -> int32_t {
        snprintf(text, size, "Looks like a hack.");
        return 1;
      };
    }
    // Sets up the shared model again, which clears the result of the case before.
    launcher_model_init(&s_model, nullptr, &in, nullptr);
    // Set by hand, because the identification gets bytes and no path.
    s_model.rom_selected = 1;
    lm_identify_rom(&s_model, reinterpret_cast<const uint8_t*>(c.file->data()), c.file->size());
    EXPECT_EQ(s_model.rom_status, c.status);
    EXPECT_EQ(headline(s_model), c.headline);
    // Empty for an unnamed dump even when it verified the file, so an empty name does not mean
    // that nothing matched.
    EXPECT_EQ(std::string(s_model.rom_dump_name), c.dump);
    EXPECT_EQ(std::string(s_model.rom_note), c.note);
    EXPECT_EQ(s_model.rom_crc32_match, c.crc_match);
    EXPECT_EQ(s_model.rom_sha256_match, c.sha256_match);
    EXPECT_EQ(s_model.rom_sha1_match, c.sha1_match);
  }
}

TEST(RomIdentify, DigestsAreThoseOfTheToolsOverTheHashedBytes) {
  struct Case {
    const char* what;
    std::string file, hashed;
  };
  // The mark and the twelve letters make 16 bytes, a bare NES header with nothing behind it, which
  // is hashed whole.
  const std::string payload = bytes_of(1 << 20, 21), small = std::string("NES\x1A", 4) + "twelve bytes";
  // 1539 modulo 1024 is 515. Without the three extra bytes it would be 512, and the first 512
  // bytes would be dropped as a copier header.
  const std::string odd = bytes_of(1536 + 3, 5);  // mod 1024 is not 512
  const std::vector<Case> cases = {
      {"copier header", bytes_of(512, 3) + payload, payload},
      {"16 bytes with an NES mark", small, small},
      {"no header", odd, odd},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The set-up takes null for both records, which leaves no expectations; the digests are
    // computed all the same.
    launcher_model_init(&s_model, nullptr, nullptr, nullptr);
    lm_identify_rom(&s_model, reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size());
    EXPECT_EQ(std::string(s_model.rom_sha256), sha256sum_of(c.hashed));
    EXPECT_EQ(std::string(s_model.rom_sha1), sha1sum_of(c.hashed));
    // The tool's text is brought to upper case because the model writes its CRC-32 that way, while
    // both SHA texts are in lower case.
    EXPECT_EQ(std::string(s_model.rom_crc32), upper(python_crc32_of(c.hashed)));
  }
}

TEST(RomIdentify, ArchiveKindsOnTheUnstrippedBytes) {
  struct Case {
    // Built with explicit lengths, because the RAR mark ends in a zero byte that a plain C string
    // would lose.
    std::string bytes;
    const char* kind;
  };
  // The second row is 4 + 1532 = 1536 bytes, which is 512 modulo 1024. Looking for the mark after
  // the header was dropped would miss it, so the archive check has to see the file as it was read.
  const std::vector<Case> cases = {
      {std::string("PK\x05\x06", 4), "ZIP"},
      {std::string("PK\x07\x08", 4) + bytes_of(1024 + 508, 1), "ZIP"},  // a copier-header size
      {std::string("\x37\x7A\xBC\xAF\x27\x1C", 6), "7-Zip"},
      {std::string("Rar!\x1A\x07\x00", 7), "RAR"},
      {std::string("\x1F\x8B", 2), "gzip"},
      {std::string("PK\x03", 3), nullptr},
      {std::string("Rar!\x1A", 5), nullptr},
  };
  for (const Case& c : cases) {
    launcher_model_init(&s_model, nullptr, nullptr, nullptr);
    lm_identify_rom(&s_model, reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
    // The rows without a kind hold the start of a mark, one byte or two short. They must not count
    // as archives and end as plain unverified files with status 2.
    if (c.kind) {
      EXPECT_EQ(s_model.rom_status, 5) << c.kind;
      EXPECT_NE(strstr(s_model.rom_note, (std::string("This is a ") + c.kind + " archive").c_str()), nullptr)
          << s_model.rom_note;
    } else {
      EXPECT_EQ(s_model.rom_status, 2) << c.bytes.size();
    }
  }
}

TEST(RomIdentify, HeadlinesOfEveryStatus) {
  FerroxLauncherCIntegration in = {};
  in.media_label = "Disc";
  launcher_model_init(&s_model, nullptr, &in, nullptr);
  const char* expected[] = {"No Disc loaded",      "Disc verified",       "Disc not verified", "Wrong Disc",
                            "Disc not recognized", "Archive, not a Disc", "Disc unreadable"};
  // The array index is the status, so the order of the texts is part of the check. No ROM is
  // selected here, which matters for status 0 alone.
  for (int32_t status = 0; status <= 6; ++status) {
    s_model.rom_status = status;
    EXPECT_EQ(headline(s_model), expected[status]);
  }
  s_model.rom_status = 0;
  s_model.rom_selected = 1;
  // Status 0 has two headlines: without a selection nothing is loaded, while a selected file that
  // has no result yet reads as not recognised.
  EXPECT_EQ(headline(s_model), "Disc not recognized");
  char small[6];
  // The return value is the length written, 5 characters in a buffer of 6, and not the full length
  // that snprintf would report.
  EXPECT_EQ(launcher_model_rom_headline(&s_model, small, sizeof small), 5);
  EXPECT_STREQ(small, "Disc ");
  EXPECT_EQ(launcher_model_rom_headline(nullptr, small, sizeof small), 0);
  // A null model still clears the buffer, so the text of the call before does not remain in it.
  EXPECT_STREQ(small, "");
}

TEST(RomIdentify, RequirementForms) {
  // Two bytes are given and 30 are zero, so the expected text is "ab01" followed by 60 zeros.
  const uint8_t digest[1][32] = {{0xAB, 0x01}};
  const char* sha1[] = {"ABCDEF0123"};
  struct Case {
    const char* what;
    std::vector<FerroxLauncherCKnownDump> dumps;
    bool crc, sha256, sha1;
    std::string text;
  };
  // In the first row A has three digests and shows its SHA-256, B is not accepted and is left out,
  // the unnamed dump reads "the supported ROM", and D falls back to its SHA-1. The later rows have
  // no accepted dump, so the host's own expectations are used in the same order of digests.
  const std::vector<Case> cases = {
      {"accepted dumps joined",
       {{"A", "aa", "bb", "cc", 1, ""},
        {"B", "", "bb", "cc", 0, ""},
        {"", "", "", "cc", 1, ""},
        {"D", "", "dd", "", 1, ""}},
       true,
       true,
       true,
       "A (SHA-256 aa) or the supported ROM (CRC32 cc) or D (SHA-1 dd)"},
      {"first expected SHA-256",
       {{"B", "", "bb", "", 0, ""}},
       true,
       true,
       true,
       "the ROM it was built from (SHA-256 ab01" + std::string(60, '0') + ")"},
      {"expected SHA-1 as given", {}, true, false, true, "the ROM it was built from (SHA-1 ABCDEF0123)"},
      {"expected CRC-32", {}, true, false, false, "the ROM it was built from (CRC32 00C0FFEE)"},
      {"nothing", {}, false, false, false, ""},
  };
  for (const Case& c : cases) {
    FerroxLauncherCIntegration in = {};
    in.known_dumps = c.dumps.data();
    in.known_dump_count = int32_t(c.dumps.size());
    in.has_expected_crc32 = c.crc;
    // Six digits on purpose: the text has to pad them to eight, 00C0FFEE.
    in.expected_crc32 = 0xC0FFEE;
    // The comma joins the pointer and its count under one if; one without the other would describe
    // a list that is not there.
    if (c.sha256) in.expected_sha256 = digest, in.expected_sha256_count = 1;
    if (c.sha1) in.expected_sha1 = sha1, in.expected_sha1_count = 1;
    launcher_model_init(&s_model, nullptr, &in, nullptr);
    char text[LM_ROM_REQUIREMENT_SIZE];
    lm_rom_requirement(&s_model, text);
    EXPECT_EQ(std::string(text), c.text) << c.what;
  }
  // Cut at 639 characters.
  const std::string name(300, 'n');
  // Four names of 300 characters make 1200 without the words between them, well over the limit.
  // The rows point into name, which has to live as long as they do.
  const std::vector<FerroxLauncherCKnownDump> many(4, {name.c_str(), "", "", "", 1, ""});
  FerroxLauncherCIntegration in = {};
  in.known_dumps = many.data();
  in.known_dump_count = 4;
  launcher_model_init(&s_model, nullptr, &in, nullptr);
  char text[LM_ROM_REQUIREMENT_SIZE];
  lm_rom_requirement(&s_model, text);
  EXPECT_EQ(strlen(text), 639u);
}

TEST(RomIdentify, ReportAndQueries) {
  // 2048 bytes is a multiple of 1024, so no header is dropped and the digests of the whole content
  // are the ones to expect in the report.
  const std::string rom = bytes_of(2048, 3);
  const std::string crc = crc_text(rom);
  FerroxLauncherCKnownDump dumps[] = {{"Release", "", "", crc.c_str(), 1, ""}};
  FerroxLauncherCIntegration in = {};
  in.title = "Vaskorin";
  in.known_dumps = dumps;
  in.known_dump_count = 1;
  launcher_model_init(&s_model, nullptr, &in, nullptr);
  char report[2048];
  // Before a ROM is selected the report has three lines; the digests and the identification are
  // left out rather than printed empty.
  launcher_model_rom_report(&s_model, report, sizeof report);
  EXPECT_STREQ(report, ("Vaskorin: No ROM loaded\nFile: (none)\nRequired: Release (CRC32 " + crc + ")\n").c_str());
  // An accepted dump with a CRC-32 is enough of a fingerprint to check against; that says nothing
  // yet about the ROM, so verified is still 0.
  EXPECT_EQ(launcher_model_rom_has_fingerprint(&s_model), 1);
  EXPECT_EQ(launcher_model_rom_verified(&s_model), 0);

  s_model.rom_selected = 1;
  // The path is just printed and returned here; the bytes are passed in directly, so no such file
  // has to exist.
  snprintf(s_model.rom_path, sizeof s_model.rom_path, "/roms/vaskorin.bin");
  lm_identify_rom(&s_model, reinterpret_cast<const uint8_t*>(rom.data()), rom.size());
  const int32_t n = launcher_model_rom_report(&s_model, report, sizeof report);
  EXPECT_EQ(size_t(n), strlen(report));
  EXPECT_EQ(std::string(report), "Vaskorin: ROM verified\nFile: /roms/vaskorin.bin\nSHA-256: " + sha256_text(rom) +
                                     "\nSHA-1: " + sha1_text(rom) + "\nCRC32: " + crc +
                                     "\nIdentified as: Release\nRequired: Release (CRC32 " + crc + ")\n");
  EXPECT_EQ(launcher_model_rom_verified(&s_model), 1);
  EXPECT_STREQ(launcher_model_effective_rom_path(&s_model), "/roms/vaskorin.bin");
  // A patched copy takes over as the file to run when this path is set, while the path the user
  // chose stays as it was for display.
  snprintf(s_model.effective_rom_path, sizeof s_model.effective_rom_path, "/cache/patched.bin");
  EXPECT_STREQ(launcher_model_effective_rom_path(&s_model), "/cache/patched.bin");
  EXPECT_STREQ(launcher_model_rom_path(&s_model), "/roms/vaskorin.bin");
  EXPECT_STREQ(launcher_model_rom_path(nullptr), "");
  EXPECT_STREQ(launcher_model_effective_rom_path(nullptr), "");
  EXPECT_EQ(launcher_model_rom_has_fingerprint(nullptr), 0);

  // A note ends the report with a line feed.
  s_model.rom_status = 4;
  snprintf(s_model.rom_note, sizeof s_model.rom_note, "A note.");
  launcher_model_rom_report(&s_model, report, sizeof report);
  EXPECT_NE(strstr(report, "Vaskorin: ROM not recognized\n"), nullptr);
  // The bracket closes the "Required" line, so this also checks that the note comes directly after
  // it.
  EXPECT_NE(strstr(report, ")\nA note.\n"), nullptr);

  launcher_model_init(&s_model, nullptr, nullptr, nullptr);
  EXPECT_EQ(launcher_model_rom_has_fingerprint(&s_model), 0);
}

// ---- The disc set ------------------------------------------------------------------------

TEST_F(MediaFolders, DiscSet) {
  // The second disc's default path is the only one of the three that exists, so exactly one disc
  // is ready at first.
  write_file("disc2.cue", "cue");
  // A number of 0 means the position in the list plus one, and an empty or null label becomes
  // "Disc" with that number. The first disc is therefore Disc 1 and the last Disc 3, although the
  // second also carries the number 3.
  const FerroxLauncherCDisc discs[] = {
      {0, "", "/images/Game (Disc 1).cue"}, {3, "Bonus", "disc2.cue"}, {0, nullptr, "C:\\games\\disc3.cue"}};
  FerroxLauncherCIntegration in = {};
  in.discs = discs;
  in.disc_count = 3;
  launcher_model_init(&s_model, nullptr, &in, nullptr);
  LauncherModel* m = &s_model;
  EXPECT_EQ(launcher_model_disc_count(m), 3);
  // A selection outside the list is brought to the nearest end: 9 becomes 2, the last of three,
  // and -4 becomes 0.
  m->disc_selected = 9;
  EXPECT_EQ(launcher_model_disc_selected(m), 2);
  m->disc_selected = -4;
  EXPECT_EQ(launcher_model_disc_selected(m), 0);
  EXPECT_EQ(launcher_model_disc_number(m, 0), 1);
  EXPECT_EQ(launcher_model_disc_number(m, 1), 3);
  // Index 3 is one past the end; 0 is returned, which the discs in the list do not get, since they
  // are counted from 1.
  EXPECT_EQ(launcher_model_disc_number(m, 3), 0);
  EXPECT_STREQ(launcher_model_disc_label(m, 0), "Disc 1");
  EXPECT_STREQ(launcher_model_disc_label(m, 1), "Bonus");
  EXPECT_STREQ(launcher_model_disc_label(m, 2), "Disc 3");
  EXPECT_STREQ(launcher_model_disc_label(m, -1), "");
  // The suggested name is the part after the last separator, and a backslash counts as one on this
  // platform too.
  EXPECT_STREQ(launcher_model_disc_suggested_name(m, 0), "Game (Disc 1).cue");
  EXPECT_STREQ(launcher_model_disc_suggested_name(m, 2), "disc3.cue");
  EXPECT_STREQ(launcher_model_disc_path(m, 0), "/images/Game (Disc 1).cue");
  EXPECT_EQ(launcher_model_discs_ready_count(m), 1);
  write_file("mine.cue", "cue");
  // A path chosen for a slot takes precedence over the host's default. The first disc becomes
  // ready through this file, although its default path still leads nowhere.
  snprintf(m->disc_paths[0], sizeof m->disc_paths[0], "mine.cue");
  EXPECT_STREQ(launcher_model_disc_path(m, 0), "mine.cue");
  EXPECT_EQ(launcher_model_disc_ready(m, 0), 1);
  EXPECT_EQ(launcher_model_discs_ready_count(m), 2);
  EXPECT_EQ(launcher_model_disc_ready(m, 7), 0);

  launcher_model_init(&s_model, nullptr, nullptr, nullptr);
  EXPECT_EQ(launcher_model_disc_count(m), 0);
  // -1 sets an empty list apart from a selection of the first disc, which is 0.
  EXPECT_EQ(launcher_model_disc_selected(m), -1);
  EXPECT_STREQ(launcher_model_disc_path(m, 0), "");
}

// ---- Remembered media --------------------------------------------------------------------

TEST_F(MediaFolders, CachedRomName) {
  write_file("game.bin", "rom");
  write_file(program_.file("kept.bin"), "rom");
  // Filled with a known word, so that a failed lookup can be seen to leave the caller's buffer
  // alone.
  char out[512] = "untouched";
  struct Case {
    const char* what;
    std::string working, program;  // the contents of rom.cfg in each folder ("-": none)
    int32_t found;
    std::string path;
  };
  // The working folder's file is tried first, and the program folder's when the first is absent or
  // names a file that does not exist. The kept blank makes the name "game.bin ", which is no file,
  // so that row finds nothing.
  const std::vector<Case> cases = {
      {"line feed", "game.bin\n", "-", 1, "game.bin"},
      {"carriage returns too", "game.bin\r\n\r", "-", 1, "game.bin"},
      {"a trailing blank is kept", "game.bin \n", "-", 0, ""},
      {"first line only", "game.bin\nother\n", "-", 1, "game.bin"},
      {"missing first file: the program folder's", "gone.bin\n", program_.file("kept.bin") + "\n", 1,
       program_.file("kept.bin")},
      {"no working file at all", "-", program_.file("kept.bin"), 1, program_.file("kept.bin")},
      {"empty line, then nothing", "\n", "-", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both files go first, or a row with "-" would find the file of the row before.
    std::remove("rom.cfg");
    std::remove(program_.file("rom.cfg").c_str());
    if (c.working != "-") write_file("rom.cfg", c.working);
    if (c.program != "-") write_file(program_.file("rom.cfg"), c.program);
    snprintf(out, sizeof out, "untouched");
    EXPECT_EQ(lm_try_cached_rom_name("rom.cfg", out, sizeof out), c.found);
    EXPECT_EQ(std::string(out), c.found ? c.path : "untouched");
  }
  // A path that does not fit the caller's buffer is not taken.
  write_file("rom.cfg", work_.file("game.bin") + "\n");
  char tiny[8];
  // The part "/game.bin" alone is longer than the 7 characters that fit. The lookup must fail
  // here, since a cut path could name some other file.
  EXPECT_EQ(lm_try_cached_rom_name("rom.cfg", tiny, sizeof tiny), 0);
  EXPECT_EQ(lm_try_cached_rom_name("", out, sizeof out), 0);
}

TEST_F(MediaFolders, PersistCartRom) {
  const std::string rom = bytes_of(4096, 17);
  write_file("game.bin", rom);
  // Needed so that the path "./sub/../game.bin" below leads anywhere: the system looks up sub
  // before it goes back up.
  ASSERT_TRUE(platform_folder_create("sub"));
  const std::string crc = crc_text(rom);
  FerroxLauncherCKnownDump dumps[] = {{"Release", "", "", crc.c_str(), 1, ""}};
  struct Case {
    const char* what;
    // Changes the host's record before the set-up reads it; the model function below runs after
    // the identification, right before the commit, so that its change is not overwritten.
    void (*host)(FerroxLauncherCIntegration&);
    void (*model)(LauncherModel&);
    bool written;
  };
  auto none = [](FerroxLauncherCIntegration&) {};
  auto same = [](LauncherModel&) {};
  const std::vector<Case> cases = {
      {"verified", none, same, true},
      {"unverified while the host expects", none, [](LauncherModel& m) { m.rom_status = 2; }, false},
      {"build services", [](FerroxLauncherCIntegration& i) { i.build_offered = 1; }, same, false},
      {"no ROM selected", none, [](LauncherModel& m) { m.rom_selected = 0; }, false},
      {"a file that does not open", none, [](LauncherModel& m) { snprintf(m.rom_path, 512, "absent.bin"); }, false},
      {"two discs", none, [](LauncherModel& m) { m.disc_count = 2; }, false},
      {"a disc profile needing a BIOS", [](FerroxLauncherCIntegration& i) { i.system_name = "PlayStation"; }, same,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove("rom.cfg");
    std::remove(program_.file("rom.cfg").c_str());
    FerroxLauncherCIntegration in = {};
    in.known_dumps = dumps;
    in.known_dump_count = 1;
    c.host(in);
    launcher_model_init(&s_model, nullptr, &in, nullptr);
    s_model.rom_selected = 1;
    // A relative path with dot parts, while the file is expected to hold the plain absolute one:
    // the remembered name has to work from another working folder too.
    snprintf(s_model.rom_path, sizeof s_model.rom_path, "./sub/../game.bin");
    lm_identify_rom(&s_model, reinterpret_cast<const uint8_t*>(rom.data()), rom.size());
    c.model(s_model);
    FerroxLauncherCSettings settings = {};
    // The commit is the step that remembers the ROM. With the ROM verified and no condition
    // against it, both folders get the same file; otherwise neither does.
    launcher_model_commit(&s_model, &settings);
    EXPECT_EQ(file_exists("rom.cfg"), c.written);
    EXPECT_EQ(file_exists(program_.file("rom.cfg")), c.written);
    if (c.written) {
      EXPECT_EQ(read_file("rom.cfg"), work_.file("game.bin") + "\n");
      EXPECT_EQ(read_file(program_.file("rom.cfg")), work_.file("game.bin") + "\n");
    }
  }
  // Without any fingerprint an unverified ROM is remembered, under the host's
  // file name; a name with a folder part is one file.
  FerroxLauncherCIntegration in = {};
  // A cache name that has a folder part is used as it stands and is not joined to the program's
  // folder, hence the one file.
  in.rom_cache_path = "saves/last-rom.txt";
  ASSERT_TRUE(platform_folder_create("saves"));
  launcher_model_init(&s_model, nullptr, &in, nullptr);
  s_model.rom_selected = 1;
  snprintf(s_model.rom_path, sizeof s_model.rom_path, "game.bin");
  lm_identify_rom(&s_model, reinterpret_cast<const uint8_t*>(rom.data()), rom.size());
  // Unverified as in the second row above, but this host gave nothing to verify against, so the
  // ROM is remembered all the same.
  EXPECT_EQ(s_model.rom_status, 2);
  // The host may pass null instead of a settings record; the ROM is still remembered.
  launcher_model_commit(&s_model, nullptr);
  EXPECT_EQ(read_file("saves/last-rom.txt"), work_.file("game.bin") + "\n");
  EXPECT_EQ(list_folder(program_.path()), std::set<std::string>{});
  EXPECT_EQ(list_folder(work_.file("saves")), std::set<std::string>{"last-rom.txt"});
}

namespace {

// Counts the calls of the two callbacks and keeps the last arguments, so a test can tell a call
// that did not come from one with empty texts.
struct Saved {
  int media = 0, discs = 0;
  std::string rom, bios;
  std::vector<std::string> disc_paths;
};

}  // namespace

TEST_F(MediaFolders, SetupSidecars) {
  // Only the first disc's file is created, so one of the two discs is ready later on.
  write_file("d1.cue", "1");
  write_file("game.bin", "rom");
  const FerroxLauncherCDisc discs[] = {{0, "", "d1.cue"}, {0, "", "d2.cue"}};
  Saved saved;
  FerroxLauncherCIntegration in = {};
  in.media_setup = 1;
  in.media_saved_user = &saved;
  in.media_saved = [](void* user, const char* rom, const char* bios) {
    Saved* s = static_cast<Saved*>(user);
    // Assigning to std::string needs a pointer that is not null, so this also relies on an absent
    // ROM or BIOS arriving as an empty text.
    ++s->media, s->rom = rom, s->bios = bios;
  };
  in.discs_saved = [](void* user, const char* const* paths, int32_t count, const char* bios) {
    Saved* s = static_cast<Saved*>(user);
    ++s->discs, s->bios = bios;
    // Copies the texts, so the check does not depend on how long the passed pointers stay valid.
    s->disc_paths.assign(paths, paths + count);
  };
  TempDir relaunch;
  const std::vector<std::string> folders = {work_.path(), program_.path(), relaunch.path()};
  auto contents = [&](const std::string& folder, const char* name) {
    const std::string path = folder + "/" + name;
    // A missing file gives "(none)", which keeps it apart from one that exists and is empty.
    return file_exists(path) ? read_file(path) : std::string("(none)");
  };

  // One ROM, a BIOS; the relaunch program's folder as the third.
  launcher_model_init(&s_model, nullptr, &in, nullptr);
  s_model.rom_selected = 1;
  snprintf(s_model.rom_path, sizeof s_model.rom_path, "game.bin");
  snprintf(s_model.settings.bios_path, sizeof s_model.settings.bios_path, "bios.bin");
  // Only the folder part of this path matters; the program it names is not created.
  snprintf(s_model.relaunch_path, sizeof s_model.relaunch_path, "%s/Game.exe", relaunch.path().c_str());
  lm_persist_setup_sidecars(&s_model);
  for (const std::string& folder : folders) {
    // The path is written as selected, still relative, unlike the absolute path the commit
    // remembers in the test above. With a single ROM and no disc list, disc.cfg repeats it.
    EXPECT_EQ(contents(folder, "rom.cfg"), "game.bin\n") << folder;
    EXPECT_EQ(contents(folder, "disc.cfg"), "game.bin\n") << folder;
    EXPECT_EQ(contents(folder, "bios.cfg"), "bios.bin\n") << folder;
  }
  EXPECT_EQ(saved.media, 1);
  EXPECT_EQ(saved.rom, "game.bin");
  EXPECT_EQ(saved.bios, "bios.bin");

  // No ROM and no BIOS any more: the files go, the host is still told.
  s_model.rom_selected = 0;
  s_model.settings.bios_path[0] = 0;
  lm_persist_setup_sidecars(&s_model);
  for (const std::string& folder : folders) EXPECT_EQ(list_folder(folder).count("rom.cfg"), 0u) << folder;
  // The third folder held nothing but the three files, so an empty listing shows that disc.cfg and
  // bios.cfg went as well.
  EXPECT_EQ(list_folder(relaunch.path()), std::set<std::string>{});
  EXPECT_EQ(saved.media, 2);
  EXPECT_EQ(saved.rom, "");

  // Two discs, one ready: the disc list joins the slots with line feeds.
  in.discs = discs;
  in.disc_count = 2;
  launcher_model_init(&s_model, nullptr, &in, nullptr);
  // Replaces the default of the second slot with a file that does not exist. One ready disc is
  // enough to write the list, and the list then holds both slots in order.
  snprintf(s_model.disc_paths[1], sizeof s_model.disc_paths[1], "mine2.cue");
  lm_persist_setup_sidecars(&s_model);
  EXPECT_EQ(contents(work_.path(), "disc.cfg"), "d1.cue\nmine2.cue\n");
  EXPECT_EQ(contents(program_.path(), "disc.cfg"), "d1.cue\nmine2.cue\n");
  EXPECT_EQ(contents(work_.path(), "rom.cfg"), "(none)");
  // With a disc set the host hears through discs_saved instead of media_saved; the media count of
  // 3 at the end confirms it.
  EXPECT_EQ(saved.discs, 1);
  EXPECT_EQ(saved.disc_paths, (std::vector<std::string>{"d1.cue", "mine2.cue"}));
  // None ready: the ROM text stands in for the list.
  std::remove("d1.cue");
  lm_persist_setup_sidecars(&s_model);
  // With no disc ready and no ROM selected the text is empty, and writing an empty text removes
  // the file. The host is still told, so its count rises to 2.
  EXPECT_EQ(contents(work_.path(), "disc.cfg"), "(none)");
  EXPECT_EQ(saved.discs, 2);

  // A host that stores the media itself: nothing written, still told.
  in.host_saves_media = 1;
  in.discs = nullptr;
  in.disc_count = 0;
  launcher_model_init(&s_model, nullptr, &in, nullptr);
  s_model.rom_selected = 1;
  snprintf(s_model.rom_path, sizeof s_model.rom_path, "game.bin");
  // The folder still holds files from the steps above, so the check compares listings before and
  // after instead of expecting an empty folder.
  const std::set<std::string> before = list_folder(work_.path());
  lm_persist_setup_sidecars(&s_model);
  EXPECT_EQ(list_folder(work_.path()), before);
  EXPECT_EQ(list_folder(program_.path()).count("rom.cfg"), 0u);
  EXPECT_EQ(saved.media, 3);
  EXPECT_EQ(saved.rom, "game.bin");
}

// ---- Path and text helpers ---------------------------------------------------------------

TEST(LauncherFiles, PathHelpers) {
  struct Candidate {
    const char* folder;
    const char* name;
    const char* path;  // null: refused
  };
  // The folder is put in front of a bare name only. A slash, a backslash or a colon makes the name
  // a path of its own, and an empty or null folder leaves it as it is.
  const Candidate candidates[] = {
      {"/opt/game", "rom.cfg", "/opt/game/rom.cfg"},
      {"/opt/game", "saves/rom.cfg", "saves/rom.cfg"},
      {"/opt/game", "saves\\rom.cfg", "saves\\rom.cfg"},
      {"/opt/game", "C:rom.cfg", "C:rom.cfg"},
      {"", "rom.cfg", "rom.cfg"},
      {nullptr, "rom.cfg", "rom.cfg"},
      {"/opt/game", "", nullptr},
      {"/a/folder/too/long/for/it", "rom.cfg", nullptr},
  };
  for (const Candidate& c : candidates) {
    // Room for 23 characters: the long folder has 25 before the name is added, so it must be
    // refused rather than cut.
    char out[24] = {};
    EXPECT_EQ(lm_cache_candidate_path(c.folder, c.name, out, sizeof out), c.path ? 1 : 0) << c.name;
    if (c.path) {
      EXPECT_STREQ(out, c.path) << c.name;
    }
  }

  struct Same {
    const char *a, *b;
    int32_t same;
  };
  // Only the last part of each path is compared, and case counts. Two empty names are not the
  // same, so an unset name never matches another unset one.
  const Same sames[] = {{"rom.cfg", "rom.cfg", 1}, {"saves/rom.cfg", "rom.cfg", 1}, {"C:\\x\\rom.cfg", "rom.cfg", 1},
                        {"ROM.cfg", "rom.cfg", 0}, {"disc.cfg", "rom.cfg", 0},      {"", "", 0},
                        {nullptr, "rom.cfg", 0}};
  for (const Same& s : sames) EXPECT_EQ(lm_same_cache_name(s.a, s.b), s.same) << (s.a ? s.a : "(null)");

  struct Stem {
    const char* path;
    const char* stem;
  };
  // The stem is the last path part in lower case without its last extension, so "Game.v1.2.md"
  // keeps ".v1.2". A dot at the start of a name is no extension, and one in a folder name does not
  // count.
  const Stem stems[] = {{"/roms/Vaskorin 2 (EU).BIN", "vaskorin 2 (eu)"},
                        {"C:\\roms\\Game.v1.2.md", "game.v1.2"},
                        {".hidden", ".hidden"},
                        {"dir.d/NoExt", "noext"},
                        {"", ""},
                        {nullptr, ""}};
  for (const Stem& s : stems) {
    char out[LM_PATH_STEM_SIZE];
    lm_path_stem(s.path, out);
    EXPECT_STREQ(out, s.stem);
  }
  char out[LM_PATH_STEM_SIZE];
  lm_path_stem(std::string(200, 'X').c_str(), out);
  // The cut comes at 127 characters, and the lower case applies to what is left.
  EXPECT_EQ(std::string(out), std::string(127, 'x'));
}

TEST(LauncherFiles, TextHelpers) {
  char buffer[8] = "ab";
  // "ab" leaves room for five characters in the eight bytes, so "12-xyz" loses its last one and
  // the terminator takes the final byte.
  lm_appendf(buffer, sizeof buffer, "%d-%s", 12, "xyz");
  EXPECT_STREQ(buffer, "ab12-xy");
  lm_appendf(buffer, sizeof buffer, "more");  // full: unchanged
  EXPECT_STREQ(buffer, "ab12-xy");
  safe_copy(buffer, sizeof buffer, "a longer text");
  EXPECT_STREQ(buffer, "a longe");
  safe_copy(buffer, sizeof buffer, nullptr);
  EXPECT_STREQ(buffer, "");
  // With a size of 0 there is no room even for a terminator. The buffer was emptied just before,
  // so a stray write of "x" would show.
  safe_copy(buffer, 0, "x");  // nothing written
  EXPECT_STREQ(buffer, "");

  // Cleared first, so that EINVAL has to come from the call. The bytes C0 80 are an overlong form
  // of zero, which is not valid UTF-8, and null is refused with the same error.
  errno = 0;
  EXPECT_EQ(lm_native_save_path_wide("bad\xc0\x80name"), nullptr);
  EXPECT_EQ(errno, EINVAL);
  errno = 0;
  EXPECT_EQ(lm_native_save_path_wide(nullptr), nullptr);
  EXPECT_EQ(errno, EINVAL);
  // On this platform the converted path has the same bytes as the input. The caller owns the copy
  // and frees it.
  char* native = lm_native_save_path_wide("sp\xc3\xa4ter.srm");
  ASSERT_NE(native, nullptr);
  EXPECT_STREQ(native, "sp\xc3\xa4ter.srm");
  free(native);
}

TEST_F(MediaFolders, FileHelpers) {
  write_file("empty.bin", "");
  write_file("data.bin", bytes_of(20000, 3));
  uint8_t* bytes = nullptr;
  // Starts at 99, so the 0 expected for the empty file must have been written by the call.
  size_t size = 99;
  ASSERT_EQ(lm_read_whole_file("empty.bin", &bytes, &size), 1);
  // An empty file gives a buffer and the size 0; a null pointer therefore means that the read
  // failed, as for the absent file below.
  EXPECT_NE(bytes, nullptr);
  EXPECT_EQ(size, 0u);
  free(bytes);
  ASSERT_EQ(lm_read_whole_file("data.bin", &bytes, &size), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size), bytes_of(20000, 3));
  free(bytes);
  EXPECT_EQ(lm_read_whole_file("absent.bin", &bytes, &size), 0);
  EXPECT_EQ(bytes, nullptr);

  // The call takes over both streams: nothing here closes them, and the copy is read back right
  // after, so it has to be fully written by then.
  EXPECT_EQ(lm_copy_open_files(fopen("data.bin", "rb"), fopen("copy.bin", "wb")), 1);
  EXPECT_EQ(read_file("copy.bin"), bytes_of(20000, 3));
  // /dev/full opens normally and fails each write for lack of space, so the error shows up while
  // writing or flushing and still has to turn into a 0.
  EXPECT_EQ(lm_copy_open_files(fopen("data.bin", "rb"), fopen("/dev/full", "wb")), 0);
  EXPECT_EQ(lm_copy_open_files(nullptr, fopen("copy2.bin", "wb")), 0);

  EXPECT_EQ(lm_remove_utf8("copy.bin"), 1);
  EXPECT_EQ(lm_remove_utf8("copy.bin"), 0);
  // FF cannot occur in UTF-8, so the name is refused.
  EXPECT_EQ(lm_remove_utf8("bad\xff"), 0);

  // The sidecar writer: one separator between folder and name; an empty text
  // removes the file.
  ASSERT_TRUE(platform_folder_create("cfg"));
  // The writer adds the line feed itself; a caller passes the bare text. A folder given with or
  // without its final slash leads to the same file.
  EXPECT_EQ(lm_write_sidecar_in_dir("cfg/", "bios.cfg", "/bios/scph.bin"), 1);
  EXPECT_EQ(read_file("cfg/bios.cfg"), "/bios/scph.bin\n");
  EXPECT_EQ(lm_write_sidecar_in_dir("cfg", "bios.cfg", "other"), 1);
  EXPECT_EQ(read_file("cfg/bios.cfg"), "other\n");
  // An empty folder means the working folder; a slash put in front of the name would have led to
  // the root instead.
  EXPECT_EQ(lm_write_sidecar_in_dir("", "top.cfg", "x"), 1);
  EXPECT_EQ(read_file("top.cfg"), "x\n");
  EXPECT_EQ(lm_write_sidecar_in_dir("cfg", "bios.cfg", ""), 1);
  EXPECT_EQ(list_folder("cfg"), std::set<std::string>{});
  // The writer does not create the folder, and a path too long for it is refused in the same way,
  // with a 0.
  EXPECT_EQ(lm_write_sidecar_in_dir("missing", "bios.cfg", "x"), 0);
  EXPECT_EQ(lm_write_sidecar_in_dir(std::string(1100, 'f').c_str(), "bios.cfg", "x"), 0);
}

// ---- The import --------------------------------------------------------------------------

TEST_F(MediaFolders, ImportKeepsABackup) {
  write_file("new.sav", "new bytes");
  // Over a missing destination: no ".bak".
  ASSERT_EQ(lm_import_file_atomic("new.sav", "game.sav"), 1);
  EXPECT_EQ(read_file("game.sav"), "new bytes");
  // The source is still there: an import copies and does not move. The exact listing also shows
  // that no temporary is left.
  EXPECT_EQ(list_folder(work_.path()), (std::set<std::string>{"game.sav", "new.sav"}));
  struct stat st;
  ASSERT_EQ(stat("game.sav", &st), 0);
  // The mask keeps the permission bits and drops the file type that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // the temporary was private

  // Over an existing one: ".bak" holds the old bytes.
  write_file("game.sav", "old bytes");
  write_file("newer.sav", bytes_of(50000, 1));
  ASSERT_EQ(lm_import_file_atomic("newer.sav", "game.sav"), 1);
  EXPECT_EQ(read_file("game.sav"), bytes_of(50000, 1));
  EXPECT_EQ(read_file("game.sav.bak"), "old bytes");

  // An existing temporary blocks the import and changes nothing.
  write_file("game.sav.import.tmp", "someone's");
  // The temporary's name follows from the destination, so two imports to one destination would
  // meet on it. The one that finds it taken gives up, and the exact listing shows that it neither
  // removed nor added a file.
  const std::set<std::string> before = list_folder(work_.path());
  EXPECT_EQ(lm_import_file_atomic("new.sav", "game.sav"), 0);
  EXPECT_EQ(read_file("game.sav"), bytes_of(50000, 1));
  EXPECT_EQ(read_file("game.sav.bak"), "old bytes");
  EXPECT_EQ(read_file("game.sav.import.tmp"), "someone's");
  EXPECT_EQ(list_folder(work_.path()), before);
  std::remove("game.sav.import.tmp");

  // Refusals that create nothing.
  const std::set<std::string> kept = list_folder(work_.path());
  // In turn: no source, a destination that is not UTF-8, a name of 604 characters and a folder
  // that does not exist. The listing afterwards shows that no temporary was left by any of them.
  EXPECT_EQ(lm_import_file_atomic("absent.sav", "game.sav"), 0);
  EXPECT_EQ(lm_import_file_atomic("new.sav", "bad\xff.sav"), 0);
  EXPECT_EQ(lm_import_file_atomic("new.sav", (std::string(600, 'n') + ".sav").c_str()), 0);
  EXPECT_EQ(lm_import_file_atomic("new.sav", "missing/game.sav"), 0);
  EXPECT_EQ(list_folder(work_.path()), kept);

  // A folder whose entries cannot be committed (fsync of a folder wrapped):
  // the ".bak" and the import are both in place, each said written once.
  g_folder_sync_fault = EIO;
  testing::internal::CaptureStderr();
  const int imported = lm_import_file_atomic("new.sav", "game.sav");
  const std::string err = testing::internal::GetCapturedStderr();
  // Reset right after the call and before the checks, so the fault cannot reach another import or
  // test.
  g_folder_sync_fault = 0;
  // The failed sync is reported but does not turn the result into a failure, since the new content
  // is already under its final name; a 0 would wrongly say that the old save is still there.
  EXPECT_EQ(imported, 1);
  EXPECT_EQ(read_file("game.sav"), "new bytes");
  EXPECT_EQ(read_file("game.sav.bak"), bytes_of(50000, 1));
  const std::string unsynced = std::string(" written, but its folder could not be synced: ") + std::strerror(EIO) +
                               "; it may not survive a power cut\n";
  // The order matters as well: the backup's message comes first, so the old bytes are under the
  // ".bak" name before the destination is replaced.
  EXPECT_EQ(err, "[launcher] game.sav.bak" + unsynced + "[launcher] game.sav" + unsynced);
  EXPECT_EQ(list_folder(work_.path()), kept);
}

// A write stopped by a file-size limit, and a destination folder removed
// while the import reads its source: the import fails and leaves no
// temporary.
TEST_F(MediaFolders, FailedImportsLeaveNoTemporary) {
  write_file("game.sav", "old");
  write_file("big.sav", bytes_of(100000, 4));
  // Run in a child because the file-size limit cannot be raised again by an ordinary process and
  // would stop the writes of later tests.
  const int status = run_child([] {
    // The default action of this signal ends the process. Ignored, the write past the limit
    // returns an error instead, which is the path under test.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    // The code 2 keeps a limit that could not be set apart from an import that succeeded against
    // expectation, which returns 1.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    return lm_import_file_atomic("big.sav", "game.sav") == 0 ? 0 : 1;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file("game.sav"), "old");
  EXPECT_EQ(list_folder(work_.path()), (std::set<std::string>{"big.sav", "game.sav"}));

  // The source is a pipe the child blocks on until the folder is gone.
  ASSERT_TRUE(platform_folder_create("saves"));
  ASSERT_EQ(mkfifo("source.fifo", 0600), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The child leaves through _exit so that it does not run the test program's exit handlers or
  // flush output buffers copied from the parent.
  if (pid == 0) _exit(lm_import_file_atomic("source.fifo", "saves/game.sav") == 0 ? 0 : 1);
  // Opening a pipe for writing waits until a reader has it open, so after this line the child has
  // opened its source.
  const int writer = open("source.fifo", O_WRONLY);
  ASSERT_GE(writer, 0);
  // The temporary may appear a little after the source is opened, so this waits for it up to 500
  // times 2 ms, about a second.
  for (int i = 0; i < 500 && !file_exists("saves/game.sav.import.tmp"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(file_exists("saves/game.sav.import.tmp"));
  // The child is still waiting for bytes, so the folder disappears, with the temporary in it, at a
  // known point: after the temporary is made and before it can be renamed.
  std::filesystem::remove_all("saves");
  ASSERT_EQ(write(writer, "new", 3), 3);
  // Closing the last writer gives the child its end of file; without it the child would keep
  // reading and the wait below would not return.
  close(writer);
  int child = 0;
  ASSERT_EQ(waitpid(pid, &child, 0), pid);
  ASSERT_TRUE(WIFEXITED(child));
  EXPECT_EQ(WEXITSTATUS(child), 0);
  // The import must not bring the folder back to finish its work.
  EXPECT_FALSE(file_exists("saves"));
  EXPECT_EQ(list_folder(work_.path()), (std::set<std::string>{"big.sav", "game.sav", "source.fifo"}));
}

// A child imports two contents by turns and is killed at random moments: the
// destination always holds one of them whole. A killed import leaves its
// temporary, which blocks the next one until it is removed.
TEST_F(MediaFolders, KilledImportsLeaveOneContentWhole) {
  // The contents differ in length and in bytes, so a cut file or a mix of the two equals neither.
  const std::string a = bytes_of(150000, 1), b = bytes_of(23000, 2);
  write_file("a.sav", a);
  write_file("b.sav", b);
  // Puts a whole file in place before the first kill, so the destination exists even if a child
  // dies before its first import.
  ASSERT_EQ(lm_import_file_atomic("a.sav", "game.sav"), 1);
  std::mt19937 rng(std::random_device{}());
  // Up to 4 ms, so the kill can fall before, during or between imports. The seed differs from run
  // to run, which is why a failure prints the round and the delay.
  std::uniform_int_distribution<int> delay_us(0, 4000);
  for (int round = 0; round < 25; ++round) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child has no way out of this loop, so it ends by the signal alone and does not return
      // into the test framework.
      for (;;) {
        lm_import_file_atomic("b.sav", "game.sav");
        lm_import_file_atomic("a.sav", "game.sav");
      }
    }
    const int delay = delay_us(rng);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    // SIGKILL cannot be caught, so the child has no chance to tidy up, much as if the launcher
    // were killed.
    kill(pid, SIGKILL);
    int status = 0;
    // The files are read only after the child is gone, since otherwise the next import could
    // change them between the two reads.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const std::string now = read_file("game.sav");
    ASSERT_TRUE(now == a || now == b) << "round " << round << " after " << delay << " us: " << now.size();
    const std::string backup = read_file("game.sav.bak");
    // An empty text is allowed because the first import found no destination and so made no
    // backup; a child killed early leaves it that way.
    ASSERT_TRUE(backup.empty() || backup == a || backup == b) << "round " << round;
    // With the temporary left in place, the imports of all later rounds would be refused, and the
    // test would pass without having interrupted anything.
    std::remove("game.sav.import.tmp");
  }
}

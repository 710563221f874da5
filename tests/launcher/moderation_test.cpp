// The moderation list: its file byte for byte, the reader's rules, changes,
// the blocked list, the 512-entry bound and a file that cannot be read.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "launcher/screens/fui_moderation.h"

namespace fs = std::filesystem;

namespace {

const char kHeaderText[] =
    "# Players you have chosen not to hear from, or not to meet.\n#\n"
    "# The key on the left is an opaque account id from the lobby server.\n"
    "# The name on the right is only a LABEL, so this file is readable --\n"
    "# it is never matched on, and it is whatever the player was last\n"
    "# called. Renaming does not escape this list, and nobody inherits an\n"
    "# entry by taking a name.\n#\n#   [ignored]  their chat is hidden\n"
    "#   [blocked]  hidden everywhere, and the matchmaker is asked not to\n"
    "#              pair you\n#\n"
    "# Written by the launcher; safe to edit by hand while it is closed.\n";

class Moderation : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("fui-moderation-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string file() const {
    std::ifstream in(dir_ / "moderation.ini", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void write(const std::string& text) { std::ofstream(dir_ / "moderation.ini", std::ios::binary) << text; }
  std::string id_at(int i) {
    char id[FERROX_MODERATION_ID_MAX + 1] = {};
    EXPECT_EQ(ferrox_moderation_get(i, id, sizeof id, nullptr, 0, nullptr), 1);
    return id;
  }
  fs::path dir_;
};

TEST_F(Moderation, FileIsTheHeaderThenTheSections) {
  EXPECT_EQ(ferrox_moderation_load(dir_.c_str()), 0);
  EXPECT_EQ(ferrox_moderation_save(), 0);
  EXPECT_EQ(sizeof kHeaderText - 1, 561u);
  EXPECT_EQ(file(), kHeaderText);
  ferrox_moderation_set("b1", "Bee", FERROX_MODERATION_BLOCKED);
  ferrox_moderation_set("i1", "Eye", FERROX_MODERATION_IGNORED);
  ferrox_moderation_set("evil", "x\n[blocked]\ny", FERROX_MODERATION_IGNORED);
  EXPECT_EQ(file(), std::string(kHeaderText) + "\n[ignored]\ni1 = Eye\nevil = x [blocked] y\n\n[blocked]\nb1 = Bee\n");
  // Blocking an ignored player moves it; unblocking removes it.
  ferrox_moderation_set("i1", "", FERROX_MODERATION_BLOCKED);
  EXPECT_EQ(file(), std::string(kHeaderText) + "\n[ignored]\nevil = x [blocked] y\n\n[blocked]\nb1 = Bee\ni1 = Eye\n");
  EXPECT_TRUE(ferrox_moderation_is_ignored("i1"));
  EXPECT_TRUE(ferrox_moderation_is_blocked("i1"));
  ferrox_moderation_set("i1", "", 0);
  EXPECT_EQ(ferrox_moderation_level("i1"), 0);
  EXPECT_EQ(ferrox_moderation_count(), 2);
}

TEST_F(Moderation, ReaderRules) {
  const std::string id39(FERROX_MODERATION_ID_MAX, 'a'), id40(FERROX_MODERATION_ID_MAX + 1, 'b');
  write("before = skipped\n[Ignored]\ncap = dropped\n[ignored]\n  spaced =  Label  \r\nbare\nempty =\n=x\n"
        "# comment\n; comment\n" + id39 + " = ok\n" + id40 + " = long\n[blocked]\nblk = B\n[other]\nno = no\n");
  EXPECT_EQ(ferrox_moderation_load(dir_.c_str()), 1);
  ASSERT_EQ(ferrox_moderation_count(), 5);
  const char* ids[] = {"spaced", "bare", "empty", id39.c_str(), "blk"};
  const char* labels[] = {"Label", "", "", "ok", "B"};
  const int32_t levels[] = {1, 1, 1, 1, 2};
  for (int i = 0; i < 5; ++i) {
    char id[FERROX_MODERATION_ID_MAX + 1], label[64];
    int32_t level = 0;
    ASSERT_EQ(ferrox_moderation_get(i, id, sizeof id, label, sizeof label, &level), 1);
    EXPECT_STREQ(id, ids[i]);
    EXPECT_STREQ(label, labels[i]);
    EXPECT_EQ(level, levels[i]);
  }
  EXPECT_EQ(ferrox_moderation_level("cap"), 0);
  EXPECT_EQ(ferrox_moderation_get(5, nullptr, 0, nullptr, 0, nullptr), 0);
  // An id longer than the file takes is refused with the reason, never cut.
  testing::internal::CaptureStderr();
  ferrox_moderation_set(id40.c_str(), "L", FERROX_MODERATION_IGNORED);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[fui] moderation: an account id longer than 255 characters was not added\n");
  EXPECT_EQ(ferrox_moderation_count(), 5);
  EXPECT_EQ(ferrox_moderation_level(id40.substr(0, FERROX_MODERATION_ID_MAX).c_str()), 0);
}

// Long account ids are stored whole: the block holds in this run and after a
// reload.
TEST_F(Moderation, ASixtyCharacterIdBlocks) {
  const std::string id60 = std::string(59, 'k') + "z", id60_other = std::string(59, 'k') + "y";
  ferrox_moderation_load(dir_.c_str());
  ferrox_moderation_set(id60.c_str(), "Long", FERROX_MODERATION_BLOCKED);
  EXPECT_TRUE(ferrox_moderation_is_blocked(id60.c_str()));
  EXPECT_FALSE(ferrox_moderation_is_blocked(id60_other.c_str()));
  ASSERT_EQ(ferrox_moderation_load(dir_.c_str()), 1);
  EXPECT_TRUE(ferrox_moderation_is_blocked(id60.c_str()));
  EXPECT_EQ(id_at(0), id60);
  char list[128];
  EXPECT_EQ(ferrox_moderation_blocked_list(list, sizeof list), 60u);
  EXPECT_EQ(std::string(list), id60);
}

// An id listed in both sections is one entry, blocked, for the reader and
// for the writer: un-ignoring it does not turn it into a block, un-blocking
// removes it for good; hand-written lines of the file survive a change.
TEST_F(Moderation, AnIdInBothSectionsReadsAndWritesBackOneWay) {
  write("[ignored]\nboth = First\nonly-ign = I\n[blocked]\nboth = Second\nhand = H\n");
  ASSERT_EQ(ferrox_moderation_load(dir_.c_str()), 1);
  EXPECT_EQ(ferrox_moderation_count(), 3);
  EXPECT_EQ(ferrox_moderation_level("both"), FERROX_MODERATION_BLOCKED);
  ferrox_moderation_set("other", "O", FERROX_MODERATION_IGNORED);
  EXPECT_EQ(file(), std::string(kHeaderText) + "\n[ignored]\nonly-ign = I\nother = O\n\n[blocked]\nboth = First\nhand = H\n");
  ferrox_moderation_set("both", "", 0);
  ASSERT_EQ(ferrox_moderation_load(dir_.c_str()), 1);
  EXPECT_EQ(ferrox_moderation_level("both"), 0);
  EXPECT_EQ(ferrox_moderation_level("hand"), FERROX_MODERATION_BLOCKED);
}

// A lowercase [blocked] entry written by hand while the launcher runs, and a
// change made meanwhile by a second launcher, are kept by this one's change.
TEST_F(Moderation, TwoProgramsKeepEachOthersChanges) {
  ferrox_moderation_load(dir_.c_str());
  ferrox_moderation_set("mine-0", "M", FERROX_MODERATION_IGNORED);
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    // The second launcher loaded the same file before this one's next change.
    ferrox_moderation_set("theirs", "T", FERROX_MODERATION_BLOCKED);
    _exit(ferrox_moderation_unsaved() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  {
    std::ofstream(dir_ / "moderation.ini", std::ios::binary | std::ios::app) << "hand = written\n";
  }
  ferrox_moderation_set("mine-1", "M", FERROX_MODERATION_BLOCKED);
  EXPECT_EQ(file(), std::string(kHeaderText) +
                        "\n[ignored]\nmine-0 = M\n\n[blocked]\ntheirs = T\nhand = written\nmine-1 = M\n");
  EXPECT_TRUE(ferrox_moderation_is_blocked("theirs"));
  ferrox_moderation_set("theirs", "", 0);
  ASSERT_EQ(ferrox_moderation_load(dir_.c_str()), 1);
  EXPECT_EQ(ferrox_moderation_level("theirs"), 0);
  EXPECT_EQ(ferrox_moderation_count(), 3);
}

TEST_F(Moderation, RemovingMovesTheLastEntryInAndBoundsHold) {
  ferrox_moderation_load(dir_.c_str());
  for (const char* id : {"one", "two", "three"}) ferrox_moderation_set(id, id, FERROX_MODERATION_IGNORED);
  ferrox_moderation_set("one", nullptr, 0);
  EXPECT_EQ(id_at(0), "three");
  EXPECT_EQ(id_at(1), "two");
  EXPECT_EQ(file(), std::string(kHeaderText) + "\n[ignored]\nthree = three\ntwo = two\n");
  ferrox_moderation_set("nobody", "x", 0);
  EXPECT_EQ(ferrox_moderation_count(), 2);

  // Ids the file could not carry are refused.
  for (const char* bad : {"", "  ", "a=b", "[blocked]", "#x", ";x", "a\nb", "tab\there"})
    ferrox_moderation_set(bad, "label", FERROX_MODERATION_BLOCKED);
  EXPECT_EQ(ferrox_moderation_count(), 2);

  for (int i = 2; i < FERROX_MODERATION_MAX; ++i)
    ferrox_moderation_set(("id" + std::to_string(i)).c_str(), "", FERROX_MODERATION_BLOCKED);
  EXPECT_EQ(ferrox_moderation_count(), 512);
  ferrox_moderation_set("one-too-many", "", FERROX_MODERATION_BLOCKED);
  EXPECT_EQ(ferrox_moderation_count(), 512);
  EXPECT_EQ(ferrox_moderation_level("one-too-many"), 0);
  // A file of more than 512 entries stops at the 512th.
  std::string text = "[ignored]\n";
  for (int i = 0; i < 600; ++i) text += "p" + std::to_string(i) + " = x\n";
  write(text);
  ferrox_moderation_load(dir_.c_str());
  EXPECT_EQ(ferrox_moderation_count(), 512);
}

// Every id the loader would not read back as the same bytes is refused with
// a line on the error stream, and nothing listed after it is lost across a
// reload.
TEST_F(Moderation, IdsThatWouldNotReadBackAreRefusedAndNothingAfterThemIsLost) {
  const struct {
    std::string id;
    const char* what;
  } refused[] = {
      {" [x", "a leading blank, then what reads as a section"},
      {"acct-3 ", "a trailing blank"},
      {"\tacct", "a leading tab"},
      {"acct\t", "a trailing tab"},
      {"[blocked]", "a section"},
      {"[x", "a leading ["},
      {"#x", "a comment"},
      {";x", "a comment"},
      {"a=b", "an = sign"},
      {"a\nb", "a line feed"},
      {"a\rb", "a carriage return"},
      {"bell\a", "a control byte"},
      {"del\x7F", "DEL"},
  };
  ferrox_moderation_load(dir_.c_str());
  ferrox_moderation_set("acct-1", "One", FERROX_MODERATION_IGNORED);
  for (const auto& r : refused) {
    const std::string err = [&] {
      testing::internal::CaptureStderr();
      ferrox_moderation_set(r.id.c_str(), "label", FERROX_MODERATION_BLOCKED);
      return testing::internal::GetCapturedStderr();
    }();
    EXPECT_EQ(err, "[fui] moderation: an account id the list cannot store was not added\n") << r.what;
    EXPECT_EQ(ferrox_moderation_level(r.id.c_str()), 0) << r.what;
  }
  ferrox_moderation_set("acct-2", "Two", FERROX_MODERATION_IGNORED);
  ferrox_moderation_set("acct-3", "Three", FERROX_MODERATION_BLOCKED);
  // An inner blank reads back as itself.
  ferrox_moderation_set("acct 4", "Four", FERROX_MODERATION_BLOCKED);
  ASSERT_EQ(ferrox_moderation_count(), 4);

  ASSERT_EQ(ferrox_moderation_load(dir_.c_str()), 1);
  ASSERT_EQ(ferrox_moderation_count(), 4);
  const char* ids[] = {"acct-1", "acct-2", "acct-3", "acct 4"};
  const int32_t levels[] = {1, 1, 2, 2};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(id_at(i), ids[i]);
    EXPECT_EQ(ferrox_moderation_level(ids[i]), levels[i]) << ids[i];
  }
}

// The rest of a line longer than 511 characters is skipped: its tail is never
// read as a line of its own.
TEST_F(Moderation, AnOverLongLineChangesNothingAfterIt) {
  // The hidden entry starts just before, at and well after the 511th character.
  for (size_t before : {510u, 511u, 512u, 1000u}) {
    const std::string first = "first = " + std::string(before - 8, 'y');
    write("[blocked]\n" + first + "hidden = Tail\nlast = L\n");
    ASSERT_EQ(ferrox_moderation_load(dir_.c_str()), 1);
    EXPECT_EQ(ferrox_moderation_level("hidden"), 0) << before;
    EXPECT_EQ(ferrox_moderation_level("first"), 2) << before;
    EXPECT_EQ(ferrox_moderation_level("last"), 2) << before;
    EXPECT_EQ(ferrox_moderation_count(), 2) << before;
  }
}

TEST_F(Moderation, BlockedListCountsWhatDoesNotFit) {
  ferrox_moderation_load(dir_.c_str());
  char buf[16] = "junk";
  EXPECT_EQ(ferrox_moderation_blocked_list(buf, sizeof buf), 0u);
  EXPECT_STREQ(buf, "");
  ferrox_moderation_set("aaaa", "", FERROX_MODERATION_BLOCKED);
  ferrox_moderation_set("ign", "", FERROX_MODERATION_IGNORED);
  ferrox_moderation_set("bbbbbbbbbbbb", "", FERROX_MODERATION_BLOCKED);
  ferrox_moderation_set("cc", "", FERROX_MODERATION_BLOCKED);
  EXPECT_EQ(ferrox_moderation_blocked_list(nullptr, 0), 4u + 1 + 12 + 1 + 2);
  char small[10];
  EXPECT_EQ(ferrox_moderation_blocked_list(small, sizeof small), 20u);
  EXPECT_STREQ(small, "aaaa;cc");
}

TEST_F(Moderation, AFileThatCannotBeReadIsNeverOverwritten) {
  fs::create_directories(dir_ / "moderation.ini");
  EXPECT_EQ(ferrox_moderation_load(dir_.c_str()), 0);
  EXPECT_EQ(ferrox_moderation_count(), 0);
  testing::internal::CaptureStderr();
  ferrox_moderation_set("a", "A", FERROX_MODERATION_BLOCKED);
  ferrox_moderation_set("b", "B", FERROX_MODERATION_BLOCKED);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[fui] moderation.ini cannot be read; changes are kept for this run only\n");
  EXPECT_TRUE(ferrox_moderation_is_blocked("a"));
  EXPECT_EQ(ferrox_moderation_save(), -1);
  EXPECT_TRUE(fs::is_directory(dir_ / "moderation.ini"));
  // Without a path nothing is written either.
  g_loaded = false;
  EXPECT_EQ(ferrox_moderation_save(), -1);
}

}  // namespace

// Game 1's level catalogue over a session on the synthetic image (our own
// codes), and the migration of accepted identities' files in a temporary
// folder: merged rows, the write rule, every failure status with every file
// kept byte for byte.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "games/features/kd1_level_catalog.h"
#include "games/features/progress_internal.h"
#include "games/features/progress_session.h"
#include "tests/features/progress_test_image.h"
#include "tests/host/host_test_files.h"
#include "tests/support/sha256sum.h"

namespace {

// Checks which levels the catalogue offers for a set of saved rows and unlock flags, and how a
// migration run merges progress files of other identities into the current one. The catalogue
// tests build a Catalog, whose session reads the store and image it owns, and compare titles or
// single requests. The migration tests write files with put(), call run(), then compare the stats,
// the store and the checksums of the folder. The two identities differ in their first 16
// characters, the part that goes into a file name, so each gets a file of its own.
const char kA[] = "aaaaaaaaaaaaaaaa00000000000000000000000000000000000000000000000a";
const char kB[] = "bbbbbbbbbbbbbbbb00000000000000000000000000000000000000000000000b";

// Level index of mode and stage.
int idx(uint32_t mode, uint32_t stage) { return vask_progress_kd1_index(mode, stage); }

// Owns the image and store that the session is set up on, so all three have to live together.
// Tests may change the store after construction, and the session sees it.
struct Catalog {
  std::vector<uint8_t> image = synthetic_image();
  std::unique_ptr<ProgressStore> store = std::make_unique<ProgressStore>();
  ProgressSession session{};
  Catalog(std::vector<int> saved, uint32_t unlocks) {
    vask_progress_init(store.get(), 1, kA);
    // Rows are built from this same image, which makes them valid for the session; a row from
    // another image would not count.
    for (int i : saved) {
      ProgressEntry e = test_kd1_row(image, i, 0x01BECC);
      vask_progress_add(store.get(), &e);
    }
    vask_progress_session_init(&session, store.get(), image.data(), image.size());
    // Set after the init, so the flags given by the test are the ones in force.
    session.unlock_flags = unlocks;
  }
  // Lists the offered levels in catalogue order, with "*" after a saved one. It also checks on
  // each use that every index below the count yields an item and that the index equal to the count
  // is refused.
  std::vector<std::string> titles() const {
    std::vector<std::string> out;
    const uint32_t n = kd1_level_catalog_count(&session);
    for (uint32_t i = 0; i < n; ++i) {
      Kd1LevelItem item;
      EXPECT_EQ(kd1_level_catalog_item(&session, i, &item), 1);
      out.push_back(std::string(item.title) + (item.saved ? "*" : ""));
    }
    Kd1LevelItem past;
    EXPECT_EQ(kd1_level_catalog_item(&session, n, &past), 0);
    return out;
  }
};

// The highest flag opens stage 1 of its mode and of the modes below: 4 | 1 has 4 as its highest,
// which gives Practice 1, Normal 1 and Hard 1. A saved row adds the stages below it, but stage 1
// of Normal still needs the flag: Normal 7 alone gives Normal 2 to 7. Back differs, as Back 3
// alone also brings Back 1, and Alien offers just the saved stage, even with all four flags set.
TEST(Kd1LevelCatalog, OfferedLevels) {
  const struct Case {
    const char* name;
    std::vector<int> saved;
    uint32_t unlocks;
    std::vector<std::string> titles;  // "*": a saved row of its own
  } cases[] = {
      {"nothing", {}, 0, {}},
      {"Normal 20 alone", {}, 2, {"Practice 1", "Normal 1"}},
      {"Practice 08", {}, 1, {"Practice 1"}},
      {"Back 20", {}, 8, {"Practice 1", "Normal 1", "Hard 1", "Back 1"}},
      {"two flags: the highest decides", {}, 4 | 1, {"Practice 1", "Normal 1", "Hard 1"}},
      {"saved Normal 7",
       {idx(1, 7)},
       0,
       {"Normal 2", "Normal 3", "Normal 4", "Normal 5", "Normal 6", "Normal 7*"}},
      {"saved Normal 7 with its unlock",
       {idx(1, 7)},
       2,
       {"Practice 1", "Normal 1", "Normal 2", "Normal 3", "Normal 4", "Normal 5", "Normal 6", "Normal 7*"}},
      {"saved Back 3 without Back 20", {idx(3, 3)}, 0, {"Back 1", "Back 2", "Back 3*"}},
      {"saved Alien 5 alone", {idx(4, 5)}, 15, {"Practice 1", "Normal 1", "Hard 1", "Back 1", "Alien 5*"}},
      {"saved Alien 5, no flags", {idx(4, 5)}, 0, {"Alien 5*"}},
      {"Practice 3 and 2", {idx(0, 3), idx(0, 2)}, 0, {"Practice 2*", "Practice 3*"}},
      {"Alien 16's short code", {95}, 0, {"Alien 16*"}},
  };
  // A fresh Catalog for each case, so no saved row carries over to the next.
  for (const Case& c : cases) {
    Catalog cat(c.saved, c.unlocks);
    EXPECT_EQ(cat.titles(), c.titles) << c.name;
  }
  // Mode 4 is the last with a name; 5 gives null.
  EXPECT_STREQ(kd1_level_catalog_mode_name(4), "Alien");
  EXPECT_EQ(kd1_level_catalog_mode_name(5), nullptr);
}

// Being in the store is not enough to be offered: the catalogue checks each row against the image
// again. Both rows here would otherwise add Hard or Normal levels.
TEST(Kd1LevelCatalog, RowsNotValidForTheImageCountForNothing) {
  Catalog cat({}, 0);
  const std::vector<uint8_t> other = synthetic_image(1);
  ProgressEntry foreign = test_kd1_row(other, idx(2, 9), 0x01BECC);
  // The add accepts this row although its code belongs to another image, so the refusal has to
  // come from the catalogue.
  ASSERT_EQ(vask_progress_add(cat.store.get(), &foreign), 1);
  ProgressEntry high = test_kd1_row(cat.image, idx(1, 4), 0x1000000);  // value above 24 bits
  // Written straight into the array, past vask_progress_add, so the row is in the store whatever
  // the add would say to its value: 0x1000000 is one more than 24 bits can hold.
  cat.store->entries[cat.store->count++] = high;
  EXPECT_TRUE(cat.titles().empty());
}

// Requests follow the same rules as the list. With Hard 3 and Alien 5 saved and no flags, Hard 2
// is offered as a stage below the saved one, Hard 1 is not because it needs a flag, and Alien 4 is
// not because Alien has no filling in. The remaining refusals have nothing saved for their mode,
// or a stage that is not on offer.
TEST(Kd1LevelCatalog, RequestCheck) {
  Catalog cat({idx(2, 3), idx(4, 5)}, 0);
  const struct {
    uint32_t mode, stage;
    int offered;
  } cases[] = {
      {2, 3, 1}, {2, 2, 1}, {2, 4, 0},  // Hard 4 refused at highest 3
      {2, 1, 0}, {4, 5, 1}, {4, 4, 0}, {1, 2, 0}, {5, 1, 0}, {0, 0, 0}, {0, 9, 0}, {4, 18, 0},
  };
  for (const auto& c : cases) {
    ProgressEntry row;
    // Filled with a pattern so that the value of 0 and length of 4 checked below must have been
    // written by the call.
    memset(&row, 0xAB, sizeof row);
    EXPECT_EQ(kd1_level_catalog_request_code(&cat.session, c.mode, c.stage, &row), c.offered)
        << c.mode << "/" << c.stage;
    // A refused request makes no promise about row, so its content is checked only for offered
    // levels.
    if (!c.offered) continue;
    const ProgressEntry want = test_kd1_row(cat.image, idx(c.mode, c.stage), 0);
    EXPECT_TRUE(vask_progress_same_row(&row, &want));
    EXPECT_EQ(row.value, 0u);
    EXPECT_EQ(row.length, 4);
  }
}

// Each gate is closed alone on a catalogue that was shown to be non-empty, so a count of 0 can
// come only from that gate.
TEST(Kd1LevelCatalog, Gates) {
  Catalog cat({idx(1, 5)}, 2);
  ASSERT_GT(kd1_level_catalog_count(&cat.session), 0u);
  // A copied session still points at the same store, so only the image size differs here.
  ProgressSession short_image = cat.session;
  short_image.image_size = KD1_CATALOG_IMAGE_MIN - 1;
  EXPECT_EQ(kd1_level_catalog_count(&short_image), 0u);
  ProgressEntry row;
  EXPECT_EQ(kd1_level_catalog_request_code(&short_image, 1, 5, &row), 0);
  ProgressSession bad = cat.session;
  // X is not a hexadecimal digit, which makes the identity invalid. The change reaches the copied
  // session through the shared store.
  cat.store->identity[3] = 'X';
  EXPECT_EQ(kd1_level_catalog_count(&bad), 0u);
  // Puts back the digit from kA, so that the wrong game number is the only fault left.
  cat.store->identity[3] = 'a';
  cat.store->game = 2;
  Kd1LevelItem item;
  EXPECT_EQ(kd1_level_catalog_item(&bad, 0, &item), 0);
  EXPECT_EQ(kd1_level_catalog_count(nullptr), 0u);
}

// ---- Migration --------------------------------------------------------------

class Migration : public ::testing::Test {
 protected:
  // Only the first 16 characters of an identity go into the name, so id needs at least that many,
  // and two identities that share them would share one file.
  std::string file(const char* id) { return dir_.file(std::string("vask1-progress-") + std::string(id, 16) + ".bin"); }
  // Writes a progress file as the store itself saves it. A failed ASSERT leaves only this helper,
  // not the calling test.
  void put(const char* id, const std::vector<ProgressEntry>& rows) {
    auto st = std::make_unique<ProgressStore>();
    ASSERT_EQ(vask_progress_init(st.get(), 1, id), 1);
    for (const ProgressEntry& e : rows) ASSERT_EQ(vask_progress_add(st.get(), &e), 1);
    ASSERT_EQ(vask_progress_save(st.get(), file(id).c_str()), 1);
  }
  // Each file's sha256sum, by name.
  std::map<std::string, std::string> sums() {
    std::map<std::string, std::string> out;
    for (const std::string& name : list_folder(dir_.path())) out[name] = sha256sum_file(dir_.file(name));
    return out;
  }
  // Initialises the store for the current identity before each run, as the migration refuses a
  // store of another one. The pointers in accepted are passed on as they are, so their strings
  // have to outlive the call.
  int run(const std::vector<const char*>& accepted, ProgressMigrationStats* st, const char* current = kA) {
    vask_progress_init(store_.get(), 1, current);
    return kd1_progress_migration_run(store_.get(), dir_.path().c_str(), current, accepted.data(),
                                      uint32_t(accepted.size()), image_.data(), image_.size(), st);
  }
  TempDir dir_;
  std::vector<uint8_t> image_ = synthetic_image();
  std::unique_ptr<ProgressStore> store_ = std::make_unique<ProgressStore>();
};

// Of the three rows in kB's file, 21 and 84 fit the image and are imported, while 22 comes from
// another image and is counted as invalid. The list also names kA, but the current identity is not
// counted as a legacy file, hence 1.
TEST_F(Migration, MergesValidLegacyRowsOnceAndKeepsLegacyFiles) {
  const std::vector<uint8_t> other = synthetic_image(1);
  put(kB, {test_kd1_row(image_, 21, 0x01BECC), test_kd1_row(other, 22, 0x01BECC), test_kd1_row(image_, 84, 0x01DD90)});
  const std::string legacy = sha256sum_file(file(kB));
  ProgressMigrationStats st;
  ASSERT_EQ(run({kA, kB}, &st), 1);
  EXPECT_EQ(st.status, 0u);
  EXPECT_EQ(st.legacy_files, 1u);
  EXPECT_EQ(st.imported, 2u);
  EXPECT_EQ(st.invalid, 1u);
  EXPECT_EQ(st.corrupt_legacy, 0u);
  EXPECT_EQ(st.written, 1u);
  EXPECT_EQ(store_->count, 2u);
  EXPECT_STREQ(store_->identity, kA);
  ASSERT_TRUE(file_exists(file(kA)));
  EXPECT_EQ(sha256sum_file(file(kB)), legacy);

  // The next start writes nothing and imports nothing new.
  const auto before = sums();
  // Both rows now come from kA's own file, so the same rows in kB's file add nothing and no write
  // is needed.
  ASSERT_EQ(run({kA, kB}, &st), 1);
  EXPECT_EQ(st.imported, 0u);
  EXPECT_EQ(st.written, 0u);
  EXPECT_EQ(store_->count, 2u);
  EXPECT_EQ(sums(), before);
}

TEST_F(Migration, NothingAnywhereWritesNothing) {
  ProgressMigrationStats st;
  ASSERT_EQ(run({kA, kB}, &st), 1);
  EXPECT_EQ(st.written, 0u);
  EXPECT_TRUE(list_folder(dir_.path()).empty());
}

// An unreadable legacy file does not fail the run: it counts both as a legacy file and as a
// corrupt one, and with no rows to merge no current file is made.
TEST_F(Migration, CorruptLegacyFileIsCountedAndKept) {
  write_file(file(kB), "not a progress file");
  ProgressMigrationStats st;
  ASSERT_EQ(run({kB}, &st), 1);
  EXPECT_EQ(st.legacy_files, 1u);
  EXPECT_EQ(st.corrupt_legacy, 1u);
  EXPECT_EQ(st.written, 0u);
  EXPECT_EQ(read_file(file(kB)), "not a progress file");
}

TEST_F(Migration, FailuresKeepEveryFile) {
  const std::vector<uint8_t> other = synthetic_image(1);
  put(kB, {test_kd1_row(image_, 30, 0x01BECC)});
  // 16 + 47 + 1 = 64 characters: a well-formed identity that differs from kA but would use the
  // same file name.
  const std::string collide = std::string(kA, 16) + std::string(47, '1') + "f";
  // The same identity as kB in capitals, for the merge after the failing cases.
  const std::string upper_b = [] {
    std::string s = kB;
    for (char& c : s) c = char(toupper(c));
    return s;
  }();
  const struct {
    const char* name;
    std::vector<const char*> accepted;
    uint32_t status;
  } cases[] = {
      {"prefix of the current identity", {kB, collide.c_str()}, 1},
      {"two accepted with one prefix", {kB, "bbbbbbbbbbbbbbbb11111111111111111111111111111111111111111111111b"}, 1},
      {"not hexadecimal", {"xyz"}, 1},
      {"nine identities", {kA, kA, kA, kA, kA, kA, kA, kA, kA}, 1},
  };
  const auto before = sums();
  for (const auto& c : cases) {
    ProgressMigrationStats st;
    // Filled with ones so that the status and the zero in written must come from the run, even
    // when it fails early.
    memset(&st, 0xFF, sizeof st);
    EXPECT_EQ(run(c.accepted, &st), 0) << c.name;
    EXPECT_EQ(st.status, c.status) << c.name;
    EXPECT_EQ(st.written, 0u) << c.name;
    EXPECT_EQ(sums(), before) << c.name;
  }
  // Upper-case digits are the same identity: merged.
  ProgressMigrationStats st;
  // The file on disk has the lower-case name, so importing its one row shows that the digits are
  // brought to one case before the file is looked up.
  EXPECT_EQ(run({upper_b.c_str()}, &st), 1);
  EXPECT_EQ(st.imported, 1u);

  // A current file holding a row of another image: 2, nothing written.
  put(kA, {test_kd1_row(other, 31, 0x01BECC)});
  // Taken anew, because put() has just changed kA's file.
  const auto with_current = sums();
  EXPECT_EQ(run({kA, kB}, &st), 0);
  EXPECT_EQ(st.status, 2u);
  EXPECT_EQ(sums(), with_current);
  // A current file that cannot be read stops the run with the same status, whereas a corrupt
  // legacy file is only counted.
  write_file(file(kA), "broken");
  EXPECT_EQ(run({kA, kB}, &st), 0);
  EXPECT_EQ(st.status, 2u);
}

// Each call has one thing wrong: an empty folder, an image one byte too short, a null list with a
// count of 1, and a current identity that is not the store's.
TEST_F(Migration, BadArguments) {
  ProgressMigrationStats st;
  const char* list[] = {kA};
  vask_progress_init(store_.get(), 1, kA);
  EXPECT_EQ(kd1_progress_migration_run(store_.get(), "", kA, list, 1, image_.data(), image_.size(), &st), 0);
  EXPECT_EQ(st.status, 1u);
  EXPECT_EQ(kd1_progress_migration_run(store_.get(), dir_.path().c_str(), kA, list, 1, image_.data(),
                                       KD1_CATALOG_IMAGE_MIN - 1, &st),
            0);
  EXPECT_EQ(kd1_progress_migration_run(store_.get(), dir_.path().c_str(), kA, nullptr, 1, image_.data(),
                                       image_.size(), &st),
            0);
  EXPECT_EQ(kd1_progress_migration_run(store_.get(), dir_.path().c_str(), kB, list, 1, image_.data(),
                                       image_.size(), &st),
            0);  // the store is another identity's
  EXPECT_EQ(st.status, 1u);
  // A caller's row not valid for the image.
  const ProgressEntry foreign = test_kd1_row(synthetic_image(1), 40, 0);
  vask_progress_add(store_.get(), &foreign);
  EXPECT_EQ(kd1_progress_migration_run(store_.get(), dir_.path().c_str(), kA, list, 1, image_.data(),
                                       image_.size(), &st),
            0);
  EXPECT_EQ(st.status, 1u);
  // The refused run neither drops the caller's row nor adds to it.
  EXPECT_EQ(store_->count, 1u);  // unchanged
}

TEST_F(Migration, AFailedWriteIsStatus4) {
  put(kB, {test_kd1_row(image_, 30, 0x01BECC)});
  const auto before = sums();
  // Runs in a child process, because the file size limit and the ignored signal would otherwise
  // stay in force for later tests. Test macros in the child would not reach this process, so the
  // outcome travels as the exit code: 0 for success, 1 for a wrong result, 10 if the limit could
  // not be set.
  const int status = run_child([&] {
    // By default this signal ends the process when a write passes the limit; ignored, the write
    // fails with an error that the migration can report.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {64, 64};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    ProgressMigrationStats st;
    const int r = run({kA, kB}, &st);
    // The store must be empty again as well: a row that could not be written must not appear as
    // imported.
    return r == 0 && st.status == 4 && st.written == 0 && store_->count == 0 ? 0 : 1;
  });
  // Makes sure the child ended by itself, as the exit code means nothing after a death by signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // No partly written file may be left in the folder either.
  EXPECT_EQ(sums(), before);
}

}  // namespace

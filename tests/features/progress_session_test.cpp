// Stage password detection on a synthetic image (our own codes in both
// games' tables) and synthetic RAM and registers: a table of cases by
// program counter, the queries over a store holding rows of another image,
// the password texts, and saving through a copy.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "games/features/progress_internal.h"
#include "games/features/progress_session.h"
#include "tests/features/guest_ram.h"
#include "tests/features/progress_test_image.h"
#include "tests/host/host_test_files.h"

namespace {

// A well-formed identity of 64 digits, not computed from the synthetic image. The session accepts
// a store under it and judges rows by the image's tables.
const char kIdentity[] = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

using Prepare = std::function<void(GuestRam&, GuestRegs&, std::vector<uint8_t>&)>;

// One call of the hook. The setup may edit RAM, registers and the image itself, and the expected
// row is built afterwards from that edited image. It is left empty unless the outcome is
// kRecorded, since no other outcome calls it.
struct Case {
  std::string what;
  int game;
  Prepare setup;
  uint32_t pc;
  enum { kRecorded, kUnchanged, kCleared } outcome;
  std::function<ProgressEntry(const std::vector<uint8_t>&)> expected = nullptr;
};

// Also compares value, which holds the program counter that recorded the row. A null pointer, the
// answer when there is no current row, gives false and is not read.
bool same_row(const ProgressEntry* a, const ProgressEntry& b) {
  return a && vask_progress_same_row(a, &b) && a->value == b.value;
}

}  // namespace

// Each case gets its own image, RAM, registers, store and session, then makes a single hook call
// with an older row already in place. That older row tells apart the three outcomes: replaced by a
// new row, left as it was, or removed.
TEST(ProgressSession, DetectionByProgramCounter) {
  auto level = [](int index) {
    return [=](GuestRam& r, GuestRegs& g, std::vector<uint8_t>& image) { kd1_level(r, g, image, index); };
  };
  // Builds the expected row late, when the case runs. The lambdas capture by copy because they
  // outlive the call that made them.
  auto kd1 = [](int index, uint32_t value) {
    return [=](const std::vector<uint8_t>& image) { return test_kd1_row(image, index, value); };
  };
  // s and word are separate so that the stage word can disagree with the shown stage. With s 6, a
  // word of 6 or 7 records that word's stage, while 5 and 8 record nothing.
  auto stage = [](int mode, int s, int word) {
    return [=](GuestRam& r, GuestRegs& g, std::vector<uint8_t>& image) { kd2_stage(r, g, image, mode, s, word); };
  };
  auto kd2 = [](int mode, int s, uint32_t value) {
    return [=](const std::vector<uint8_t>& image) { return test_kd2_row(image, mode, s, value); };
  };
  // Runs a complete, valid setup and then one change on top of it, so a different outcome can be
  // traced to that change.
  auto then = [](Prepare a, std::function<void(GuestRam&, GuestRegs&, std::vector<uint8_t>&)> b) {
    return [=](GuestRam& r, GuestRegs& g, std::vector<uint8_t>& image) {
      a(r, g, image);
      b(r, g, image);
    };
  };
  const std::vector<Case> cases = {
      // Game 1: a code put on the password screen.
      {"$01BECC Normal 6", 1, level(25), 0x01BECC, Case::kRecorded, kd1(25, 0x01BECC)},
      {"$01BECC Practice 1", 1, level(0), 0x01BECC, Case::kRecorded, kd1(0, 0x01BECC)},
      {"$01BECC Practice 8", 1, level(7), 0x01BECC, Case::kRecorded, kd1(7, 0x01BECC)},
      {"$01BECC Hard 20", 1, level(59), 0x01BECC, Case::kRecorded, kd1(59, 0x01BECC)},
      {"$01BECC Alien 1", 1, level(80), 0x01BECC, Case::kRecorded, kd1(80, 0x01BECC)},
      {"$01BECC Alien 17", 1, level(96), 0x01BECC, Case::kRecorded, kd1(96, 0x01BECC)},
      {"$01BECC Alien 16 with no fourth character", 1, level(95), 0x01BECC, Case::kRecorded, kd1(95, 0x01BECC)},
      {"$01BECC index 12", 1, level(12), 0x01BECC, Case::kUnchanged},
      {"$01BECC index 97", 1, level(97), 0x01BECC, Case::kUnchanged},
      {"$01BECC A1 elsewhere", 1, then(level(25), [](GuestRam&, GuestRegs& g, auto&) { g.a[1] += 4; }), 0x01BECC,
       Case::kUnchanged},
      {"$01BECC A1 on 24 bits", 1, then(level(25), [](GuestRam&, GuestRegs& g, auto&) { g.a[1] |= 0xAB000000; }),
       0x01BECC, Case::kRecorded, kd1(25, 0x01BECC)},
      {"$01BECC the record's stage differs", 1,
       then(level(25), [](GuestRam& r, GuestRegs&, auto&) { r.put8(KD1_RECORD_BASE + 74 * 25, 7); }), 0x01BECC,
       Case::kUnchanged},
      {"$01BECC an Alien record not 0", 1,
       then(level(85), [](GuestRam& r, GuestRegs&, auto&) { r.put8(KD1_RECORD_BASE + 74 * 85, 6); }), 0x01BECC,
       Case::kUnchanged},
      {"$01BECC 106 at another level", 1,
       then(level(94), [](GuestRam&, GuestRegs&, std::vector<uint8_t>& image) {
         // A level has four bytes in the table, so this is the fourth character of level 94. The
         // value 106 there is refused, whereas level 95, Alien 16, is recorded with three
         // characters.
         image[KD1_PASSWORD_TABLE + 4 * 94 + 3] = 106;
       }),
       0x01BECC, Case::kUnchanged},
      {"$01BECC a character index above 103", 1,
       then(level(25), [](GuestRam&, GuestRegs&, std::vector<uint8_t>& image) {
         // 104 is the first value above the highest accepted character index, 103. It goes into
         // the second character of level 25, at offset 4 * 25 + 1 = 101.
         image[KD1_PASSWORD_TABLE + 4 * 25 + 1] = 104;
       }),
       0x01BECC, Case::kUnchanged},
      {"$01BECC an image that ends inside the code", 1,
       then(level(25), [](GuestRam&, GuestRegs&, std::vector<uint8_t>& image) {
         // Level 25's code takes offsets 100 to 103 of the table. The image now ends after 102, so
         // the last byte must be found missing before it is read.
         image.resize(KD1_PASSWORD_TABLE + 4 * 25 + 3);
       }),
       0x01BECC, Case::kUnchanged},
      // Game 1: an entered code accepted.
      {"$01DD90 accepted", 1, level(33), 0x01DD90, Case::kRecorded, kd1(33, 0x01DD90)},
      {"$01DD90 another record pointer", 1,
       then(level(33), [](GuestRam& r, GuestRegs&, auto&) { r.put32(0xFF002E, KD1_RECORD_BASE + 74 * 34); }), 0x01DD90,
       Case::kUnchanged},
      {"$01DD90 another code in RAM", 1,
       then(level(33), [](GuestRam& r, GuestRegs&, auto&) { r.put8(0xFF0039, r.get8(0xFF0039) ^ 1); }), 0x01DD90,
       Case::kUnchanged},
      {"$01DD90 A1 plays no part", 1, then(level(33), [](GuestRam&, GuestRegs& g, auto&) { g.a[1] = 0; }), 0x01DD90,
       Case::kRecorded, kd1(33, 0x01DD90)},
      // Game 1: the code shown after the last Hard stage.
      {"$028F1A with 58", 1,
       [](GuestRam& r, GuestRegs&, auto&) {
         // 58 is one short of the last Hard stage, whose index is 59. The record byte is right, so
         // the word alone decides.
         r.put16(0xFF0034, 58);
         r.put8(0xFFBF36, 1);
       },
       0x028F1A, Case::kUnchanged},
      {"$028F1A with 59 and Back 1's record", 1,
       [](GuestRam& r, GuestRegs&, auto&) {
         // Here the word and the row differ by one: 59 is the stage just finished, Hard 20, and
         // the code shown belongs to the next level, index 60. The record byte must be 1 as well;
         // the next case has 2 and records nothing.
         r.put16(0xFF0034, 59);
         r.put8(0xFFBF36, 1);
       },
       0x028F1A, Case::kRecorded, kd1(60, 0x028F1A)},
      {"$028F1A with 59 and another record byte", 1,
       [](GuestRam& r, GuestRegs&, auto&) {
         r.put16(0xFF0034, 59);
         r.put8(0xFFBF36, 2);
       },
       0x028F1A, Case::kUnchanged},
      {"$001950 clears", 1, level(25), 0x001950, Case::kCleared},
      {"$01C5A4 clears", 1, level(25), 0x01C5A4, Case::kCleared},
      {"$01D7B6 clears", 1, level(25), 0x01D7B6, Case::kCleared},
      {"game 2's counters in game 1", 1, stage(1, 6, 6), 0x058EF2, Case::kUnchanged},
      {"game 2's clearing counters in game 1", 1, level(25), 0x003A38, Case::kUnchanged},
      {"a counter on 24 bits", 1, level(25), 0xFF01BECC, Case::kRecorded, kd1(25, 0x01BECC)},

      // Game 2: the password routine reads a string from the table.
      {"$058EF2 Story 6", 2, stage(1, 6, 6), 0x058EF2, Case::kRecorded, kd2(1, 6, 0x058EF2)},
      {"$058EF2 Practice 1", 2, stage(0, 1, 1), 0x058EF2, Case::kRecorded, kd2(0, 1, 0x058EF2)},
      {"$058EF2 Original IV 10, the last entry", 2, stage(6, 10, 10), 0x058EF2, Case::kRecorded,
       kd2(6, 10, 0x058EF2)},
      {"$058EF2 the stage word one above", 2, stage(1, 6, 7), 0x058EF2, Case::kRecorded, kd2(1, 7, 0x058EF2)},
      {"$058EF2 the stage word two above", 2, stage(1, 6, 8), 0x058EF2, Case::kUnchanged},
      {"$058EF2 the stage word one below", 2, stage(1, 6, 5), 0x058EF2, Case::kUnchanged},
      {"$058EF2 mode 2", 2, stage(2, 1, 1), 0x058EF2, Case::kUnchanged},
      {"$058EF2 mode 7", 2, stage(7, 1, 1), 0x058EF2, Case::kUnchanged},
      {"$058EF2 a stage past the mode's", 2, stage(3, 11, 11), 0x058EF2, Case::kUnchanged},
      {"$058EF2 A6 at $FFFFF6", 2,
       then(stage(1, 6, 6), [](GuestRam& r, GuestRegs& g, auto&) {
         // The stage word is read eight bytes above A6. $FFFFF6 + 8 = $FFFFFE puts it in the last
         // two bytes of work RAM, the highest place it can be.
         g.a[6] = 0xFFFFF6;
         r.put16(0xFFFFFE, 6);
       }),
       0x058EF2, Case::kRecorded, kd2(1, 6, 0x058EF2)},
      {"$058EF2 A6 at $FFFFF7", 2,
       then(stage(1, 6, 6), [](GuestRam& r, GuestRegs& g, auto&) {
         // One higher, the word would start at $FFFFFF and its second byte would lie past the end
         // of RAM. The address has to be refused, whatever value is stored there.
         g.a[6] = 0xFFFFF7;
         r.put16(0xFFFFFF, 6);
       }),
       0x058EF2, Case::kUnchanged},
      {"$058EF2 A6 below work RAM", 2, then(stage(1, 6, 6), [](GuestRam&, GuestRegs& g, auto&) { g.a[6] = 0xFEFFFE; }),
       0x058EF2, Case::kUnchanged},
      {"$058EF2 A6 on 24 bits", 2, then(stage(1, 6, 6), [](GuestRam&, GuestRegs& g, auto&) { g.a[6] |= 0x12000000; }),
       0x058EF2, Case::kRecorded, kd2(1, 6, 0x058EF2)},
      {"$058EF2 A0 at another string", 2, then(stage(1, 6, 6), [](GuestRam&, GuestRegs& g, auto&) { g.a[0] += 1; }),
       0x058EF2, Case::kUnchanged},
      {"$058EF2 A0 on 24 bits", 2, then(stage(1, 6, 6), [](GuestRam&, GuestRegs& g, auto&) { g.a[0] |= 0x34000000; }),
       0x058EF2, Case::kRecorded, kd2(1, 6, 0x058EF2)},
      {"$058EF2 the record pointer differs", 2,
       then(stage(1, 6, 6), [](GuestRam& r, GuestRegs&, auto&) { r.put32(0xFF0278, 0x00FF0290); }), 0x058EF2,
       Case::kUnchanged},
      {"$058EF2 the record's mode differs", 2,
       then(stage(1, 6, 6), [](GuestRam& r, GuestRegs&, auto&) { r.put8(0xFF027C, 0); }), 0x058EF2, Case::kUnchanged},
      {"$058EF2 the record's stage differs", 2,
       then(stage(1, 6, 6), [](GuestRam& r, GuestRegs&, auto&) { r.put8(0xFF027D, 5); }), 0x058EF2, Case::kUnchanged},
      {"$058EF2 a string of seven letters", 2,
       then(stage(1, 6, 6),
            [](GuestRam&, GuestRegs& g, std::vector<uint8_t>& image) { memcpy(&image[g.a[0]], "ABCDEFG", 7); }),
       0x058EF2, Case::kUnchanged},
      {"$058EF2 an image ending six bytes after the string", 2,
       then(stage(1, 6, 6), [](GuestRam&, GuestRegs& g, std::vector<uint8_t>& image) { image.resize(g.a[0] + 6); }),
       0x058EF2, Case::kUnchanged},
      {"$003A38 clears", 2, stage(1, 6, 6), 0x003A38, Case::kCleared},
      {"$006F9A clears", 2, stage(1, 6, 6), 0x006F9A, Case::kCleared},
      {"$04913E clears", 2, stage(1, 6, 6), 0x04913E, Case::kCleared},
      {"game 1's counters in game 2", 2, level(25), 0x01BECC, Case::kUnchanged},
      {"game 1's clearing counters in game 2", 2, stage(1, 6, 6), 0x001950, Case::kUnchanged},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = synthetic_image();
    GuestRam ram;
    GuestRegs regs;
    // A current row from an earlier password screen.
    ProgressEntry prior = c.game == 1 ? test_kd1_row(image, 3, 0x01BECC) : test_kd2_row(image, 0, 3, 0x058EF2);
    ProgressStore store;
    ASSERT_EQ(vask_progress_init(&store, c.game, kIdentity), 1);
    // The setup has to run before the session is initialised. Some setups shorten the image, and
    // the session must be given the size that results.
    c.setup(ram, regs, image);
    ProgressSession session;
    ASSERT_EQ(vask_progress_session_init(&session, &store, image.data(), image.size()), 1);
    // Planted directly, without the hook. No case that records expects this level, so a new row
    // cannot be mistaken for it.
    session.current = prior;
    session.current_valid = 1;
    vask_progress_session_before(&session, c.pc, ram.data(), ram.size(), regs.a);
    const ProgressEntry* now = vask_progress_session_current(&session);
    switch (c.outcome) {
      case Case::kRecorded:
        EXPECT_TRUE(same_row(now, c.expected(image))) << c.what;
        break;
      // Looks at the session's own fields and not at the query's answer. The query checks the row
      // against the image again, and some cases have altered or shortened that image.
      case Case::kUnchanged:
        EXPECT_TRUE(session.current_valid == 1 && vask_progress_same_row(&session.current, &prior) &&
                    session.current.value == prior.value)
            << c.what;
        break;
      case Case::kCleared:
        EXPECT_EQ(now, nullptr) << c.what;
        EXPECT_EQ(session.current_valid, 0) << c.what;
        break;
    }
  }
}

// A refused call must leave no current row behind. The bad calls come first, and a good one
// follows to show that the setup itself was valid.
TEST(ProgressSession, InitAndHookRefusals) {
  std::vector<uint8_t> image = synthetic_image();
  ProgressStore store;
  ASSERT_EQ(vask_progress_init(&store, 1, kIdentity), 1);
  ProgressSession s;
  EXPECT_EQ(vask_progress_session_init(&s, nullptr, image.data(), image.size()), 0);
  EXPECT_EQ(vask_progress_session_init(&s, &store, nullptr, image.size()), 0);
  ProgressStore no_game = store;
  no_game.game = 3;
  EXPECT_EQ(vask_progress_session_init(&s, &no_game, image.data(), image.size()), 0);
  ASSERT_EQ(vask_progress_session_init(&s, &store, image.data(), image.size()), 1);
  EXPECT_EQ(s.unlock_flags, 0u);
  EXPECT_EQ(vask_progress_session_current(&s), nullptr);
  GuestRam ram;
  GuestRegs regs;
  kd1_level(ram, regs, image, 25);
  // These four calls spoil one argument at a time: RAM one byte short of the required 0x10000, no
  // RAM, no registers, no session. The screen in RAM is valid throughout.
  vask_progress_session_before(&s, 0x01BECC, ram.data(), 0xFFFF, regs.a);
  vask_progress_session_before(&s, 0x01BECC, nullptr, 0x10000, regs.a);
  vask_progress_session_before(&s, 0x01BECC, ram.data(), 0x10000, nullptr);
  vask_progress_session_before(nullptr, 0x01BECC, ram.data(), 0x10000, regs.a);
  EXPECT_EQ(vask_progress_session_current(&s), nullptr);
  vask_progress_session_before(&s, 0x01BECC, ram.data(), 0x10000, regs.a);
  ASSERT_NE(vask_progress_session_current(&s), nullptr);
  vask_progress_session_reset(&s);
  EXPECT_EQ(vask_progress_session_current(&s), nullptr);
  EXPECT_EQ(s.current_valid, 0);
}

// The current row is checked against the image at every query.
TEST(ProgressSession, TheCurrentRowIsValidatedAgain) {
  std::vector<uint8_t> image = synthetic_image();
  ProgressStore store;
  ASSERT_EQ(vask_progress_init(&store, 1, kIdentity), 1);
  ProgressSession s;
  ASSERT_EQ(vask_progress_session_init(&s, &store, image.data(), image.size()), 1);
  GuestRam ram;
  GuestRegs regs;
  kd1_level(ram, regs, image, 25);
  vask_progress_session_before(&s, 0x01BECC, ram.data(), ram.size(), regs.a);
  ASSERT_NE(vask_progress_session_current(&s), nullptr);
  // Changes the first character of level 25 in place. The session works on the caller's image and
  // not on a copy, so the caller has to keep that image alive and unmoved.
  image[KD1_PASSWORD_TABLE + 4 * 25] ^= 1;
  EXPECT_EQ(vask_progress_session_current(&s), nullptr);
  // The row is hidden, not dropped: the query returns null while the flag stays 1. Putting the
  // byte back is therefore enough to make the row appear again, with no new hook call.
  EXPECT_EQ(s.current_valid, 1);
  image[KD1_PASSWORD_TABLE + 4 * 25] ^= 1;
  EXPECT_NE(vask_progress_session_current(&s), nullptr);
}

// Rows saved from another image (another language's table), or no longer
// matching, stay in the store but are never counted, listed or shown.
TEST(ProgressSession, QueriesListOnlyRowsOfThisImage) {
  std::vector<uint8_t> image = synthetic_image(0);
  std::vector<uint8_t> other = synthetic_image(1);
  ProgressStore store;
  ASSERT_EQ(vask_progress_init(&store, 1, kIdentity), 1);
  // Level 40 needs four characters, and this row is cut to three. The store takes it without
  // checking; the queries are what reject it.
  ProgressEntry short_row = test_kd1_row(image, 40);
  short_row.length = 3;
  const std::vector<ProgressEntry> rows = {test_kd1_row(image, 0), test_kd1_row(other, 30), test_kd1_row(image, 95),
                                           short_row, test_kd1_row(image, 61)};
  for (const ProgressEntry& e : rows) ASSERT_EQ(vask_progress_add(&store, &e), 1);
  ProgressSession s;
  ASSERT_EQ(vask_progress_session_init(&s, &store, image.data(), image.size()), 1);
  EXPECT_EQ(vask_progress_session_count(&s), 3u);
  EXPECT_EQ(vask_progress_session_item(&s, 0), &store.entries[0]);
  EXPECT_EQ(vask_progress_session_item(&s, 1), &store.entries[2]);
  EXPECT_EQ(vask_progress_session_item(&s, 2), &store.entries[4]);
  EXPECT_EQ(vask_progress_session_item(&s, 3), nullptr);

  char text[9];
  ASSERT_EQ(vask_progress_session_text(&s, &store.entries[0], text), 1);
  std::string expected;
  // Four neighbouring character indexes share a letter: 0 to 3 give A, 4 to 7 give B, and the
  // highest, 103, gives 103 / 4 = 25, which is Z.
  for (int k = 0; k < 4; ++k) expected += char('A' + test_kd1_code(0, 0, k) / 4);
  EXPECT_EQ(std::string(text), expected);
  ASSERT_EQ(vask_progress_session_text(&s, &store.entries[2], text), 1);
  EXPECT_EQ(strlen(text), 3u) << "Alien 16 without a fourth character";
  EXPECT_EQ(vask_progress_session_text(&s, &store.entries[1], text), 0);
  EXPECT_EQ(vask_progress_session_text(&s, &store.entries[3], text), 0);

  // Over the other image the other row is the one listed.
  ProgressSession o;
  ASSERT_EQ(vask_progress_session_init(&o, &store, other.data(), other.size()), 1);
  EXPECT_EQ(vask_progress_session_count(&o), 1u);
  EXPECT_EQ(vask_progress_session_item(&o, 0), &store.entries[1]);

  // Game 2: the text is the string itself.
  ProgressStore store2;
  ASSERT_EQ(vask_progress_init(&store2, 2, kIdentity), 1);
  ProgressEntry story = test_kd2_row(image, 1, 12);
  ProgressEntry other_story = test_kd2_row(other, 1, 13);
  // The foreign row goes in first, so item 0 below has to skip it to reach the row of this image.
  ASSERT_EQ(vask_progress_add(&store2, &other_story), 1);
  ASSERT_EQ(vask_progress_add(&store2, &story), 1);
  ProgressSession s2;
  ASSERT_EQ(vask_progress_session_init(&s2, &store2, image.data(), image.size()), 1);
  EXPECT_EQ(vask_progress_session_count(&s2), 1u);
  ASSERT_EQ(vask_progress_session_text(&s2, vask_progress_session_item(&s2, 0), text), 1);
  EXPECT_EQ(std::string(text), std::string(story.code, story.code + story.length));
  ProgressEntry longer = story;
  // One letter more than the string in the table. A matching beginning is not enough: the text is
  // given when the whole code and its length agree.
  longer.code[longer.length++] = 'Z';
  EXPECT_EQ(vask_progress_session_text(&s2, &longer, text), 0);
  EXPECT_EQ(vask_progress_session_count(nullptr), 0u);
}

// The new row must reach the caller's store after the file has been written, not before. Each kind
// of failure here, no row, no folder and a full store, has to leave both the store and the file as
// they were.
TEST(ProgressSession, SavingThroughACopy) {
  TempDir dir;
  std::vector<uint8_t> image = synthetic_image();
  std::vector<uint8_t> other = synthetic_image(1);
  ProgressStore store;
  ASSERT_EQ(vask_progress_init(&store, 2, kIdentity), 1);
  ProgressEntry foreign = test_kd2_row(other, 4, 2);
  ASSERT_EQ(vask_progress_add(&store, &foreign), 1);
  ProgressSession s;
  ASSERT_EQ(vask_progress_session_init(&s, &store, image.data(), image.size()), 1);
  std::string path = dir.file("vask2-progress.bin");
  EXPECT_EQ(vask_progress_session_save(&s, path.c_str()), 0) << "no current row";
  EXPECT_FALSE(file_exists(path));

  GuestRam ram;
  GuestRegs regs;
  kd2_stage(ram, regs, image, 5, 9, 9);
  vask_progress_session_before(&s, 0x058EF2, ram.data(), ram.size(), regs.a);
  ASSERT_NE(vask_progress_session_current(&s), nullptr);

  // A missing folder changes nothing.
  EXPECT_EQ(vask_progress_session_save(&s, dir.file("missing/p.bin").c_str()), 0);
  // The hook had recorded a row, but the write failed, so the store still holds just the foreign
  // one. Adding to the store first would have made this 2.
  EXPECT_EQ(store.count, 1u);

  ASSERT_EQ(vask_progress_session_save(&s, path.c_str()), 1);
  EXPECT_EQ(store.count, 2u);
  std::string first = read_file(path);
  // Saving the same row again succeeds without adding a duplicate, and the file comes out byte for
  // byte the same.
  ASSERT_EQ(vask_progress_session_save(&s, path.c_str()), 1);
  EXPECT_EQ(store.count, 2u);
  EXPECT_EQ(read_file(path), first);
  EXPECT_EQ(vask_progress_session_count(&s), 1u);

  // The foreign row stays in the file.
  ProgressStore back;
  ASSERT_EQ(vask_progress_init(&back, 2, kIdentity), 1);
  ASSERT_EQ(vask_progress_load(&back, path.c_str()), 1);
  ASSERT_EQ(back.count, 2u);
  EXPECT_TRUE(vask_progress_same_row(&back.entries[0], &foreign));
  // Rows keep their order: the foreign one first, the saved one after it. The program counter of
  // the password routine comes back as the row's value.
  EXPECT_EQ(back.entries[1].value, 0x058EF2u);

  // A full store keeps its rows and the file.
  for (uint16_t i = 0; store.count < PROGRESS_MAX_ROWS; ++i) {
    ProgressEntry e = foreign;
    // Different stage numbers keep these copies from being taken for duplicates; otherwise the
    // count would not rise and the loop would not fill the store.
    e.stage = uint16_t(100 + i);
    ASSERT_EQ(vask_progress_add(&store, &e), 1);
  }
  std::vector<ProgressEntry> full(store.entries, store.entries + store.count);
  // The word is one above the shown stage, so stage 10 is recorded. It has to be new: stage 9 is
  // already stored, and saving it again would need no free place.
  kd2_stage(ram, regs, image, 5, 9, 10);
  vask_progress_session_before(&s, 0x058EF2, ram.data(), ram.size(), regs.a);
  ASSERT_EQ(vask_progress_session_current(&s)->stage, 10);
  EXPECT_EQ(vask_progress_session_save(&s, path.c_str()), 0);
  ASSERT_EQ(store.count, PROGRESS_MAX_ROWS);
  for (uint32_t i = 0; i < store.count; ++i) EXPECT_TRUE(same_row(&store.entries[i], full[i])) << i;
  // The filler rows were added in memory and not saved, so the file must still hold the two rows
  // of the first save.
  EXPECT_EQ(read_file(path), first);
}

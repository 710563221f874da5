// The memory-card manager against the tests' card service: the records'
// layout byte by byte, the opening, requests and re-reads, the held-back
// actions behind the unsaved-changes question, the prompts' revision checks
// and the checks on the service's views.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launcher/core/launcher_model.h"
#include "launcher/screens/card_manager_ui.h"
#include "tests/launcher/fake_cards.h"

namespace fs = std::filesystem;
namespace cm = card_manager_ui;

namespace {

// ---- Layouts: every field written through its offset, little-endian

template <class T>
void put(std::vector<uint8_t>* bytes, size_t offset, T value) {
  // Widening to 64 bits first keeps each shift below the width of the type and sign-extends
  // negative values: an int32_t of -3 is stored as FD FF FF FF. The offset plus sizeof(T) must
  // stay inside the vector, as nothing here checks it.
  for (size_t i = 0; i < sizeof(T); ++i) (*bytes)[offset + i] = uint8_t(uint64_t(value) >> (8 * i));
}

// The record has to be trivially copyable and the vector at least as long as it. Since the bytes
// were laid down low byte first, the copy reads back the same numbers only on a little-endian
// machine.
template <class Record>
Record from_bytes(const std::vector<uint8_t>& bytes) {
  Record r;
  std::memcpy(&r, bytes.data(), sizeof r);
  return r;
}

const char kText[] = "text";
// Turns a pointer into a number that put can store. The tests later compare the pointers
// themselves, not the text behind them, so a pointer read from the wrong offset is noticed even if
// both texts are alike.
uint64_t address(const char* p) { return reinterpret_cast<uint64_t>(p); }

TEST(CardRecords, RequestFieldsSitAtTheirOffsets) {
  std::vector<uint8_t> b(sizeof(CardServiceRequest));
  put<int32_t>(&b, 0, 7);
  put<int32_t>(&b, 4, 1);
  // A negative number shows that the field is signed.
  put<int32_t>(&b, 8, -3);
  put<uint32_t>(&b, 12, 1);
  put<uint64_t>(&b, 16, 0x0102030405060708ull);
  // Eight different bytes reveal a shift of even one position: offset 24 holds 0x18 and offset 31
  // holds 0x11.
  put<uint64_t>(&b, 24, 0x1112131415161718ull);
  put<uint64_t>(&b, 32, address(kText));
  const auto r = from_bytes<CardServiceRequest>(b);
  EXPECT_EQ(r.op, 7);
  EXPECT_EQ(r.slot, 1);
  EXPECT_EQ(r.target, -3);
  EXPECT_EQ(r.confirm, 1u);
  EXPECT_EQ(r.entry, 0x0102030405060708ull);
  EXPECT_EQ(r.expected_revision, 0x1112131415161718ull);
  EXPECT_EQ(r.path, kText);
}

TEST(CardRecords, ViewFieldsSitAtTheirOffsets) {
  const char unavailable[] = "u", message[] = "m";
  CardServiceEntry entry{};
  // Only bytes 50 to 55, between the 16-bit used_blocks at 48 and the revision at 56, are left at
  // 0xEE by the writes below. A field that strayed into them would read back wrong.
  std::vector<uint8_t> b(sizeof(CardServiceView), 0xEE);  // the padding may hold anything
  put<uint64_t>(&b, 0, address(kText));
  put<uint64_t>(&b, 8, address(unavailable));
  put<uint64_t>(&b, 16, address(message));
  put<uint32_t>(&b, 24, 1);
  put<uint32_t>(&b, 28, 2);
  put<uint32_t>(&b, 32, 3);
  put<uint32_t>(&b, 36, 4);
  put<uint32_t>(&b, 40, 5);
  put<int32_t>(&b, 44, -6);
  // The top bit is set, so a signed 16-bit field would come back negative and fail the comparison.
  put<uint16_t>(&b, 48, 0x8421);
  put<uint64_t>(&b, 56, 0xA1A2A3A4A5A6A7A8ull);
  put<uint64_t>(&b, 64, 9);
  put<uint64_t>(&b, 72, reinterpret_cast<uint64_t>(&entry));
  const auto v = from_bytes<CardServiceView>(b);
  EXPECT_EQ(v.path, kText);
  EXPECT_EQ(v.unavailable, unavailable);
  EXPECT_EQ(v.message, message);
  EXPECT_EQ(v.loaded, 1u);
  EXPECT_EQ(v.valid, 2u);
  EXPECT_EQ(v.structure_ok, 3u);
  EXPECT_EQ(v.writable, 4u);
  EXPECT_EQ(v.dirty, 5u);
  EXPECT_EQ(v.free_blocks, -6);
  EXPECT_EQ(v.used_blocks, 0x8421);
  EXPECT_EQ(v.revision, 0xA1A2A3A4A5A6A7A8ull);
  EXPECT_EQ(v.entry_count, 9u);
  EXPECT_EQ(v.entries, &entry);
}

TEST(CardRecords, EntryFieldsSitAtTheirOffsetsAndIconsPackRedLow) {
  const char t[5][2] = {"f", "t", "r", "g", "w"};
  std::vector<uint8_t> b(sizeof(CardServiceEntry));
  // Five pointers in a row: i = 0 puts the file at offset 0 and i = 4 puts the raw title at offset
  // 32, so the size follows at 40.
  for (size_t i = 0; i < 5; ++i) put<uint64_t>(&b, 8 * i, address(t[i]));
  // The value needs more than 32 bits; a field cut to 32 would read back as 0x2000.
  put<uint64_t>(&b, 40, 0x0000000100002000ull);
  put<uint32_t>(&b, 48, 3);
  put<uint32_t>(&b, 52, 2);
  // Frame 1, pixel 17: red 0x10, green 0x20, blue 0x30, alpha 0x40 in memory order.
  const size_t pixel = 56 + 1024 + 4 * 17;
  b[pixel] = 0x10;
  b[pixel + 1] = 0x20;
  b[pixel + 2] = 0x30;
  b[pixel + 3] = 0x40;
  // This is byte 3127, the highest byte of pixel 255. The vector starts out zeroed, so the pixel
  // reads as 0x99000000.
  b[56 + 3 * 1024 - 1] = 0x99;  // the last byte of frame 2
  const auto e = from_bytes<CardServiceEntry>(b);
  EXPECT_EQ(e.file, t[0]);
  EXPECT_EQ(e.title, t[1]);
  EXPECT_EQ(e.region, t[2]);
  EXPECT_EQ(e.game_id, t[3]);
  EXPECT_EQ(e.raw_title, t[4]);
  EXPECT_EQ(e.size, 0x0000000100002000ull);
  EXPECT_EQ(e.blocks, 3u);
  EXPECT_EQ(e.frames, 2u);
  EXPECT_EQ(e.icon[1][17], 0x40302010u);
  EXPECT_EQ(e.icon[2][255], 0x99000000u);
  // An array is stepped through 3,128 bytes at a time.
  CardServiceEntry two[2];
  // 56 bytes of fields plus three frames of 1,024 make 3,128, already a multiple of 8, so pointer
  // alignment adds no tail.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&two[1]) - reinterpret_cast<const uint8_t*>(&two[0]), 3128);
}

// ---- The manager over the fake service

FakeCards::Save save(const std::string& file, uint32_t blocks = 1, uint32_t frames = 1) {
  FakeCards::Save s;
  s.file = file;
  // The two titles differ for the same file name, so a view that swapped them would fail in the
  // opening test.
  s.title = "Title of " + file;
  s.raw_title = "raw " + file;
  s.blocks = blocks;
  s.frames = frames;
  return s;
}

// Gives each test its own folder, card files, model and fake service. The manager keeps its state
// in the namespace card_manager_ui, not in an object, so it outlives a test; the shutdown before
// and after each one keeps that state from leaking into the next. Tests drive the manager through
// its functions and then compare three things: what the fake was sent, what the manager's copies
// say and what is on disk.
class Cards : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* user = std::getenv("GENESIS_USER_DIR");
    const fs::path base = user && user[0] ? fs::path(user) : fs::temp_directory_path();
    // The folder carries the test's name, so two tests never share files, and the removal clears
    // what an interrupted run may have left.
    dir_ = base / ("cards-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "backup1");
    fs::create_directories(dir_ / "backup2");
    card1_ = (dir_ / "card1.txt").string();
    card2_ = (dir_ / "card2.txt").string();
    FakeCards::Card c1, c2;
    // Card 1 uses 1 + 2 + 1 = 4 blocks and has icons of one, two and three frames, which the
    // opening test reads back. Several tests rely on this order: index 1 is BRAVO and index 2 is
    // CHARLIE.
    c1.saves = {save("ALPHA"), save("BRAVO", 2, 2), save("CHARLIE", 1, 3)};
    c2.saves = {save("DELTA")};
    ASSERT_TRUE(FakeCards::write_card(card1_, c1));
    ASSERT_TRUE(FakeCards::write_card(card2_, c2));
    model_ = std::make_unique<LauncherModel>();
    model_->card_service = fake_.table();
    set_paths(card1_, card2_);
    cm::shutdown();
  }
  void TearDown() override {
    // The service has to be ended first, or the count of live services below would still include
    // it.
    cm::shutdown();
    // The all-ones marker is for callers of the manager and must be replaced before a request goes
    // out. Requests that a test cleared from the list on its way are not looked at here.
    for (const FakeCards::Sent& s : fake_.sent) EXPECT_NE(s.revision, cm::kCurrentRevision) << "op " << s.op;
    EXPECT_EQ(fake_.live, 0);
    fs::remove_all(dir_);
  }
  void set_paths(const std::string& a, const std::string& b) {
    // snprintf cuts a path that does not fit the model's array and still terminates it, so a very
    // deep test folder would lead to a shortened path.
    std::snprintf(model_->settings.memcard_path[0], sizeof model_->settings.memcard_path[0], "%s", a.c_str());
    std::snprintf(model_->settings.memcard_path[1], sizeof model_->settings.memcard_path[1], "%s", b.c_str());
  }
  void open_both() {
    // A failed ASSERT in a helper leaves only the helper; the calling test carries on with
    // whatever state there is.
    ASSERT_TRUE(cm::open_manager(model_.get()));
    ASSERT_TRUE(cm::cards[0].loaded);
    ASSERT_TRUE(cm::cards[1].loaded);
    // Drops the two opening requests, so a test that starts here counts its own requests from
    // index 0.
    fake_.sent.clear();
  }
  void set_backups() {
    // The first argument chooses the backup folder, primary or secondary, and not a card slot.
    // Both must be set before a save can succeed.
    cm::set_backup_folder(0, (dir_ / "backup1").string());
    cm::set_backup_folder(1, (dir_ / "backup2").string());
    ASSERT_EQ(fake_.backups[1], (dir_ / "backup2").string());
  }
  // What the run loop does after presenting: the request taken out, then
  // the dialog's answer (none: cancelled) given to the callback, whose
  // failure becomes the notice.
  void answer_dialog(std::optional<std::string> chosen) {
    ASSERT_TRUE(cm::picker.pending);
    // The callback is moved out and the picker reset before the call. A callback that asks for
    // another file would otherwise meet the "already pending" error, and the reset would wipe out
    // its new request.
    cm::PathCallback callback = std::move(cm::picker.callback);
    cm::picker = cm::Picker{};
    // A cancelled dialog never runs the callback, so neither the notice nor the service sees
    // anything of it.
    if (!chosen) return;
    try {
      callback(fs::path(*chosen));
    } catch (const std::exception& e) {
      cm::notice = e.what();
    }
  }
  // Makes the slot's draft dirty by deleting its first save.
  void make_dirty(int32_t slot) {
    // Goes the user's way through prompt and confirmation, so it also adds a delete request to the
    // sent list and replaces the notice. The slot needs at least one save; for card 2 the draft is
    // empty afterwards.
    cm::cards[slot].selected = 0;
    cm::raise_delete_prompt(slot);
    cm::confirm_delete();
    ASSERT_TRUE(cm::cards[slot].dirty);
  }
  size_t count_ops(int32_t op) const {
    size_t n = 0;
    // Each comparison adds 0 or 1. The count starts from the last time the list was cleared.
    for (const FakeCards::Sent& s : fake_.sent) n += s.op == op;
    return n;
  }

  // Declared before the model, which holds the table it hands out, and therefore destroyed after
  // it.
  FakeCards fake_;
  std::unique_ptr<LauncherModel> model_;
  fs::path dir_;
  std::string card1_, card2_;
};

TEST_F(Cards, OpeningSendsOpZeroForBothSlotsFromTheModelPaths) {
  // Stale values are planted so that the checks below prove the opening resets them.
  cm::notice = "old";
  cm::exit_ready = true;
  ASSERT_TRUE(cm::open_manager(model_.get()));
  ASSERT_EQ(fake_.sent.size(), 2u);
  for (int32_t slot = 0; slot < 2; ++slot) {
    const FakeCards::Sent& s = fake_.sent[slot];
    EXPECT_EQ(s.op, FERROX_CARD_OPEN);
    EXPECT_EQ(s.slot, slot);
    EXPECT_EQ(s.entry, 0u);
    EXPECT_EQ(s.target, 0);
    EXPECT_EQ(s.confirm, 0u);
    // Neither slot has been read at this point, so there is no revision to send but 0.
    EXPECT_EQ(s.revision, 0u);
    EXPECT_EQ(s.path, slot == 0 ? card1_ : card2_);
    EXPECT_EQ(cm::cards[slot].selected, -1);
    EXPECT_TRUE(cm::cards[slot].loaded);
    EXPECT_TRUE(cm::cards[slot].unavailable.empty());
  }
  EXPECT_TRUE(cm::open);
  EXPECT_TRUE(cm::notice.empty());
  EXPECT_FALSE(cm::exit_ready);

  // Both slots were re-read after each request.
  const cardview::View& one = cm::cards[0];
  EXPECT_EQ(one.path, fs::path(card1_));
  ASSERT_EQ(one.card.saves.size(), 3u);
  EXPECT_EQ(one.card.saves[1].file, "BRAVO");
  EXPECT_EQ(one.card.saves[1].title, "Title of BRAVO");
  EXPECT_EQ(one.card.saves[1].raw_title, "raw BRAVO");
  EXPECT_EQ(one.card.saves[1].blocks, 2u);
  EXPECT_EQ(one.card.saves[1].icon.size(), 2u);
  EXPECT_EQ(one.card.saves[2].icon.size(), 3u);
  // The saves take 1 + 2 + 1 = 4 blocks and 11 are left. The used blocks are numbers 0 to 3, so 3
  // is the last taken and 4 the first free one.
  EXPECT_EQ(one.card.free_blocks, 11);
  EXPECT_TRUE(one.card.used[3]);
  EXPECT_FALSE(one.card.used[4]);
  EXPECT_TRUE(one.card.valid);
  EXPECT_TRUE(one.card.structure_ok);
  EXPECT_TRUE(one.writable);
  EXPECT_FALSE(one.read_only);
  EXPECT_FALSE(one.dirty);
  // Several tests below tell by the revision which slot a request was made for; that works only
  // because the two differ.
  EXPECT_NE(one.revision, cm::cards[1].revision);

  // Opening again ends the first service and makes a new one.
  ASSERT_TRUE(cm::open_manager(model_.get()));
  // Two made and one ended leaves one alive, which the shutdown in TearDown ends.
  EXPECT_EQ(fake_.creates, 2);
  EXPECT_EQ(fake_.destroys, 1);
}

// Temporaries of card writes whose program ended are swept from a card's
// folder when a card of it is opened; a live program's are left alone.
TEST_F(Cards, OpeningACardSweepsItsFolderOfEndedWritesTemporaries) {
  // The child exists only to supply the id of a program that has ended. It must also be waited
  // for: until then the id still belongs to a zombie process.
  const pid_t child = fork();
  // _exit skips the exit handlers and buffered output that the child inherited from the test
  // program.
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  const fs::path other = dir_ / "other";
  fs::create_directories(other);
  const std::string dead = ".tmp-" + std::to_string(child) + "-0x7ffd1c2e3a40-0";
  const std::string live = ".tmp-" + std::to_string(getpid()) + "-0x7ffd1c2e3a40-0";
  // The suffix is appended to the card's whole path, so each temporary lies beside its card, as in
  // "card1.txt.tmp-...".
  const fs::path stale1 = card1_ + dead, stale2 = card2_ + dead, kept = card1_ + live;
  const fs::path elsewhere = other / ("card.mcd" + dead);
  for (const fs::path& p : {stale1, stale2, kept, elsewhere}) std::ofstream(p) << std::string(131072, '\0');
  ASSERT_TRUE(cm::open_manager(model_.get()));
  EXPECT_FALSE(fs::exists(stale1));
  EXPECT_FALSE(fs::exists(stale2));
  EXPECT_TRUE(fs::exists(kept)) << "a running program's";
  EXPECT_TRUE(fs::exists(elsewhere)) << "no card of that folder was opened";
  // Opening a card from that folder sweeps it.
  const fs::path card3 = other / "card.mcd";
  fs::copy_file(card1_, card3);
  // request_open returns the callback that a file dialog would be given; calling it directly
  // stands for the user's choice. Slot 1 has no changes, so the card is opened at once without a
  // question.
  cm::request_open(1, {})(card3);
  EXPECT_EQ(cm::cards[1].path, card3);
  EXPECT_FALSE(fs::exists(elsewhere));
}

TEST_F(Cards, OpeningShowsARefusedSlotAsUnavailable) {
  struct Case {
    const char* name;
    bool empty_path;  // else a missing file
  };
  for (const Case& c : {Case{"empty model path", true}, Case{"missing file", false}}) {
    SCOPED_TRACE(c.name);
    const std::string second = c.empty_path ? "" : (dir_ / "missing.txt").string();
    set_paths(card1_, second);
    // The list belongs to the fixture and would otherwise still hold the first case's requests.
    fake_.sent.clear();
    ASSERT_TRUE(cm::open_manager(model_.get()));
    ASSERT_EQ(fake_.sent.size(), 2u);
    EXPECT_EQ(fake_.sent[1].op, FERROX_CARD_OPEN);
    // Even an empty path is sent on: the manager does not judge it, and the refusal comes from the
    // service.
    EXPECT_EQ(fake_.sent[1].path, second);
    EXPECT_TRUE(cm::cards[0].loaded);
    EXPECT_FALSE(cm::cards[1].loaded);
    EXPECT_FALSE(cm::cards[1].unavailable.empty());
    // The refusal text is kept twice, in the slot and in the notice. The slot also keeps the
    // refused path, and the manager opens all the same, so one bad card does not block the other.
    EXPECT_EQ(cm::cards[1].unavailable, cm::notice);
    EXPECT_EQ(cm::cards[1].path, fs::path(second));
    EXPECT_TRUE(cm::open);
  }
}

TEST_F(Cards, NoServiceMeansNoManager) {
  EXPECT_THROW(cm::command(FERROX_CARD_OPEN, 0, 0, 0, card1_, false, cm::kCurrentRevision), cm::Error);
  try {
    // EXPECT_THROW swallows the exception, so the call is repeated to read its text.
    cm::command(FERROX_CARD_OPEN, 0, 0, 0, card1_, false, cm::kCurrentRevision);
  } catch (const cm::Error& e) {
    EXPECT_STREQ(e.what(), "No card service");
  }
  fake_.refuse_create = true;
  EXPECT_FALSE(cm::open_manager(model_.get()));
  EXPECT_EQ(cm::notice, "Cannot create card service");
  EXPECT_FALSE(cm::open);
  // A missing table and a service that fails to start end the same way: false, the same notice and
  // a closed window.
  model_->card_service = nullptr;
  EXPECT_FALSE(cm::open_manager(model_.get()));
  EXPECT_EQ(cm::notice, "Cannot create card service");
  EXPECT_TRUE(fake_.sent.empty());
}

TEST_F(Cards, ARefusalCarriesTheServiceTextAndChangesNoCopy) {
  open_both();
  // These are copies, not references, since the manager updates its slots in place and a reference
  // would be compared with itself.
  const cardview::View before0 = cm::cards[0], before1 = cm::cards[1];
  fake_.refuse[FERROX_CARD_COPY] = "The service says no.";
  try {
    // command lets the refusal through as an exception, while copy_entry below catches it and
    // shows it.
    cm::command(FERROX_CARD_COPY, 0, 0, 1, {}, false, cm::kCurrentRevision);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "The service says no.");
  }
  EXPECT_EQ(cm::cards[0].revision, before0.revision);
  EXPECT_EQ(cm::cards[1].card.saves.size(), before1.card.saves.size());
  // copy_entry turns it into the notice.
  cm::copy_entry(cardview::Drag{0, 0, cm::cards[0].revision}, 1);
  EXPECT_EQ(cm::notice, "The service says no.");
}

TEST_F(Cards, TheAllOnesRevisionBecomesTheSlotsOwn) {
  open_both();
  cm::command(FERROX_CARD_EXPORT, 1, 0, 0, dir_ / "out.mcs", false, cm::kCurrentRevision);
  ASSERT_EQ(fake_.sent.size(), 1u);
  // Slot 0 has a different revision, so this shows that the marker is resolved for the slot named
  // in the request.
  EXPECT_EQ(fake_.sent[0].revision, cm::cards[1].revision);
  EXPECT_EQ(fake_.sent[0].path, (dir_ / "out.mcs").string());
  // A stale revision goes out as given and the service refuses it.
  EXPECT_THROW(cm::command(FERROX_CARD_EXPORT, 1, 0, 0, dir_ / "b.mcs", false, cm::cards[1].revision - 1), cm::Error);
}

TEST_F(Cards, ANullViewLeavesThatSlotExactlyAsItWas) {
  open_both();
  // A selection is set so that losing it would show in the comparison below.
  cm::cards[1].selected = 0;
  const cardview::View before = cm::cards[1];
  const uint64_t rev0 = cm::cards[0].revision;
  fake_.view_mode[1] = FakeCards::ViewMode::kNull;
  cm::copy_entry(cardview::Drag{0, 1, rev0}, 1);  // changes slot 1's draft in the service
  // From here the service's draft has two saves while the manager's copy still shows one: without
  // a view there is nothing to read, and the old copy is kept whole.
  EXPECT_EQ(fake_.slots[1].draft.saves.size(), 2u);
  const cardview::View& after = cm::cards[1];
  EXPECT_EQ(after.revision, before.revision);
  EXPECT_EQ(after.card.saves.size(), before.card.saves.size());
  EXPECT_EQ(after.card.free_blocks, before.card.free_blocks);
  EXPECT_EQ(after.card.used, before.card.used);
  EXPECT_EQ(after.dirty, before.dirty);
  EXPECT_EQ(after.selected, before.selected);
  EXPECT_EQ(after.path, before.path);
  // The other slot is still read again.
  const std::string file = (dir_ / "one.mcs").string();
  ASSERT_TRUE(FakeCards::write_save(file, save("ECHO")));
  // The copy only read from slot 0, so its revision is still current and the import is accepted.
  // Its three saves become four, and slot 1, still without a view, keeps its old revision.
  cm::request_import(0)(file);
  EXPECT_EQ(cm::cards[0].card.saves.size(), 4u);
  EXPECT_NE(cm::cards[0].revision, rev0);
  EXPECT_EQ(cm::cards[1].revision, before.revision);
}

TEST_F(Cards, DeletingKeepsTheIndexUnlessItRanOffTheEnd) {
  open_both();
  // An earlier save: the index now names the save that followed.
  cm::cards[0].selected = 1;
  cm::raise_delete_prompt(0);
  // The prompt takes the name when it is raised, so it names the save the question is about.
  EXPECT_EQ(cm::delete_prompt.file, "BRAVO");
  cm::confirm_delete();
  EXPECT_EQ(cm::notice, "Save removed from the draft. Use Save Card to write changes.");
  EXPECT_EQ(fake_.sent.back().op, FERROX_CARD_DELETE);
  EXPECT_EQ(fake_.sent.back().entry, 1u);
  EXPECT_EQ(fake_.sent.back().confirm, 1u);
  ASSERT_EQ(cm::cards[0].card.saves.size(), 2u);
  // Of ALPHA, BRAVO and CHARLIE, index 1 is removed; two saves remain, index 1 is still in range
  // and now means CHARLIE.
  EXPECT_EQ(cm::cards[0].selected, 1);
  EXPECT_EQ(cm::cards[0].card.saves[1].file, "CHARLIE");
  EXPECT_FALSE(cm::delete_prompt.open);
  // The last one: nothing is selected.
  cm::raise_delete_prompt(0);
  cm::confirm_delete();
  EXPECT_EQ(cm::cards[0].card.saves.size(), 1u);
  // Deleting index 1 of two saves leaves one, so index 1 is past the end and becomes -1.
  EXPECT_EQ(cm::cards[0].selected, -1);
  EXPECT_TRUE(cm::cards[0].dirty);
}

TEST_F(Cards, CopyingToASlotWithoutACardAsksForOneFirst) {
  set_paths(card1_, "");
  ASSERT_TRUE(cm::open_manager(model_.get()));
  ASSERT_FALSE(cm::cards[1].loaded);
  cm::cards[0].selected = 2;
  // Remembered before the dialog, because the copy made later must carry the revision from when it
  // was asked for.
  const uint64_t rev0 = cm::cards[0].revision;
  fake_.sent.clear();

  // Cancelled: nothing is copied.
  cm::copy_selected(0);
  ASSERT_TRUE(cm::picker.pending);
  EXPECT_EQ(cm::picker.request.kind, cardpicker::kOpenCard);
  // The dialog starts from the path of the slot that lacks a card, not from the source card.
  EXPECT_EQ(cm::picker.request.path, cm::cards[1].path);
  const std::string notice = cm::notice;
  answer_dialog(std::nullopt);
  EXPECT_TRUE(fake_.sent.empty());
  EXPECT_EQ(cm::notice, notice);

  // A card that cannot be opened: nothing is copied, the error is shown and
  // no question is left over.
  cm::copy_selected(0);
  answer_dialog((dir_ / "nope.txt").string());
  // The open request goes out and is refused, and the copy waiting behind it is dropped.
  ASSERT_EQ(fake_.sent.size(), 1u);
  EXPECT_EQ(fake_.sent[0].op, FERROX_CARD_OPEN);
  EXPECT_EQ(cm::notice, "Cannot open card file " + (dir_ / "nope.txt").string());
  EXPECT_EQ(cm::guard.kind, cm::kGuardNone);
  EXPECT_EQ(count_ops(FERROX_CARD_COPY), 0u);

  // A card that opens: the copy follows with the revision it started with.
  cm::copy_selected(0);
  answer_dialog(card2_);
  // The list was not cleared: index 0 is the refused open from before, followed by the new open
  // and the copy.
  ASSERT_EQ(fake_.sent.size(), 3u);
  EXPECT_EQ(fake_.sent[1].op, FERROX_CARD_OPEN);
  EXPECT_EQ(fake_.sent[1].slot, 1);
  const FakeCards::Sent& copy = fake_.sent[2];
  EXPECT_EQ(copy.op, FERROX_CARD_COPY);
  EXPECT_EQ(copy.slot, 0);
  EXPECT_EQ(copy.entry, 2u);
  EXPECT_EQ(copy.target, 1);
  // Opening slot 1 leaves slot 0's revision alone, so the remembered one is still accepted.
  EXPECT_EQ(copy.revision, rev0);
  EXPECT_EQ(copy.confirm, 0u);
  EXPECT_TRUE(copy.path.empty());
  EXPECT_EQ(cm::notice, "Save copied to the other card draft. Use Save Card to write it.");
  ASSERT_EQ(cm::cards[1].card.saves.size(), 2u);
  EXPECT_EQ(cm::cards[1].card.saves[1].file, "CHARLIE");
  EXPECT_EQ(cm::cards[1].selected, -1);
}

TEST_F(Cards, CopyingToALoadedSlotGoesAtOnceAndNeedsASelection) {
  open_both();
  // Without a selection the call ends silently, with no request and no dialog.
  cm::copy_selected(1);  // nothing selected
  EXPECT_TRUE(fake_.sent.empty());
  cm::cards[1].selected = 0;
  cm::copy_selected(1);
  EXPECT_FALSE(cm::picker.pending);
  ASSERT_EQ(fake_.sent.size(), 1u);
  EXPECT_EQ(fake_.sent[0].slot, 1);
  EXPECT_EQ(fake_.sent[0].target, 0);
  EXPECT_EQ(cm::cards[0].card.saves.size(), 4u);
}

TEST_F(Cards, ClosingTheManagerAsksAboutEachDirtyCardInTurn) {
  open_both();
  // With no dirty draft there is nothing to ask, so no guard is set.
  cm::close_window();  // nothing dirty: closes at once
  EXPECT_FALSE(cm::open);
  EXPECT_FALSE(cm::exit_ready);
  EXPECT_EQ(cm::guard.kind, cm::kGuardNone);

  // Closing the window leaves the service and both cards in place, so setting the flag is enough
  // to go on.
  cm::open = true;
  set_backups();
  make_dirty(0);
  make_dirty(1);
  // Set so that the check further down can show that closing the manager also closes the details.
  cm::details = true;
  cm::close_window();
  EXPECT_TRUE(cm::open);
  EXPECT_EQ(cm::guard.kind, cm::kGuardCloseManager);
  EXPECT_EQ(cm::guard.slot, 0);

  fake_.sent.clear();
  cm::discard_changes();
  ASSERT_EQ(fake_.sent.size(), 1u);
  EXPECT_EQ(fake_.sent[0].op, FERROX_CARD_DISCARD);
  EXPECT_EQ(fake_.sent[0].slot, 0);
  EXPECT_EQ(fake_.sent[0].confirm, 1u);
  EXPECT_FALSE(cm::cards[0].dirty);
  // Settling one card does not close the window; the same question moves on to the next dirty
  // slot.
  EXPECT_EQ(cm::guard.kind, cm::kGuardCloseManager);
  EXPECT_EQ(cm::guard.slot, 1);
  EXPECT_TRUE(cm::open);

  cm::save_and_continue();
  EXPECT_EQ(fake_.sent.back().op, FERROX_CARD_SAVE);
  EXPECT_EQ(fake_.sent.back().slot, 1);
  EXPECT_EQ(cm::notice, "Memory Card 2 saved. Backups verified.");
  EXPECT_EQ(cm::guard.kind, cm::kGuardNone);
  EXPECT_FALSE(cm::open);
  EXPECT_FALSE(cm::details);
  // Closing the manager must not be taken for leaving the launcher; only the other kind of guard
  // sets this flag.
  EXPECT_FALSE(cm::exit_ready);
  FakeCards::Card disk;
  ASSERT_TRUE(FakeCards::read_card(card2_, &disk));
  // The draft had lost DELTA, its only save, so an empty file proves that the draft was written.
  EXPECT_TRUE(disk.saves.empty());
  EXPECT_FALSE(fs::is_empty(dir_ / "backup1"));
  EXPECT_FALSE(fs::is_empty(dir_ / "backup2"));
}

TEST_F(Cards, ALauncherCloseWaitsForEveryDirtyDraft) {
  open_both();
  EXPECT_FALSE(cm::hold_launcher_close());  // nothing dirty: the launcher may close
  EXPECT_EQ(cm::guard.kind, cm::kGuardNone);

  make_dirty(1);
  // Unsaved changes count even while the window is closed; the held-back close opens it again to
  // show its question.
  cm::open = false;
  EXPECT_TRUE(cm::hold_launcher_close());
  EXPECT_TRUE(cm::open);
  EXPECT_EQ(cm::guard.kind, cm::kGuardCloseLauncher);
  EXPECT_EQ(cm::guard.slot, 1);
  EXPECT_FALSE(cm::exit_ready);

  // Drops the request to close altogether, so a later close has to be held back afresh.
  cm::keep_editing();  // the launcher keeps running
  EXPECT_EQ(cm::guard.kind, cm::kGuardNone);
  EXPECT_FALSE(cm::exit_ready);
  EXPECT_TRUE(cm::open);

  make_dirty(0);
  EXPECT_TRUE(cm::hold_launcher_close());
  // No backup folders are set in this test, so the save is bound to fail.
  EXPECT_EQ(cm::guard.slot, 0);
  // A failing save keeps the question up.
  cm::save_and_continue();
  EXPECT_EQ(cm::notice, "Choose both backup folders before saving.");
  EXPECT_EQ(cm::guard.kind, cm::kGuardCloseLauncher);
  EXPECT_FALSE(cm::exit_ready);
  cm::discard_changes();
  EXPECT_EQ(cm::guard.slot, 1);
  EXPECT_FALSE(cm::exit_ready);
  cm::discard_changes();
  // The flag goes up only with the last dirty draft settled; after the first discard it was still
  // down.
  EXPECT_TRUE(cm::exit_ready);
  EXPECT_FALSE(cm::open);
  EXPECT_EQ(cm::guard.kind, cm::kGuardNone);
}

// A failed answer's save says why in the question itself; a save refused
// for want of backup folders stops saying so once both are chosen.
TEST_F(Cards, TheQuestionSaysWhyItsSaveFailed) {
  open_both();
  make_dirty(0);
  cm::close_window();
  ASSERT_EQ(cm::guard.kind, cm::kGuardCloseManager);
  cm::save_and_continue();
  // The reason is stored with the question as well as in the notice, and both are cleared together
  // once the second folder is set.
  EXPECT_EQ(cm::guard.failure, "Choose both backup folders before saving.");
  EXPECT_EQ(cm::notice, "Choose both backup folders before saving.");
  cm::set_backup_folder(0, (dir_ / "backup1").string());
  EXPECT_EQ(cm::notice, "Choose both backup folders before saving.") << "one folder is not enough";
  cm::set_backup_folder(1, (dir_ / "backup2").string());
  // Setting the folders removes the complaint but does not retry the save, so the question stays
  // until it is answered.
  EXPECT_EQ(cm::notice, "");
  EXPECT_EQ(cm::guard.failure, "");
  EXPECT_EQ(cm::guard.kind, cm::kGuardCloseManager) << "still asked";

  // Save As and Continue onto a file that exists: the question comes back
  // with the reason.
  const std::string taken = (dir_ / "taken.txt").string();
  ASSERT_TRUE(FakeCards::write_card(taken, FakeCards::Card{}));
  cm::save_as_and_continue();
  ASSERT_TRUE(cm::picker.pending);
  // The chosen file exists, so the save fails and the draft stays dirty.
  answer_dialog(taken);
  EXPECT_EQ(cm::guard.kind, cm::kGuardCloseManager);
  EXPECT_EQ(cm::guard.failure, cm::kTargetExists);
  // A new question starts without it.
  cm::keep_editing();
  // Keep Editing left the draft dirty, so closing asks again, this time with no old reason
  // attached.
  cm::close_window();
  EXPECT_EQ(cm::guard.failure, "");
}

TEST_F(Cards, SaveAsAndContinueSavesToTheChosenFileThenGoesOn) {
  open_both();
  set_backups();
  make_dirty(0);
  cm::close_window();
  cm::save_as_and_continue();
  ASSERT_TRUE(cm::picker.pending);
  EXPECT_EQ(cm::picker.request.kind, cardpicker::kSaveCardAs);
  // card1.txt itself is taken, so the suggestion puts " (2)" before the extension.
  EXPECT_EQ(cm::picker.request.path, dir_ / "card1 (2).txt") << "a free name beside the card";
  // The window has to stay until the dialog is answered, since nothing has been saved yet.
  EXPECT_TRUE(cm::open);
  const std::string target = (dir_ / "new.txt").string();
  answer_dialog(target);
  EXPECT_EQ(fake_.sent.back().op, FERROX_CARD_SAVE_AS);
  EXPECT_EQ(fake_.sent.back().path, target);
  EXPECT_EQ(fake_.sent.back().confirm, 1u);
  EXPECT_EQ(cm::notice, "Memory Card 1 saved. Backups verified.");
  // The save left no dirty draft, so the close that was held back now goes through.
  EXPECT_FALSE(cm::open);
  EXPECT_TRUE(fs::exists(target));
}

TEST_F(Cards, SaveRefusesADraftChangedAfterThePromptOpened) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas below cannot capture anything and are given the
    // folder as an argument.
    void (*change)(const fs::path& dir);
  };
  const Case cases[] = {
      {"copy", [](const fs::path&) { cm::copy_entry(cardview::Drag{0, 0, cm::cards[0].revision}, 1); }},
      {"import",
       [](const fs::path& dir) {
         const std::string file = (dir / "one.mcs").string();
         ASSERT_TRUE(FakeCards::write_save(file, save("ECHO")));
         cm::request_import(1)(file);
         EXPECT_EQ(cm::notice, "Save imported into the draft. Use Save Card to write changes.");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts a new service that reads both files again, so the first case's draft does not carry
    // over into the second.
    open_both();
    set_backups();
    make_dirty(1);
    cm::raise_save_prompt(1);
    EXPECT_TRUE(cm::save_prompt.open);
    // The revision is noted when the prompt is raised. Each change below gives the draft a new
    // one, and confirming compares the two.
    EXPECT_EQ(cm::save_prompt.revision, cm::cards[1].revision);
    c.change(dir_);
    // Cleared after the change, so an empty list proves that the confirmation itself sent nothing:
    // the manager refuses before the service is asked.
    fake_.sent.clear();
    cm::confirm_save();
    EXPECT_TRUE(fake_.sent.empty());
    EXPECT_EQ(cm::notice, "Draft changed after confirmation was opened; review and save again.");
    EXPECT_FALSE(cm::save_prompt.open);
  }
}

TEST_F(Cards, DeleteRefusesASelectionMadeOnAnOlderDraft) {
  open_both();
  cm::cards[1].selected = 0;
  cm::raise_delete_prompt(1);
  // The copy is added at the end, so index 0 still means DELTA. The deletion is refused all the
  // same, because the revision decides and not the name.
  cm::copy_entry(cardview::Drag{0, 0, cm::cards[0].revision}, 1);
  fake_.sent.clear();
  cm::confirm_delete();
  EXPECT_TRUE(fake_.sent.empty());
  EXPECT_EQ(cm::notice, "Save selection changed; select it again");
}

TEST_F(Cards, SavingWritesOverTheFileOrToANewOne) {
  open_both();
  make_dirty(0);
  // An empty path means the card's own file. Failure is reported by the result and the notice
  // together, without an exception.
  EXPECT_FALSE(cm::save_now(0, {}));
  EXPECT_EQ(cm::notice, "Choose both backup folders before saving.");
  set_backups();
  cm::raise_save_prompt(0);
  cm::confirm_save();
  EXPECT_EQ(fake_.sent.back().op, FERROX_CARD_SAVE);
  EXPECT_EQ(fake_.sent.back().confirm, 1u);
  // The slot has been read again since, so the equality also shows that saving leaves the revision
  // unchanged.
  EXPECT_EQ(fake_.sent.back().revision, cm::cards[0].revision);
  EXPECT_EQ(cm::notice, "Memory Card 1 saved. Backups verified.");
  EXPECT_FALSE(cm::cards[0].dirty);

  // Save Card As: an existing file is refused before any prompt (the
  // service would refuse it); the service's own refusal still reaches the
  // notice when the file appears in between.
  const size_t sent = fake_.sent.size();
  // Called directly and not through answer_dialog, so the exception reaches the test instead of
  // becoming the notice.
  EXPECT_THROW(cm::request_save(0)(fs::path(card2_)), cm::Error);
  EXPECT_FALSE(cm::save_prompt.open);
  EXPECT_EQ(fake_.sent.size(), sent);
  // save_now skips the check that request_save makes, which lets the service's own refusal be
  // seen.
  EXPECT_FALSE(cm::save_now(0, card2_));
  EXPECT_EQ(fake_.sent.back().op, FERROX_CARD_SAVE_AS);
  EXPECT_EQ(cm::notice, "The target file already exists: " + card2_);
  // A free file raises the prompt with the revision of then.
  cm::request_save(0)(dir_ / "other.txt");
  EXPECT_TRUE(cm::save_prompt.open);
  EXPECT_EQ(cm::save_prompt.target, dir_ / "other.txt");
  EXPECT_EQ(cm::save_prompt.revision, cm::cards[0].revision);
  // The prompt is dropped unanswered, as save_now below needs none.
  cm::save_prompt = cm::SavePrompt{};
  const std::string fresh = (dir_ / "fresh.txt").string();
  EXPECT_TRUE(cm::save_now(0, fresh));
  // After saving to a new file the slot belongs to that file, so later saves and refreshes use the
  // new path.
  EXPECT_EQ(cm::cards[0].path, fs::path(fresh));
}

TEST_F(Cards, BackupFoldersNameSlotZeroWithItsRevision) {
  open_both();
  make_dirty(0);
  cm::notice = "kept";
  set_backups();
  ASSERT_EQ(fake_.sent.size(), 3u);  // the delete and the two folders
  // Starts at 1 to pass over the delete request that made the draft dirty.
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(fake_.sent[i].op, i == 1 ? FERROX_CARD_BACKUP_PRIMARY : FERROX_CARD_BACKUP_SECONDARY);
    EXPECT_EQ(fake_.sent[i].slot, 0);
    EXPECT_EQ(fake_.sent[i].revision, cm::cards[0].revision);
    EXPECT_NE(fake_.sent[i].revision, cm::cards[1].revision);
  }
  // Success leaves the notice alone; only a refused folder, like the card file given next,
  // replaces it.
  EXPECT_EQ(cm::notice, "kept");
  cm::set_backup_folder(1, (dir_ / "card1.txt").string());
  EXPECT_EQ(cm::notice, "Not a folder: " + card1_);
}

TEST_F(Cards, ARefreshOrAnOpenWaitsForTheQuestionWhenTheDraftIsDirty) {
  open_both();
  cm::cards[0].selected = 1;
  cm::refresh(0);  // clean: read again at once
  ASSERT_EQ(fake_.sent.size(), 1u);
  EXPECT_EQ(fake_.sent[0].op, FERROX_CARD_OPEN);
  EXPECT_EQ(fake_.sent[0].path, card1_);
  // Reading the card again drops the selection, since an index into the old list may mean another
  // save in the new one.
  EXPECT_EQ(cm::cards[0].selected, -1);
  EXPECT_EQ(cm::guard.kind, cm::kGuardNone);

  make_dirty(0);
  fake_.sent.clear();
  bool followed = false;
  cm::request_open(0, [&followed] { followed = true; })(fs::path(card2_));
  // The path and the follow-up are kept in the guard, and nothing is sent until the question is
  // answered.
  EXPECT_TRUE(fake_.sent.empty());
  EXPECT_EQ(cm::guard.kind, cm::kGuardOpen);
  EXPECT_EQ(cm::guard.path, fs::path(card2_));
  cm::discard_changes();
  ASSERT_EQ(fake_.sent.size(), 2u);
  // The old draft is discarded before the new card is opened, and the follow-up runs only after
  // the open has succeeded.
  EXPECT_EQ(fake_.sent[0].op, FERROX_CARD_DISCARD);
  EXPECT_EQ(fake_.sent[1].op, FERROX_CARD_OPEN);
  EXPECT_EQ(fake_.sent[1].path, card2_);
  EXPECT_TRUE(followed);
  EXPECT_EQ(cm::cards[0].path, fs::path(card2_));
  EXPECT_EQ(cm::guard.kind, cm::kGuardNone);
}

TEST_F(Cards, OneFileSelectionAtATime) {
  open_both();
  int called = 0;
  // The second pick below must fail without touching this request, whose kind, path and callback
  // are checked afterwards.
  cm::pick(cardpicker::kImportSave, dir_, [&called](const fs::path&) { ++called; });
  try {
    cm::pick(cardpicker::kExportSave, dir_ / "x.mcs", [](const fs::path&) {});
    ADD_FAILURE() << "no error";
  } catch (const cm::Error& e) {
    EXPECT_STREQ(e.what(), "A file selection is already pending");
  }
  EXPECT_EQ(cm::picker.request.kind, cardpicker::kImportSave);
  EXPECT_EQ(cm::picker.request.path, dir_);
  // Runs the callback where it is, without taking the request out, so the picker is still pending
  // when shutdown comes.
  cm::picker.callback(dir_);
  EXPECT_EQ(called, 1);
  cm::shutdown();  // drops the request unseen
  EXPECT_FALSE(cm::picker.pending);
  EXPECT_FALSE(cm::picker.callback);
  EXPECT_EQ(fake_.destroys, 1);
  EXPECT_FALSE(cm::open);
  EXPECT_FALSE(cm::cards[0].loaded);
  EXPECT_EQ(cm::cards[0].selected, -1);
  // Shutdown returns the prompts and cards to their starting state, where -1 means no slot and no
  // selection.
  EXPECT_EQ(cm::delete_prompt.slot, -1);
}

TEST_F(Cards, ViewsAreCheckedBeforeTheyAreCopied) {
  struct Case {
    FakeCards::ViewMode mode;
    bool rejected;
  };
  const Case cases[] = {
      {FakeCards::ViewMode::kNullTexts, false},
      {FakeCards::ViewMode::kManyFrames, false},
      {FakeCards::ViewMode::kTooManyEntries, true},
      {FakeCards::ViewMode::kNullEntries, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    open_both();
    // A copy, since a rejected view must leave every compared value as it was before.
    const cardview::View before = cm::cards[1];
    fake_.view_mode[1] = c.mode;
    cm::copy_entry(cardview::Drag{0, 2, cm::cards[0].revision}, 1);
    // Back to normal for the next pass. Nothing is read again here, so the slot still shows what
    // was made of the odd view.
    fake_.view_mode[1] = FakeCards::ViewMode::kNormal;
    const cardview::View& v = cm::cards[1];
    if (c.rejected) {
      // The error concerns only the reading of the view, and the slot keeps its old copy as a
      // whole, not a half-filled one.
      EXPECT_EQ(cm::notice, "The card service reported an invalid card view.");
      EXPECT_EQ(v.revision, before.revision);
      EXPECT_EQ(v.card.saves.size(), before.card.saves.size());
      EXPECT_EQ(v.path, before.path);
      continue;
    }
    EXPECT_EQ(cm::notice, "Save copied to the other card draft. Use Save Card to write it.");
    ASSERT_EQ(v.card.saves.size(), 2u);
    if (c.mode == FakeCards::ViewMode::kNullTexts) {
      // A null text pointer is read as an empty text and is no reason to reject the view.
      EXPECT_TRUE(v.path.empty());
      EXPECT_TRUE(v.card.messages.empty());
      EXPECT_TRUE(v.card.saves[1].file.empty());
      EXPECT_TRUE(v.card.saves[1].title.empty());
      EXPECT_TRUE(v.card.saves[1].raw_title.empty());
    } else {
      // DELTA was written with one frame and CHARLIE with three, yet both show three: the reported
      // count is limited to the three frames an entry has room for.
      EXPECT_EQ(v.card.saves[0].icon.size(), 3u);
      EXPECT_EQ(v.card.saves[1].icon.size(), 3u);
    }
  }
}

}  // namespace

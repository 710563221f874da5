// A memory-card service for the tests: two drafts over card files of a small
// text format of its own, so tests and the test host can drive the manager
// without a real card image format.
//
// A card file:
//   fake-card
//   valid 0|1            (optional, default 1)
//   structure 0|1        (optional, default 1)
//   message TEXT         (optional)
//   save FILE|TITLE|REGION|GAME ID|RAW TITLE|SIZE|BLOCKS|FRAMES   (one per save)
// A single-save file is "fake-save" followed by one save line.
//
// A new service starts with both slots empty; the backup folders stay as
// they were set. Every draft change gives the slot a new revision; a request whose expected
// revision is not the slot's is refused. Saving needs both backup folders and
// copies the old disk file into each first; Save As never replaces a file.
// Each request prints one line:
//   [fake-cards] execute op=%d slot=%d target=%d entry=%llu rev=%llu path=%s
// At most one FakeCards lives at a time; its table's functions find it there.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "launcher/screens/card_service.h"

class FakeCards {
 public:
  struct Save {
    std::string file;
    std::string title;
    std::string region = "SCUS";
    std::string game_id = "GAME-0001";
    std::string raw_title;
    uint64_t size = 8192;
    uint32_t blocks = 1;
    uint32_t frames = 1;
    bool operator==(const Save&) const = default;
  };
  struct Card {
    bool valid = true;
    bool structure = true;
    std::string message;
    std::vector<Save> saves;
    bool operator==(const Card&) const = default;
  };
  // A request as it arrived.
  struct Sent {
    int32_t op;
    int32_t slot;
    int32_t target;
    uint32_t confirm;
    uint64_t entry;
    uint64_t revision;
    std::string path;
  };
  // How a slot's view is answered: as it is, null, or spoiled in one way.
  enum class ViewMode { kNormal, kNull, kTooManyEntries, kNullEntries, kNullTexts, kManyFrames };

  FakeCards();
  ~FakeCards();
  FakeCards(const FakeCards&) = delete;
  FakeCards& operator=(const FakeCards&) = delete;

  const CardServiceApi* table() const { return &table_; }

  // Card files of the format above.
  static bool write_card(const std::string& path, const Card& card);
  static bool write_save(const std::string& path, const Save& save);
  static bool read_card(const std::string& path, Card* card);

  // ---- Knobs
  bool refuse_create = false;
  std::map<int32_t, std::string> refuse;  // op -> the text it fails with
  std::array<ViewMode, 2> view_mode{ViewMode::kNormal, ViewMode::kNormal};
  std::array<bool, 2> read_only{false, false};  // the disk file counts as not writable

  // ---- What happened
  std::vector<Sent> sent;
  int32_t creates = 0;
  int32_t destroys = 0;
  int32_t live = 0;  // created and not yet destroyed
  std::array<std::string, 2> backups;

  // ---- The drafts
  struct Slot {
    bool loaded = false;
    std::string path;
    Card disk;
    Card draft;
    uint64_t revision = 0;
  };
  std::array<Slot, 2> slots;

  // The live fake, or null.
  static FakeCards* current();

 private:
  static void* create();
  static void destroy(void* service);
  static const CardServiceView* view(void* service, int32_t slot);
  static int32_t execute(void* service, const CardServiceRequest* request, char* error, size_t size);
  static const char* backup_folder(void* service, int32_t index);

  std::string run(const CardServiceRequest& r);  // "" on success, else the refusal
  const CardServiceView* make_view(int32_t slot);
  void touch(int32_t slot) { slots[static_cast<size_t>(slot)].revision = ++revisions_; }
  static int32_t free_blocks(const Card& card);

  CardServiceApi table_{};
  uint64_t revisions_ = 0;
  // What the last view points into.
  CardServiceView view_{};
  std::vector<CardServiceEntry> entries_;
  std::array<std::string, 3> view_texts_;
};

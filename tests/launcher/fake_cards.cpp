// The tests' memory-card service (fake_cards.h).

#include "tests/launcher/fake_cards.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Capacity of one card in blocks. Saves totalling 13 leave 2 free, so a 3-block save is refused on
// copy or import.
constexpr int32_t kBlocks = 15;
// The one live instance. create() takes no argument, so this pointer is how it finds the object
// the test set up; the other table functions compare their handle with it.
FakeCards* g_fake_cards = nullptr;

// Writes the eight fields in the order parse_save reads them back; the two must change together.
std::string save_line(const FakeCards::Save& s) {
  std::ostringstream out;
  out << "save " << s.file << '|' << s.title << '|' << s.region << '|' << s.game_id << '|' << s.raw_title << '|'
      << s.size << '|' << s.blocks << '|' << s.frames << '\n';
  return out.str();
}

// Fills the save field by field, so after a false return it may be half written; callers pass a
// local and drop it.
bool parse_save(const std::string& line, FakeCards::Save* s) {
  if (line.rfind("save ", 0) != 0) return false;
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line.substr(5));
  while (std::getline(in, part, '|')) parts.push_back(part);
  // Empty fields in the middle still count, but getline yields no part after a trailing '|', so a
  // line without its frame count has seven parts and is refused.
  if (parts.size() != 8) return false;
  s->file = parts[0];
  s->title = parts[1];
  s->region = parts[2];
  s->game_id = parts[3];
  s->raw_title = parts[4];
  char* end = nullptr;
  s->size = std::strtoull(parts[5].c_str(), &end, 10);
  s->blocks = static_cast<uint32_t>(std::strtoul(parts[6].c_str(), &end, 10));
  s->frames = static_cast<uint32_t>(std::strtoul(parts[7].c_str(), &end, 10));
  // Text that is no number converts to 0, so an unreadable block count fails here too. The upper
  // limit matches the three icon frames make_view fills.
  return !s->file.empty() && s->blocks >= 1 && s->frames <= 3;
}

bool write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << text;
  // Flushing before the stream is tested brings a failed write into the result rather than leaving
  // it to the destructor.
  return static_cast<bool>(out.flush());
}

// Appends to the list and succeeds on an empty file, so callers check the number of lines
// themselves. Binary mode keeps a carriage return at the end of a line, and a header with one does
// not match.
bool read_lines(const std::string& path, std::vector<std::string>* lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) lines->push_back(line);
  return true;
}

// A pixel of a save's icon: each frame its own colour, the corners clear.
uint32_t icon_pixel(uint32_t frame, uint32_t index) {
  const uint32_t x = index % 16, y = index / 16;
  if ((x == 0 || x == 15) && (y == 0 || y == 15)) return 0;
  // With frames 0 to 2 red is at most 180, green and blue at most 120, so no channel spills into
  // the next. Frame 1, index 17 is x 1, y 1: red 120, green 8, blue 8, packed as 0xFF080878.
  const uint32_t r = 60 + 60 * frame, g = 8 * y, b = 8 * x;
  return r | (g << 8) | (b << 16) | (0xFFu << 24);
}

}  // namespace

FakeCards::FakeCards() {
  // Two instances would share the one global pointer and the table could not tell them apart, so a
  // second one ends the program at once.
  if (g_fake_cards) {
    std::fprintf(stderr, "fake_cards: a second live fake\n");
    std::abort();
  }
  g_fake_cards = this;
  table_.version = 1;
  table_.create = &FakeCards::create;
  table_.destroy = &FakeCards::destroy;
  table_.view = &FakeCards::view;
  table_.execute = &FakeCards::execute;
  table_.backup_folder = &FakeCards::backup_folder;
}

// Clearing the pointer lets the next test construct its own instance.
FakeCards::~FakeCards() { g_fake_cards = nullptr; }

FakeCards* FakeCards::current() { return g_fake_cards; }

bool FakeCards::write_card(const std::string& path, const Card& card) {
  std::string text = "fake-card\n";
  text += std::string("valid ") + (card.valid ? "1" : "0") + "\n";
  text += std::string("structure ") + (card.structure ? "1" : "0") + "\n";
  if (!card.message.empty()) text += "message " + card.message + "\n";
  for (const Save& s : card.saves) text += save_line(s);
  return write_text(path, text);
}

bool FakeCards::write_save(const std::string& path, const Save& save) {
  return write_text(path, "fake-save\n" + save_line(save));
}

// Parses into a local card and assigns the result only at the end, so a refused file leaves the
// caller's card as it was.
bool FakeCards::read_card(const std::string& path, Card* card) {
  std::vector<std::string> lines;
  if (!read_lines(path, &lines) || lines.empty() || lines[0] != "fake-card") return false;
  Card c;
  // The flag lines are optional: a file that holds only the header and saves reads as a valid card
  // with a sound structure.
  c.valid = c.structure = true;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.empty()) continue;
    if (l.rfind("valid ", 0) == 0) {
      c.valid = l.substr(6) == "1";
    } else if (l.rfind("structure ", 0) == 0) {
      c.structure = l.substr(10) == "1";
    } else if (l.rfind("message ", 0) == 0) {
      c.message = l.substr(8);
    } else {
      // Whatever is not a known key must be a save, so one unknown line refuses the whole file.
      Save s;
      if (!parse_save(l, &s)) return false;
      c.saves.push_back(s);
    }
  }
  // Exactly 15 blocks pass with 0 free; 16 give -1 and the file is refused.
  if (free_blocks(c) < 0) return false;
  *card = c;
  return true;
}

int32_t FakeCards::free_blocks(const Card& card) {
  int32_t used = 0;
  for (const Save& s : card.saves) used += static_cast<int32_t>(s.blocks);
  return kBlocks - used;
}

// ---- The table's functions

void* FakeCards::create() {
  FakeCards* f = g_fake_cards;
  if (!f || f->refuse_create) return nullptr;
  f->slots = {};  // a new service starts without drafts; the backup folders stay configured
  ++f->creates;
  ++f->live;
  return f;
}

void FakeCards::destroy(void* service) {
  FakeCards* f = static_cast<FakeCards*>(service);
  if (f != g_fake_cards) {
    std::fprintf(stderr, "fake_cards: destroy of an unknown service\n");
    std::abort();
  }
  ++f->destroys;
  --f->live;
}

const char* FakeCards::backup_folder(void* service, int32_t index) {
  FakeCards* f = static_cast<FakeCards*>(service);
  if (f != g_fake_cards || index < 0 || index > 1 || f->backups[static_cast<size_t>(index)].empty()) return nullptr;
  return f->backups[static_cast<size_t>(index)].c_str();
}

const CardServiceView* FakeCards::view(void* service, int32_t slot) {
  FakeCards* f = static_cast<FakeCards*>(service);
  if (f != g_fake_cards || slot < 0 || slot > 1) return nullptr;
  return f->make_view(slot);
}

int32_t FakeCards::execute(void* service, const CardServiceRequest* request, char* error, size_t size) {
  FakeCards* f = static_cast<FakeCards*>(service);
  const char* path = request && request->path ? request->path : "(null)";
  if (request)
    std::fprintf(stderr, "[fake-cards] execute op=%d slot=%d target=%d entry=%llu rev=%llu path=%s\n", request->op,
                 request->slot, request->target, static_cast<unsigned long long>(request->entry),
                 static_cast<unsigned long long>(request->expected_revision), path);
  std::string refusal;
  if (f != g_fake_cards || !request) {
    refusal = "Unknown card service";
  } else {
    // Recorded before the outcome is decided, so the list also holds requests that are refused
    // below. A null path is stored as an empty string.
    f->sent.push_back(Sent{request->op, request->slot, request->target, request->confirm, request->entry,
                           request->expected_revision, request->path ? request->path : ""});
    // A refusal the test set for this operation replaces the run, so neither slots nor files
    // change.
    const auto it = f->refuse.find(request->op);
    refusal = it != f->refuse.end() ? it->second : f->run(*request);
  }
  if (refusal.empty()) return 1;
  if (error && size) {
    // Cuts the text to the caller's buffer and terminates it: with size 8, "No such card slot"
    // arrives as "No such".
    std::strncpy(error, refusal.c_str(), size - 1);
    error[size - 1] = '\0';
  }
  return 0;
}

// ---- The operations

std::string FakeCards::run(const CardServiceRequest& r) {
  if (r.slot < 0 || r.slot > 1) return "No such card slot";
  Slot& s = slots[static_cast<size_t>(r.slot)];
  // Applies to every operation, setting the backup folders included. For a copy only the source
  // slot's revision is compared, not the target's.
  if (r.expected_revision != s.revision) return "The card draft changed since this was asked; try again.";
  const std::string path = r.path ? r.path : "";
  const auto needs_card = [&]() -> std::string {
    return s.loaded ? std::string() : std::string("No card is open in this slot.");
  };
  const auto needs_entry = [&]() -> std::string {
    if (!s.loaded) return "No card is open in this slot.";
    // An entry is a position in the draft: once entry 0 is deleted, the former entry 1 answers to
    // 0.
    if (r.entry >= s.draft.saves.size()) return "No such save on this card.";
    return "";
  };
  const auto needs_backups = [&]() -> std::string {
    if (backups[0].empty() || backups[1].empty()) return "Choose both backup folders before saving.";
    return "";
  };
  const auto back_up = [&](const std::string& file) -> std::string {
    // A card file that no longer exists has nothing to preserve, which counts as success.
    if (!fs::exists(file)) return "";
    for (size_t b = 0; b < 2; ++b) {
      // With the counter at 7, "a.mcd" becomes "a.mcd.7.bak" in both folders. Another save at the
      // same count overwrites that copy.
      const fs::path copy = fs::path(backups[b]) / (fs::path(file).filename().string() + "." +
                                                   std::to_string(revisions_) + ".bak");
      std::error_code ec;
      fs::copy_file(file, copy, fs::copy_options::overwrite_existing, ec);
      if (ec) return "Backup failed: " + ec.message();
    }
    return "";
  };
  std::string why;
  switch (r.op) {
    case FERROX_CARD_OPEN: {
      if (path.empty()) return "No card file was chosen.";
      Card card;
      if (!read_card(path, &card)) return "Cannot open card file " + path;
      s.loaded = true;
      s.path = path;
      // Draft and disk start equal, so the card is not dirty. Opening over a changed draft
      // replaces it without asking for confirmation.
      s.disk = s.draft = card;
      touch(r.slot);
      return "";
    }
    case FERROX_CARD_DISCARD:
      if (!(why = needs_card()).empty()) return why;
      if (!r.confirm) return "Discarding needs confirmation.";
      // Goes back to the contents remembered from the last open or save; the file is not read
      // again.
      s.draft = s.disk;
      touch(r.slot);
      return "";
    case FERROX_CARD_COPY: {
      if (!(why = needs_entry()).empty()) return why;
      if (r.target < 0 || r.target > 1) return "No such target slot";
      // The target may be the slot itself, which duplicates the save within one card.
      Slot& t = slots[static_cast<size_t>(r.target)];
      if (!t.loaded) return "The other card is not open.";
      const Save save = s.draft.saves[static_cast<size_t>(r.entry)];
      if (free_blocks(t.draft) < static_cast<int32_t>(save.blocks)) return "Not enough free blocks on the other card.";
      t.draft.saves.push_back(save);
      touch(r.target);
      return "";
    }
    case FERROX_CARD_DELETE:
      if (!(why = needs_entry()).empty()) return why;
      if (!r.confirm) return "Deleting needs confirmation.";
      s.draft.saves.erase(s.draft.saves.begin() + static_cast<std::ptrdiff_t>(r.entry));
      touch(r.slot);
      return "";
    case FERROX_CARD_IMPORT: {
      if (!(why = needs_card()).empty()) return why;
      std::vector<std::string> lines;
      Save save;
      // Only the first two lines matter; anything after the save line is ignored.
      if (!read_lines(path, &lines) || lines.size() < 2 || lines[0] != "fake-save" || !parse_save(lines[1], &save))
        return "Not a single-save file: " + path;
      if (free_blocks(s.draft) < static_cast<int32_t>(save.blocks)) return "Not enough free blocks on this card.";
      s.draft.saves.push_back(save);
      touch(r.slot);
      return "";
    }
    case FERROX_CARD_EXPORT:
      if (!(why = needs_entry()).empty()) return why;
      if (path.empty()) return "No export file was chosen.";
      // Exports from the draft, so unsaved changes are included. An existing file at the path is
      // overwritten, and the slot stays unchanged.
      if (!write_save(path, s.draft.saves[static_cast<size_t>(r.entry)])) return "Cannot write " + path;
      return "";
    case FERROX_CARD_SAVE:
      if (!(why = needs_card()).empty()) return why;
      if (!r.confirm) return "Saving needs confirmation.";
      if (read_only[static_cast<size_t>(r.slot)]) return "The card file is read-only.";
      if (!(why = needs_backups()).empty()) return why;
      // Must come before write_card, which truncates the file: the backups hold the previous
      // contents, and a failed backup leaves the card file untouched.
      if (!(why = back_up(s.path)).empty()) return why;
      if (!write_card(s.path, s.draft)) return "Cannot write " + s.path;
      // The draft now matches the file, which clears the dirty state in the next view.
      s.disk = s.draft;
      return "";
    case FERROX_CARD_SAVE_AS:
      if (!(why = needs_card()).empty()) return why;
      if (!r.confirm) return "Saving needs confirmation.";
      if (path.empty()) return "No target file was chosen.";
      // This operation never replaces a file. The read-only switch is not consulted, so a
      // read-only card can still be saved elsewhere.
      if (fs::exists(path)) return "The target file already exists: " + path;
      if (!(why = needs_backups()).empty()) return why;
      // Backs up the file the slot was opened from; the target does not exist yet.
      if (!(why = back_up(s.path)).empty()) return why;
      if (!write_card(path, s.draft)) return "Cannot write " + path;
      // The slot follows the new file, so a later plain save writes there.
      s.path = path;
      s.disk = s.draft;
      return "";
    case FERROX_CARD_BACKUP_PRIMARY:
    case FERROX_CARD_BACKUP_SECONDARY:
      if (r.slot != 0) return "Backup folders are set through slot 0.";
      if (path.empty() || !fs::is_directory(path)) return "Not a folder: " + path;
      backups[r.op == FERROX_CARD_BACKUP_PRIMARY ? 0 : 1] = path;
      return "";
    default:
      return "Unknown card operation";
  }
}

const CardServiceView* FakeCards::make_view(int32_t slot) {
  const ViewMode mode = view_mode[static_cast<size_t>(slot)];
  if (mode == ViewMode::kNull) return nullptr;
  const Slot& s = slots[static_cast<size_t>(slot)];
  // One view object serves both slots, so each call overwrites what the previous one returned; a
  // caller comparing two slots must copy first.
  view_ = CardServiceView{};
  view_texts_ = {s.path, "", s.draft.message};
  view_.path = view_texts_[0].c_str();
  view_.unavailable = view_texts_[1].c_str();
  view_.message = view_texts_[2].c_str();
  view_.loaded = s.loaded;
  // Without a loaded card the flags and the free count are all zero, whatever the draft holds.
  view_.valid = s.loaded && s.draft.valid;
  view_.structure_ok = s.loaded && s.draft.structure;
  view_.writable = s.loaded && !read_only[static_cast<size_t>(slot)];
  view_.dirty = s.loaded && !(s.draft == s.disk);
  view_.free_blocks = s.loaded ? free_blocks(s.draft) : 0;
  uint32_t block = 0;
  // Blocks are handed out in save order from bit 0: saves of 2 and 1 blocks give the mask 7. The
  // limit of 16 keeps the shift within the 16-bit mask.
  for (const Save& save : s.draft.saves)
    for (uint32_t b = 0; b < save.blocks && block < 16; ++b, ++block) view_.used_blocks |= uint16_t(1u << block);
  view_.revision = s.revision;
  entries_.assign(s.draft.saves.size(), CardServiceEntry{});
  for (size_t i = 0; i < s.draft.saves.size(); ++i) {
    const Save& save = s.draft.saves[i];
    CardServiceEntry& e = entries_[i];
    // These texts point into the slot's draft, not into copies, so an operation that changes the
    // draft can leave them dangling.
    e.file = save.file.c_str();
    e.title = save.title.c_str();
    e.region = save.region.c_str();
    e.game_id = save.game_id.c_str();
    e.raw_title = save.raw_title.c_str();
    e.size = save.size;
    e.blocks = save.blocks;
    e.frames = save.frames;
    for (uint32_t f = 0; f < 3; ++f)
      for (uint32_t p = 0; p < 256; ++p) e.icon[f][p] = f < save.frames ? icon_pixel(f, p) : 0;
  }
  view_.entry_count = entries_.size();
  view_.entries = entries_.empty() ? nullptr : entries_.data();
  // The remaining modes spoil a correctly built view in one respect each, to show how the reader
  // copes with a service that breaks its contract.
  switch (mode) {
    case ViewMode::kTooManyEntries:
      // Sixteen entries are one more than a 15-block card can hold, as each save takes at least
      // one block. An empty card is filled with a blank one-block entry.
      entries_.resize(16, entries_.empty() ? CardServiceEntry{"", "", "", "", "", 0, 1, 0, {}} : entries_[0]);
      view_.entry_count = entries_.size();
      // Resizing may move the array, so the pointer set earlier has to be taken again.
      view_.entries = entries_.data();
      break;
    case ViewMode::kNullEntries:
      // The count stays above zero even for an empty card, so the null pointer always contradicts
      // it.
      view_.entry_count = entries_.empty() ? 1 : entries_.size();
      view_.entries = nullptr;
      break;
    case ViewMode::kNullTexts:
      view_.path = view_.unavailable = view_.message = nullptr;
      for (CardServiceEntry& e : entries_) e.file = e.title = e.region = e.game_id = e.raw_title = nullptr;
      break;
    case ViewMode::kManyFrames:
      // Seven frames are claimed while the icon array has three filled, more than parse_save would
      // accept from a file.
      for (CardServiceEntry& e : entries_) e.frames = 7;
      break;
    default:
      break;
  }
  return &view_;
}

// The game-1 level catalogue (summary, order, request check) and the
// migration of the accepted identities' progress files.
//
// Sections: modes; the summary; the catalogue; migration.
#include "games/features/kd1_level_catalog.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "games/features/progress_internal.h"

namespace {

// --- modes ---

constexpr const char* kNames[KD1_CATALOG_MODES] = {"Practice", "Normal", "Hard", "Back", "Alien"};
// In the order of kNames; stages count from 1. Any number above 32 here would overflow the
// one-bit-per-stage masks in Summary.
constexpr uint32_t kStages[KD1_CATALOG_MODES] = {8, 20, 20, 20, 17};

constexpr uint32_t FOLDER_MAX = 29800;
constexpr uint32_t ACCEPTED_MAX = 8;
constexpr uint32_t VALUE_MAX = 0xFFFFFF;

// The loop stops at the first character that is not a digit, the terminator included, so a short
// string is not read past its end.
bool identity_valid(const char* id) {
  for (int i = 0; i < 64; ++i)
    if (!((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f'))) return false;
  return id[64] == '\0';
}

// --- the summary ---

struct Summary {
  // The highest stage with a counted row in modes 0 to 3, 0 for none. Mode 4 has no entry because
  // its stages are offered one by one.
  uint32_t highest[4];
  uint32_t unlock_mask;
  // Bit stage - 1 is set for each saved stage, so stage 20 is bit 19.
  uint32_t saved[KD1_CATALOG_MODES];
};

// The gate of the public catalogue functions. Pointers are tested before they are read, and the
// image size matters because table_row copies from the password table with no bounds check of its
// own.
bool usable(const ProgressSession* s) {
  return s && s->store && s->image && s->store->game == 1 && s->store->count <= PROGRESS_MAX_ROWS &&
         identity_valid(s->store->identity) && s->image_size >= KD1_CATALOG_IMAGE_MIN;
}

// The mode test must come before kStages[e->mode], and stage >= 1 keeps collect's shift by stage -
// 1 valid.
bool row_counts(const ProgressSession* s, const ProgressEntry* e) {
  return e->value <= VALUE_MAX && e->mode < KD1_CATALOG_MODES && e->stage >= 1 && e->stage <= kStages[e->mode] &&
         vask_progress_expected(1, s->image, s->image_size, e);
}

// Rows may come in any order or repeat, since the highest stage is a maximum and the saved bits
// are ORed.
Summary collect(const ProgressSession* s) {
  Summary sum{};
  for (uint32_t i = 0; i < s->store->count; ++i) {
    const ProgressEntry* e = &s->store->entries[i];
    if (!row_counts(s, e)) continue;
    if (e->mode < 4 && e->stage > sum.highest[e->mode]) sum.highest[e->mode] = e->stage;
    sum.saved[e->mode] |= 1u << (e->stage - 1);
  }
  const uint32_t flags = s->unlock_flags & 0xF;
  // The highest flag set decides and brings the lower modes with it: flags 4 and flags 5 both give
  // 7, which is modes 0 to 2.
  sum.unlock_mask = flags & 8 ? 15 : flags & 4 ? 7 : flags & 2 ? 3 : flags & 1 ? 1 : 0;
  return sum;
}

// --- the catalogue ---

// The table's row of mode and stage, when it passes the validity rule.
bool table_row(const ProgressSession* s, uint32_t mode, uint32_t stage, ProgressEntry* row) {
  const int index = vask_progress_kd1_index(mode, stage);
  if (index < 0) return false;
  ProgressEntry e{};
  e.mode = uint16_t(mode);
  e.stage = uint16_t(stage);
  e.length = 4;
  // Each table row is four bytes, so index 3 starts 12 bytes into the table.
  memcpy(e.code, s->image + KD1_PASSWORD_TABLE + 4u * uint32_t(index), 4);
  if (!vask_progress_expected(1, s->image, s->image_size, &e)) return false;
  *row = e;
  return true;
}

bool offered(const Summary& sum, uint32_t mode, uint32_t stage) {
  if (mode >= KD1_CATALOG_MODES || stage < 1 || stage > kStages[mode]) return false;
  // Saved stages 3 and 5 offer just those two, not stage 4.
  if (mode == 4) return (sum.saved[4] >> (stage - 1)) & 1;
  // Stage 1 depends on the unlock mask, not on saved rows, except that any counted row in mode 3
  // also opens that mode's first stage.
  if (stage == 1) return ((sum.unlock_mask >> mode) & 1) || (mode == 3 && sum.highest[3] != 0);
  // A highest stage of 6 offers 2 to 6, even where the stages between have no saved row.
  return sum.highest[mode] >= stage;
}

// Calls visit(mode, stage) for every offered level in catalogue order whose
// table row passes, until it answers false.
template <typename Visit>
void walk(const ProgressSession* s, const Summary& sum, Visit visit) {
  ProgressEntry row;
  for (uint32_t mode = 0; mode < KD1_CATALOG_MODES; ++mode)
    for (uint32_t stage = 1; stage <= kStages[mode]; ++stage)
      if (offered(sum, mode, stage) && table_row(s, mode, stage, &row) && !visit(mode, stage)) return;
}

}  // namespace

const char* kd1_level_catalog_mode_name(uint32_t mode) { return mode < KD1_CATALOG_MODES ? kNames[mode] : nullptr; }

// Takes the same walk as kd1_level_catalog_item, so indexes 0 to count - 1 are valid as long as
// the session does not change between the calls.
uint32_t kd1_level_catalog_count(const ProgressSession* s) {
  if (!usable(s)) return 0;
  uint32_t n = 0;
  walk(s, collect(s), [&](uint32_t, uint32_t) {
    ++n;
    return true;
  });
  return n;
}

int kd1_level_catalog_item(const ProgressSession* s, uint32_t n, Kd1LevelItem* item) {
  if (!usable(s) || !item) return 0;
  const Summary sum = collect(s);
  uint32_t i = 0;
  int found = 0;
  walk(s, sum, [&](uint32_t mode, uint32_t stage) {
    // i counts the levels visited; once level n is filled in, answering false ends the walk. For
    // an n past the end, item is left untouched.
    if (i++ != n) return true;
    *item = Kd1LevelItem{};
    item->mode = mode;
    item->stage = stage;
    item->mode_name = kNames[mode];
    snprintf(item->title, sizeof item->title, "%s %u", kNames[mode], stage);
    // Needed because a stage below the highest one can be offered without a row of its own.
    item->saved = (sum.saved[mode] >> (stage - 1)) & 1;
    found = 1;
    return false;
  });
  return found;
}

// Tests the offer again instead of relying on an earlier listing, so a locked or out-of-range
// level gives 0 and leaves row unchanged.
int kd1_level_catalog_request_code(const ProgressSession* s, uint32_t mode, uint32_t stage, ProgressEntry* row) {
  if (!usable(s) || !row) return 0;
  if (!offered(collect(s), mode, stage)) return 0;
  return table_row(s, mode, stage, row) ? 1 : 0;
}

// --- migration ---

namespace {

// Rows are compared position by position, so the same rows in another order count as different.
bool same_store(const ProgressStore& a, const ProgressStore& b) {
  if (a.game != b.game || a.count != b.count || strcmp(a.identity, b.identity) != 0) return false;
  for (uint32_t i = 0; i < a.count; ++i) {
    const ProgressEntry& x = a.entries[i];
    const ProgressEntry& y = b.entries[i];
    if (x.mode != y.mode || x.stage != y.stage || x.length != y.length || x.value != y.value ||
        memcmp(x.code, y.code, x.length) != 0)
      return false;
  }
  return true;
}

// 64 hexadecimal digits in lower case into out (65 bytes); false otherwise.
bool normalise(const char* id, char* out) {
  if (!id) return false;
  for (int i = 0; i < 64; ++i) {
    char c = id[i];
    if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    out[i] = c;
  }
  out[64] = '\0';
  // Refuses a string that goes on after 64 digits.
  return id[64] == '\0';
}

// The folder must not be empty, as its last character is read. Only the first 16 digits of the
// identity enter the name, which is why the migration checks for shared prefixes.
bool file_name(const char* folder, const char* id, char* out, size_t size) {
  const size_t n = strlen(folder);
  const char* sep = folder[n - 1] == '/' || folder[n - 1] == '\\' ? "" : "/";
  // snprintf returns the length it needed, so a result of size or more means the path was cut.
  const int w = snprintf(out, size, "%s%svask1-progress-%.16s.bin", folder, sep, id);
  return w > 0 && size_t(w) < size;
}

bool row_valid(const uint8_t* image, uint64_t size, const ProgressEntry* e) {
  return e->value <= VALUE_MAX && vask_progress_expected(1, image, size, e);
}

// Adds e to m: 1 grown, 0 already there, -1 full.
int merge(ProgressStore* m, const ProgressEntry* e) {
  // Adding can succeed without a new row, so growth is read from the count: 3 before and 4 after
  // gives 1, 3 and 3 gives 0.
  const uint32_t before = m->count;
  if (!vask_progress_add(m, e)) return -1;
  return m->count > before ? 1 : 0;
}

// The separator, the 35-character file name and the terminator take 37 of the 64 extra bytes.
enum : size_t { PATH_BYTES = FOLDER_MAX + 64 };

}  // namespace

// The result is built in m, and the caller's store is replaced only in the last step, so every
// failure leaves it as it was. The counts gathered before a failure stay in stats.
int kd1_progress_migration_run(ProgressStore* store, const char* folder, const char* identity,
                               const char* const* accepted, uint32_t accepted_count, const uint8_t* image,
                               uint64_t image_size, ProgressMigrationStats* stats) {
  ProgressMigrationStats local{};
  ProgressMigrationStats* st = stats ? stats : &local;
  *st = ProgressMigrationStats{};
  auto fail = [&](uint32_t status) {
    st->status = status;
    return 0;
  };

  // 1. Arguments.
  auto fresh = std::make_unique<ProgressStore>();
  // The order matters: the folder is tested for null before strlen, and the identity before it is
  // handed on.
  if (!store || !folder || !folder[0] || strlen(folder) > FOLDER_MAX || !image || image_size < KD1_CATALOG_IMAGE_MIN ||
      accepted_count > ACCEPTED_MAX || (accepted_count && !accepted) || !identity ||
      !vask_progress_init(fresh.get(), 1, identity))
    return fail(KD1_MIGRATION_ARGUMENTS);
  const char* current_id = fresh->identity;
  if (store->game != 1 || store->count > PROGRESS_MAX_ROWS || strcmp(store->identity, current_id) != 0)
    return fail(KD1_MIGRATION_ARGUMENTS);

  // 2. The accepted identities, none sharing a file name with another.
  char ids[ACCEPTED_MAX][65];
  for (uint32_t i = 0; i < accepted_count; ++i) {
    if (!normalise(accepted[i], ids[i])) return fail(KD1_MIGRATION_ARGUMENTS);
    // Two identities equal in 16 digits but not in all 64 would name the same file. Exact repeats
    // are allowed here and skipped in step 6.
    if (strncmp(ids[i], current_id, 16) == 0 && strcmp(ids[i], current_id) != 0) return fail(KD1_MIGRATION_ARGUMENTS);
    for (uint32_t j = 0; j < i; ++j)
      if (strncmp(ids[i], ids[j], 16) == 0 && strcmp(ids[i], ids[j]) != 0) return fail(KD1_MIGRATION_ARGUMENTS);
  }

  // 3. The current file into C.
  auto path = std::make_unique<char[]>(PATH_BYTES);
  if (!file_name(folder, current_id, path.get(), PATH_BYTES)) return fail(KD1_MIGRATION_ARGUMENTS);
  auto c = std::make_unique<ProgressStore>(*fresh);
  const bool existed = vask_progress_file_exists(path.get()) != 0;
  // A current file that exists but cannot be loaded ends the run, so step 7 does not write over
  // it.
  if (existed && !vask_progress_load(c.get(), path.get())) return fail(KD1_MIGRATION_CURRENT);

  // 4. Every row of C valid for the image.
  auto m = std::make_unique<ProgressStore>(*c);
  // m takes the merges while c stays as loaded, for the comparison in step 7.
  for (uint32_t i = 0; i < c->count; ++i)
    if (!row_valid(image, image_size, &c->entries[i])) return fail(KD1_MIGRATION_CURRENT);

  // 5. The caller's rows.
  for (uint32_t i = 0; i < store->count; ++i) {
    if (!row_valid(image, image_size, &store->entries[i])) return fail(KD1_MIGRATION_ARGUMENTS);
    if (merge(m.get(), &store->entries[i]) < 0) return fail(KD1_MIGRATION_FULL);
  }

  // 6. The other identities' files, read only.
  auto legacy = std::make_unique<ProgressStore>();
  auto other = std::make_unique<char[]>(PATH_BYTES);
  for (uint32_t i = 0; i < accepted_count; ++i) {
    // Keeps the current file from being read as a legacy one, and a repeated identity from being
    // counted twice.
    bool seen = strcmp(ids[i], current_id) == 0;
    for (uint32_t j = 0; j < i && !seen; ++j) seen = strcmp(ids[i], ids[j]) == 0;
    if (seen) continue;
    if (!file_name(folder, ids[i], other.get(), PATH_BYTES)) return fail(KD1_MIGRATION_ARGUMENTS);
    if (!vask_progress_file_exists(other.get())) continue;
    ++st->legacy_files;
    // An unreadable legacy file is only counted and passed over, unlike the current file in step
    // 3.
    if (!vask_progress_init(legacy.get(), 1, ids[i]) || !vask_progress_load(legacy.get(), other.get())) {
      ++st->corrupt_legacy;
      continue;
    }
    for (uint32_t r = 0; r < legacy->count; ++r) {
      const ProgressEntry* e = &legacy->entries[r];
      if (!row_valid(image, image_size, e)) {
        ++st->invalid;
        continue;
      }
      const int grown = merge(m.get(), e);
      // A full store ends the whole run, where an invalid legacy row is merely skipped.
      if (grown < 0) return fail(KD1_MIGRATION_FULL);
      st->imported += uint32_t(grown);
    }
  }

  // 7. A write only when the merge changed what the file held.
  if (!(same_store(*m, *c) && (existed || m->count == 0))) {
    // Also reached when there was no file but rows were merged; with no file and no rows, none is
    // created.
    if (!vask_progress_save(m.get(), path.get())) return fail(KD1_MIGRATION_WRITE);
    st->written = 1;
  }

  // 8.
  *store = *m;
  st->status = KD1_MIGRATION_OK;
  return 1;
}

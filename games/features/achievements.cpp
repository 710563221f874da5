// Achievement list and profile: start over a catalogue, unlock reports and
// milestones, the unlock queue, the profile reader, keeping a refused profile
// aside with what of it could be salvaged, and the writer. Profile format:
// achievement_profile.md.
//
// Sections: module state; start; unlocks and milestones; the profile reader;
// the salvage; a refused profile kept aside; the writer; queries.
#include "games/features/achievements.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "games/features/achievements_internal.h"
#include "games/features/store_file.h"
#include "platform/files.h"

namespace {

// --- module state ---

struct AchievementState {
  int game;  // 1 or 2; 0 before the first start
  const AchievementDef* catalog;
  const uint32_t* required;
  uint32_t count;
  AchievementItem items[ACHIEVEMENT_LIST_MAX];
  int dirty;
  char profile_path[ACHIEVEMENT_PATH_MAX + 1];  // empty: no profile
  AchievementUnlock last_unlock;
  AchievementUnlock unlock_queue[ACHIEVEMENT_QUEUE_SIZE];
  uint32_t queue_head;
  uint32_t queue_count;
  // The file under profile_path was refused or could not be read: it is kept
  // aside before anything replaces it.
  int refused;
  // What the player is told about the profile read at the start ("": all
  // well).
  char notice[ACHIEVEMENT_NOTICE_BYTES];
};

AchievementState s;
uint64_t s_serial;  // unlock events since the start of the process

// A valid profile has a header and at most one line per entry, each line of at
// most this many bytes with its line end: anything longer is refused unread.
constexpr size_t kLineMax = 255;
constexpr size_t kProfileMax = (ACHIEVEMENT_LIST_MAX + 1) * kLineMax;
char s_text[kProfileMax + 1];

// The longest header or line the writer makes, with its line end.
constexpr size_t kWrittenLineMax = 40;

// Opens path (any bytes) for reading.
FILE* open_read(const char* path) { return platform_file_read_stream(path, 1); }

// Missing, as opposed to present but unreadable.
bool missing(int error) { return error == ENOENT || error == ENOTDIR; }

AchievementItem* find(uint32_t id) {
  for (uint32_t i = 0; i < s.count; ++i)
    if (s.items[i].id == id) return &s.items[i];
  return nullptr;
}

int find_index(uint32_t id) {
  for (uint32_t i = 0; i < s.count; ++i)
    if (s.items[i].id == id) return int(i);
  return -1;
}

// --- unlocks and milestones ---

void record_unlock(uint32_t id, bool queue) {
  s.dirty = 1;
  if (!queue) return;
  s.last_unlock = AchievementUnlock{id, ++s_serial};
  // A full queue drops the event; the unlock itself stands.
  if (s.queue_count < ACHIEVEMENT_QUEUE_SIZE) {
    s.unlock_queue[(s.queue_head + s.queue_count) % ACHIEVEMENT_QUEUE_SIZE] = s.last_unlock;
    ++s.queue_count;
  }
}

// One pass in catalogue order: a tracked, locked milestone whose requirements
// are all unlocked takes the latest of their times.
void milestones(bool queue) {
  for (uint32_t i = 0; i < s.count; ++i) {
    AchievementItem& e = s.items[i];
    const AchievementDef& d = s.catalog[i];
    if (!e.tracked || e.unlock_time || d.requires_count == 0) continue;
    uint64_t latest = 0;
    bool complete = true;
    for (uint32_t k = 0; k < d.requires_count && complete; ++k) {
      const AchievementItem* r = find(s.required[d.requires_index + k]);
      if (!r || !r->unlock_time) complete = false;
      else if (r->unlock_time > latest) latest = r->unlock_time;
    }
    if (!complete) continue;
    e.unlock_time = latest;
    record_unlock(e.id, queue);
  }
}

// --- the profile reader ---

// One or more decimal digits as an unsigned 64-bit number; false on none or
// on overflow.
bool parse_number(const char*& p, const char* end, uint64_t* out) {
  const char* start = p;
  uint64_t v = 0;
  while (p < end && *p >= '0' && *p <= '9') {
    uint64_t digit = uint64_t(*p - '0');
    if (v > (UINT64_MAX - digit) / 10) return false;
    v = v * 10 + digit;
    ++p;
  }
  *out = v;
  return p > start;
}

// "digits blank digits" filling the whole of [p, end).
bool parse_pair(const char* p, const char* end, uint64_t* a, uint64_t* b) {
  if (!parse_number(p, end, a)) return false;
  if (p == end || *p != ' ') return false;
  ++p;
  if (!parse_number(p, end, b)) return false;
  return p == end;
}

// The next line of [*p, end): its text without the line end ("\n", "\r\n" or
// the end of the text) in [*line, *line_end). False when no line is left or
// the line with its end is longer than kLineMax.
bool next_line(const char** p, const char* end, const char** line, const char** line_end) {
  if (*p >= end) return false;
  const char* nl = static_cast<const char*>(memchr(*p, '\n', size_t(end - *p)));
  const char* stop = nl ? nl + 1 : end;
  if (size_t(stop - *p) > kLineMax) return false;
  *line = *p;
  *line_end = nl ? (nl > *p && nl[-1] == '\r' ? nl - 1 : nl) : end;
  *p = stop;
  return true;
}

// An unlock line of this catalogue: "id time" with a time above 0, the id a
// tracked entry's. The entry's index, or -1.
int unlock_line(const char* line, const char* line_end, uint64_t* time) {
  uint64_t id;
  if (!parse_pair(line, line_end, &id, time)) return -1;
  if (*time == 0 || id > UINT32_MAX) return -1;
  const int index = find_index(uint32_t(id));
  return index >= 0 && s.items[index].tracked ? index : -1;
}

// Drops each listed milestone that lacks a listed requirement. True when
// none had to go.
bool milestones_complete(uint64_t* times) {
  bool complete = true;
  for (uint32_t i = 0; i < s.count; ++i) {
    const AchievementDef& d = s.catalog[i];
    if (!times[i] || d.requires_count == 0) continue;
    for (uint32_t k = 0; k < d.requires_count && times[i]; ++k) {
      const int r = find_index(s.required[d.requires_index + k]);
      if (r < 0 || !times[r]) {
        times[i] = 0;
        complete = false;
      }
    }
  }
  return complete;
}

// The whole profile text; nothing is applied unless all of it passes.
bool load_profile(const char* text, size_t n) {
  if (n > kProfileMax) return false;
  const char* p = text;
  const char* end = text + n;
  const char* line;
  const char* line_end;

  static const char kWord[] = "VASK_ACHIEVEMENTS ";
  const size_t word_len = sizeof kWord - 1;
  if (!next_line(&p, end, &line, &line_end)) return false;
  if (size_t(line_end - line) < word_len || memcmp(line, kWord, word_len) != 0) return false;
  uint64_t version, game;
  if (!parse_pair(line + word_len, line_end, &version, &game)) return false;
  if (version != 1 || game != uint64_t(s.game)) return false;

  uint64_t times[ACHIEVEMENT_LIST_MAX] = {};
  while (p < end) {
    if (!next_line(&p, end, &line, &line_end)) return false;
    uint64_t time;
    const int index = unlock_line(line, line_end, &time);
    if (index < 0 || times[index] != 0) return false;
    times[index] = time;
  }

  // A listed milestone needs every requirement listed too.
  if (!milestones_complete(times)) return false;

  for (uint32_t i = 0; i < s.count; ++i) s.items[i].unlock_time = times[i];
  milestones(false);
  return true;
}

// --- the salvage ---

// Takes every line of a refused profile that is an unlock of this catalogue
// (the first of a repeated id; a milestone only with all its requirements),
// whatever the header and the other lines hold. A text cut at the reader's
// limit loses its last line, which may be cut too. The unlocked entries.
uint32_t salvage(const char* text, size_t n, bool cut) {
  uint64_t times[ACHIEVEMENT_LIST_MAX] = {};
  const char* p = text;
  const char* end = text + n;
  while (p < end) {
    const char* nl = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
    if (!nl && cut) break;
    const char* stop = nl ? nl + 1 : end;
    const char* line_end = nl ? (nl > p && nl[-1] == '\r' ? nl - 1 : nl) : end;
    uint64_t time;
    const int index = size_t(stop - p) <= kLineMax ? unlock_line(p, line_end, &time) : -1;
    if (index >= 0 && times[index] == 0) times[index] = time;
    p = stop;
  }
  milestones_complete(times);
  for (uint32_t i = 0; i < s.count; ++i) s.items[i].unlock_time = times[i];
  milestones(false);
  uint32_t unlocked = 0;
  for (uint32_t i = 0; i < s.count; ++i) unlocked += s.items[i].unlock_time != 0;
  return unlocked;
}

// --- a refused profile kept aside ---

// Copies the refused profile byte for byte to the first free of
// "<profile>.bad", "<profile>.bad.1", ... (created exclusively, so no earlier
// copy is ever replaced) and commits it. True when the copy is on disk or
// there is no file left to protect.
bool keep_refused_aside() {
  FILE* in = open_read(s.profile_path);
  if (!in) {
    if (missing(errno)) {
      s.refused = 0;
      return true;
    }
    return false;
  }
  char name[ACHIEVEMENT_PATH_MAX + 16];
  int fd = -1;
  for (unsigned n = 0; n < 100 && fd < 0; ++n) {
    if (n == 0) snprintf(name, sizeof name, "%s.bad", s.profile_path);
    else snprintf(name, sizeof name, "%s.bad.%u", s.profile_path, n);
    fd = platform_file_create_exclusive(name);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    fclose(in);
    return false;
  }
  bool ok = true;
  char chunk[8192];
  size_t got;
  while (ok && (got = fread(chunk, 1, sizeof chunk, in)) > 0) ok = platform_file_write_all(fd, chunk, got);
  ok = ok && !ferror(in) && platform_file_sync(fd);
  ok = platform_file_close(fd) && ok;
  fclose(in);
  // The copy's name must outlive a power loss before the profile is replaced.
  ok = ok && platform_folder_sync_of(name);
  if (!ok) {
    platform_file_remove(name);
    return false;
  }
  fprintf(stderr, "[achievements] unreadable profile kept as %s\n", name);
  s.refused = 0;
  return true;
}

}  // namespace

// --- start ---

int vask_achievements_init_catalog(const char* settings_path, int game, const AchievementDef* catalog,
                                   uint32_t count, const uint32_t* required) {
  s.game = game;
  s.catalog = catalog;
  s.required = required;
  s.count = count < ACHIEVEMENT_LIST_MAX ? count : ACHIEVEMENT_LIST_MAX;
  s.dirty = 0;
  s.profile_path[0] = '\0';
  s.queue_head = 0;
  s.queue_count = 0;
  s.last_unlock = AchievementUnlock{};
  s.refused = 0;
  s.notice[0] = '\0';
  for (uint32_t i = 0; i < s.count; ++i) {
    const AchievementDef& d = catalog[i];
    s.items[i] = AchievementItem{d.id, d.title, d.description, d.points, d.locked_badge, d.badge, d.tracked,
                                 d.unlock_time};
  }
  if (!settings_path || !settings_path[0]) return 0;

  // The folder ends at the later of the last "/" and "\"; without either the
  // profile's bare name stands for the working folder.
  const char* slash = strrchr(settings_path, '/');
  const char* backslash = strrchr(settings_path, '\\');
  const char* cut = slash > backslash ? slash : backslash;
  size_t folder_len = cut ? size_t(cut - settings_path) + 1 : 0;
  if (folder_len > ACHIEVEMENT_PATH_MAX) return 0;
  char name[48];
  int name_len = snprintf(name, sizeof name, "vaskorin-achievements-kd%d.txt", game);
  if (name_len < 0 || folder_len + size_t(name_len) > ACHIEVEMENT_PATH_MAX) return 0;
  memcpy(s.profile_path, settings_path, folder_len);
  memcpy(s.profile_path + folder_len, name, size_t(name_len) + 1);

  FILE* f = open_read(s.profile_path);
  if (!f && missing(errno)) return 1;  // a fresh profile
  size_t n = 0;
  bool read = false;
  if (f) {
    n = fread(s_text, 1, sizeof s_text, f);
    read = !ferror(f);
    read = fclose(f) == 0 && read;
  }
  if (read && load_profile(s_text, n)) return 1;
  for (uint32_t i = 0; i < s.count; ++i) s.items[i].unlock_time = 0;
  s.dirty = 0;
  s.refused = 1;
  if (!read) {
    // Nothing of it is known: it stays as it is, whatever unlocks next.
    snprintf(s.notice, sizeof s.notice, "Achievements file could not be read");
    return 0;
  }
  // A damaged profile: what of it is still an unlock is kept and written at
  // the next flush, after the file itself was kept aside.
  const uint32_t kept = salvage(s_text, n > kProfileMax ? kProfileMax : n, n > kProfileMax);
  s.dirty = 1;
  snprintf(s.notice, sizeof s.notice, "Achievements file was damaged; %u unlocks recovered", kept);
  return 0;
}

int vask_achievements_init(const char* settings_path, int game2) {
  if (game2) return vask_achievements_init_catalog(settings_path, 2, kd2_catalog, KD2_ACHIEVEMENT_COUNT, kd2_requires);
  // Game 1 has no milestones: its requires list is never read.
  return vask_achievements_init_catalog(settings_path, 1, kd1_catalog, KD1_ACHIEVEMENT_COUNT, nullptr);
}

// --- unlocks ---

void vask_achievements_emit(void* user, uint32_t id) {
  (void)user;
  int index = find_index(id);
  if (index < 0) return;
  AchievementItem& e = s.items[index];
  // Milestones unlock only through their requirements.
  if (!e.tracked || e.unlock_time || s.catalog[index].requires_count > 0) return;
  int64_t now = int64_t(time(nullptr));
  e.unlock_time = now > 0 ? uint64_t(now) : 1;
  record_unlock(id, true);
  milestones(true);
}

// --- the writer ---

int vask_achievements_flush(void) {
  if (!s.dirty) return 1;
  if (!s.profile_path[0]) return 0;
  // A refused profile is never replaced before a copy of it is on disk.
  if (s.refused && !keep_refused_aside()) return 0;
  char text[(ACHIEVEMENT_LIST_MAX + 1) * kWrittenLineMax];
  size_t n = size_t(snprintf(text, sizeof text, "VASK_ACHIEVEMENTS 1 %d\n", s.game));
  for (uint32_t i = 0; i < s.count; ++i) {
    const AchievementItem& e = s.items[i];
    if (!e.unlock_time) continue;
    n += size_t(snprintf(text + n, sizeof text - n, "%u %llu\n", e.id,
                         static_cast<unsigned long long>(e.unlock_time)));
  }
  if (!vask_store_file(s.profile_path, text, n)) return 0;
  s.dirty = 0;
  return 1;
}

// --- queries ---

uint32_t vask_achievements_count(void) { return s.count; }

const AchievementItem* vask_achievements_item(uint32_t index) {
  return index < s.count ? &s.items[index] : nullptr;
}

AchievementUnlock vask_achievements_last_unlock(void) { return s.last_unlock; }

const char* vask_achievements_notice(void) { return s.notice; }

int vask_achievements_pop_unlock(AchievementUnlock* out) {
  if (!out || s.queue_count == 0) return 0;
  *out = s.unlock_queue[s.queue_head];
  s.queue_head = (s.queue_head + 1) % ACHIEVEMENT_QUEUE_SIZE;
  --s.queue_count;
  return 1;
}

// Runtime evidence files: four sets of 24-bit guest addresses with notes, kept
// as TOML files in the per-user folder and continued across launches of one
// build (runtime_evidence.md).
//
// Sections: file table and module state; writer thread seam; names, times and
// notes; sets and the hash index; text form; reading; writing one file;
// writes and their results; loading; interface.
#include "runtime/state/runtime_evidence.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/files.h"
#include "platform/process.h"
#include "runtime/host/engine_worker.h"
#include "runtime/host/host_services.h"
#include "runtime/state/runtime_evidence_internal.h"

namespace {

// ---- File table and module state -------------------------------------------

constexpr uint32_t kAddressMask = 0xFFFFFFu;
constexpr uint32_t kAllFiles = (1u << RUNTIME_EVIDENCE_KINDS) - 1;
constexpr int32_t kFirstEntries = 64;
constexpr int32_t kFirstIndex = 256;
constexpr uint64_t kRewriteTicks = 600;
constexpr int64_t kRewriteSeconds = 60;
constexpr size_t kLineMax = 1024;  // 1,023 characters and the terminator
constexpr size_t kPathMax = 640;   // a per-user path (512) and a file name
constexpr size_t kTimeMax = 32;

struct EvidenceEntry {
  uint32_t address;
  char* note;  // owned; null for none
};

struct EvidenceFile {
  const char* stem;
  const char* evidence_kind;
  const char* table;
  const char* key;
  const char* description;  // first comment line
  const char* guidance;     // second comment line
  EvidenceEntry* entries = nullptr;  // in the order first seen
  int32_t count = 0;
  int32_t capacity = 0;
  int32_t* index = nullptr;  // entry number + 1, 0 for an empty place; linear probing
  int32_t index_size = 0;
  int32_t dirty = 0;  // changes not yet on disk
  uint32_t session = 0;
  uint64_t earlier_frames = 0;  // frames of the earlier sessions of this build
  char first_updated[kTimeMax] = {};
  uint64_t changes = 0;  // grows with every added entry
};

constexpr char kCheckFirst[] =
    "Validate every address against disassembly before adding this file to game.discovery_files.";

EvidenceFile s_files[RUNTIME_EVIDENCE_KINDS] = {
    {"dispatch_misses", "dispatch_miss", "functions", "extra",
     "Dispatch misses: computed-dispatch targets that had no generated function.", kCheckFirst},
    {"floor_coverage", "tier3_floor", "functions", "extra",
     "Tier-3 floor coverage: in-ROM code the interpreter floor ran (missed entry plus its call/jump subtree).",
     kCheckFirst},
    {"interior_label_misses", "interior_label_miss", "interior_labels", "addresses",
     "Interior-label misses: dispatch targets INSIDE an existing function.",
     "Never function seeds (seeding splits the parent); each one is a codegen gap to fix with in-function "
     "dispatch."},
    {"floor_unsafe", "floor_unsafe", "floor_unsafe", "addresses",
     "Floor-declined misses: the interpreter capsule did not return to the native caller (unbalanced stack or "
     "mis-decode).",
     "Root-cause each one; the miss was left as a no-op for that session."},
};

// The identity texts every file carries, as a write job copies them.
struct Identity {
  char game[64];
  char game_name[128];
  char build_id[64];
  char build_info[256];
};

struct EvidenceWrite;

Identity s_id = {"game", "", "", ""};  // s_game, s_game_name, s_build_id, s_build_info
char s_paths[RUNTIME_EVIDENCE_KINDS][kPathMax];
int s_fresh;
int s_inited;
uint64_t s_session_frames;  // ticks of this session
uint64_t s_flushed_frames;  // session frames at the last write of all four files
int64_t s_last_flush;       // wall-clock seconds
uint32_t s_requested;       // files to write
void* s_writer;
int s_writer_attempted;
EvidenceWrite* s_write;  // the job in flight
int64_t s_clock_skew;

const char kBackgroundFailed[] = "[evidence] write failed; previous files retained, changes kept for retry\n";
const char kFinalFailed[] = "[evidence] final write failed; changes retained for retry\n";

// ---- Writer thread seam ----------------------------------------------------
// The writer runs on the host's worker thread; tests put their own table in.
// Without a worker (one processor, or none could be made) every write runs
// inline.

void* host_worker_create(void) { return genesis_worker_create(); }
int host_worker_start(void* w, void (*job)(void*), void* argument) {
  return genesis_worker_start(static_cast<GenesisWorker*>(w), job, argument);
}
int host_worker_busy(void* w) { return genesis_worker_busy(static_cast<GenesisWorker*>(w)); }
void host_worker_join(void* w) { genesis_worker_join(static_cast<GenesisWorker*>(w)); }
void host_worker_destroy(void* w) { genesis_worker_destroy(static_cast<GenesisWorker*>(w)); }

const EvidenceWorkerOps k_host_worker = {host_worker_create, host_worker_start, host_worker_busy, host_worker_join,
                                         host_worker_destroy};
const EvidenceWorkerOps* s_worker_ops = &k_host_worker;

void* worker_create(void) { return s_worker_ops && s_worker_ops->create ? s_worker_ops->create() : nullptr; }
void worker_start(void* w, void (*job)(void*), void* argument) { s_worker_ops->start(w, job, argument); }
int worker_busy(void* w) { return s_worker_ops->busy(w); }
void worker_join(void* w) { s_worker_ops->join(w); }
void worker_destroy(void* w) {
  if (w) s_worker_ops->destroy(w);
}

// ---- Names, times and notes ------------------------------------------------

// name (formatted) in the per-user folder; false when it does not fit.
bool user_path(char* out, size_t cap, const char* format, const char* a, const char* b = nullptr) {
  char name[256];
  int n = snprintf(name, sizeof name, format, a, b);
  if (n < 0 || size_t(n) >= sizeof name) return false;
  const char* full = exe_relative(name);
  if (!full[0] || strlen(full) >= cap) return false;
  strcpy(out, full);
  return true;
}

int64_t schedule_clock(void) { return int64_t(time(nullptr)) + s_clock_skew; }

void utc_now(char out[kTimeMax]) {
  time_t now = time(nullptr);
  struct tm* utc = gmtime(&now);
  if (!utc || strftime(out, kTimeMax, "%Y-%m-%dT%H:%M:%SZ", utc) == 0) strcpy(out, "unknown");
}

// The characters a note or name cannot carry in the file's line form.
void blank_out(char* text) {
  for (char* p = text; *p; ++p)
    if (*p == '\n' || *p == '\r' || *p == '#' || *p == ',' || *p == '[' || *p == ']') *p = ' ';
}

void copy_text(char* out, size_t cap, const char* text) {
  snprintf(out, cap, "%s", text ? text : "");
}

char* make_note(uint32_t session, uint64_t frame, const char* note) {
  const char* blank = note && note[0] ? " " : "";
  const char* text = note ? note : "";
  int n = snprintf(nullptr, 0, "session %u frame %llu%s%s", session, (unsigned long long)frame, blank, text);
  if (n < 0) return nullptr;
  char* out = static_cast<char*>(malloc(size_t(n) + 1));
  if (!out) return nullptr;
  snprintf(out, size_t(n) + 1, "session %u frame %llu%s%s", session, (unsigned long long)frame, blank, text);
  blank_out(out);
  return out;
}

// ---- Sets and the hash index -----------------------------------------------

uint32_t index_place(uint32_t address, int32_t size) {
  uint32_t h = (address ^ (address >> 13)) * 0x9E3779B1u;
  h ^= h >> 16;
  return h & uint32_t(size - 1);
}

int32_t find_entry(const EvidenceFile& f, uint32_t address) {
  if (f.index_size == 0) return -1;
  const uint32_t mask = uint32_t(f.index_size - 1);
  for (uint32_t at = index_place(address, f.index_size);; at = (at + 1) & mask) {
    int32_t e = f.index[at];
    if (e == 0) return -1;
    if (f.entries[e - 1].address == address) return e - 1;
  }
}

// Room for one more entry in the array and the index (rebuilt when it grows).
bool reserve_entry(EvidenceFile& f) {
  if (f.count == f.capacity) {
    if (f.capacity > (1 << 28)) return false;
    int32_t capacity = f.capacity ? f.capacity * 2 : kFirstEntries;
    void* grown = realloc(f.entries, sizeof(EvidenceEntry) * size_t(capacity));
    if (!grown) return false;
    f.entries = static_cast<EvidenceEntry*>(grown);
    f.capacity = capacity;
  }
  const int64_t need = 2 * int64_t(f.count + 1) + 2;
  if (f.index_size < need) {
    int32_t size = f.index_size ? f.index_size : kFirstIndex;
    while (size < need) size *= 2;
    int32_t* index = static_cast<int32_t*>(calloc(size_t(size), sizeof(int32_t)));
    if (!index) return false;
    for (int32_t e = 0; e < f.count; ++e) {
      uint32_t at = index_place(f.entries[e].address, size);
      while (index[at]) at = (at + 1) & uint32_t(size - 1);
      index[at] = e + 1;
    }
    free(f.index);
    f.index = index;
    f.index_size = size;
  }
  return true;
}

// Stores a new address with its note (ownership passes on success).
bool store_entry(EvidenceFile& f, uint32_t address, char* note) {
  if (!reserve_entry(f)) return false;
  f.entries[f.count] = {address, note};
  uint32_t at = index_place(address, f.index_size);
  while (f.index[at]) at = (at + 1) & uint32_t(f.index_size - 1);
  f.index[at] = f.count + 1;
  f.count += 1;
  return true;
}

void clear_entries(EvidenceFile& f) {
  for (int32_t e = 0; e < f.count; ++e) free(f.entries[e].note);
  f.count = 0;
  if (f.index) memset(f.index, 0, sizeof(int32_t) * size_t(f.index_size));
}

// ---- Text form -------------------------------------------------------------

// One file as the writer formats it: the live set, or a write job's copy.
struct FileView {
  const char* stem;
  const char* evidence_kind;
  const char* table;
  const char* key;
  const char* description;
  const char* guidance;
  const char* path;
  const EvidenceEntry* entries;
  int32_t count;
  uint32_t session;
  uint64_t earlier_frames;
  uint64_t changes;
  char first_updated[kTimeMax];
};

struct WriteHeader {
  Identity id;
  uint64_t session_frames;
  char last_updated[kTimeMax];
};

void format_file(FILE* out, const WriteHeader& h, const FileView& v) {
  fprintf(out, "# %s\n", v.description);
  fprintf(out, "# %s\n", v.guidance);
  fputs("# Accumulates across launches of this build only; a different build\n", out);
  fputs("# (executable or ROM) starts a fresh file and keeps the old one as\n", out);
  fprintf(out, "# %s.prev.toml. Each entry comment gives the session and frame it was\n", v.stem);
  fputs("# first seen in.\n", out);
  fputs("#\n", out);
  fprintf(out, "# game:           %s (%s)\n", h.id.game, h.id.game_name);
  fprintf(out, "# build_id:       %s\n", h.id.build_id);
  fprintf(out, "# build_info:     %s\n", h.id.build_info);
  fprintf(out, "# sessions:       %u\n", v.session);
  fprintf(out, "# frames:         %llu\n", (unsigned long long)(v.earlier_frames + h.session_frames));
  fprintf(out, "# session_frames: %llu (latest session)\n", (unsigned long long)h.session_frames);
  fprintf(out, "# entries:        %d\n", v.count);
  fprintf(out, "# first_updated:  %s\n", v.first_updated);
  fprintf(out, "# last_updated:   %s\n", h.last_updated);
  fputs("format_version = 1\n", out);
  fprintf(out, "evidence_kind = \"%s\"\n", v.evidence_kind);
  fprintf(out, "\n[%s]\n", v.table);
  fprintf(out, "%s = [\n", v.key);
  for (int32_t e = 0; e < v.count; ++e) {
    if (v.entries[e].note)
      fprintf(out, "  0x%06X, # %s\n", v.entries[e].address, v.entries[e].note);
    else
      fprintf(out, "  0x%06X,\n", v.entries[e].address);
  }
  fputs("]\n", out);
}

// ---- Reading ---------------------------------------------------------------

struct ReadResult {
  bool exists;
  char game[64];
  char build_id[64];
  uint32_t sessions;
  uint64_t frames;
  char first_updated[kTimeMax];
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_id_char(char c) {
  return c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

const char* skip_blanks(const char* p) {
  while (is_blank(*p)) ++p;
  return p;
}

// "key:" at p: the text after it, blanks skipped; null when p holds another key.
const char* comment_value(const char* p, const char* key) {
  size_t n = strlen(key);
  return strncmp(p, key, n) == 0 ? skip_blanks(p + n) : nullptr;
}

void read_comment(const char* p, ReadResult* r) {
  p = skip_blanks(p);
  const char* v;
  if ((v = comment_value(p, "game:"))) {
    // The id names a parked file: only the characters of a game id are kept,
    // so that no file's text can lead a move out of the folder.
    size_t n = 0;
    for (; *v && !is_blank(*v) && n < sizeof r->game - 1; ++v)
      if (is_id_char(*v)) r->game[n++] = *v;
    r->game[n] = 0;
  } else if ((v = comment_value(p, "build_id:"))) {
    copy_text(r->build_id, sizeof r->build_id, v);
  } else if ((v = comment_value(p, "sessions:"))) {
    unsigned long long n = strtoull(v, nullptr, 10);
    r->sessions = n > 0xFFFFFFFEull ? 0xFFFFFFFEu : uint32_t(n);
  } else if ((v = comment_value(p, "frames:"))) {
    r->frames = strtoull(v, nullptr, 10);
  } else if ((v = comment_value(p, "first_updated:"))) {
    copy_text(r->first_updated, sizeof r->first_updated, v);
  }
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An entry line "0x<hex>[, # note]" (trimmed) into the set; duplicates dropped.
void read_entry(const char* line, EvidenceFile& f) {
  const char* p = line + 2;
  uint32_t address = 0;
  int digits = 0;
  for (int d; (d = hex_digit(*p)) >= 0; ++p, ++digits) address = ((address << 4) | uint32_t(d)) & kAddressMask;
  if (digits == 0 || find_entry(f, address) >= 0) return;
  char* note = nullptr;
  if (const char* hash = strchr(p, '#')) {
    const char* text = skip_blanks(hash + 1);
    if (*text) {
      note = static_cast<char*>(malloc(strlen(text) + 1));
      if (!note) return;
      strcpy(note, text);
    }
  }
  if (!store_entry(f, address, note)) free(note);
}

// Reads the file at path into f's (emptied) set and r. Lines that match
// nothing are skipped; a line longer than 1,023 characters keeps its start.
void read_file(const char* path, EvidenceFile& f, ReadResult* r) {
  *r = ReadResult{};
  clear_entries(f);
  FILE* in = fopen(path, "r");
  if (!in) return;
  r->exists = true;
  char line[kLineMax];
  bool in_array = false;
  while (fgets(line, sizeof line, in)) {
    size_t n = strlen(line);
    if (n == sizeof line - 1 && line[n - 1] != '\n') {
      int c;
      while ((c = fgetc(in)) != EOF && c != '\n') {
      }
    }
    char* s = line;
    while (is_blank(*s)) ++s;
    char* end = s + strlen(s);
    while (end > s && isspace(static_cast<unsigned char>(end[-1]))) --end;
    *end = 0;
    if (*s == '#') {
      read_comment(s + 1, r);
    } else if (!in_array) {
      if (end > s && end[-1] == '[' && strchr(s, '=')) in_array = true;
    } else if (*s == ']') {
      in_array = false;
    } else if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
      read_entry(s, f);
    }
  }
  fclose(in);
}

// ---- Writing one file ------------------------------------------------------

// Formats the file into "<path>.tmp", flushes, checks, commits and closes it,
// then moves it over the file. On failure the old file stays and no temporary
// file is left (an obstacle standing at the temporary name is not ours to remove).
bool write_file(const WriteHeader& h, const FileView& v) {
  if (!v.path[0]) return false;
  char tmp[kPathMax + 8];
  int n = snprintf(tmp, sizeof tmp, "%s.tmp", v.path);
  if (n < 0 || size_t(n) >= sizeof tmp) return false;
  FILE* out = fopen(tmp, "w");
  if (!out) return false;
  format_file(out, h, v);
  bool ok = fflush(out) == 0 && !ferror(out) && platform_file_commit(out);
  ok = fclose(out) == 0 && ok;
  // Moved into place counts as written, even when the folder's entry could
  // not be committed: the old file is gone.
  ok = ok && (platform_file_replace(tmp, v.path) || platform_file_moved_unsynced());
  if (!ok) remove(tmp);
  return ok;
}

// ---- Writes and their results ----------------------------------------------

// A background write: private copies of the requested files, written on the
// worker's thread; the main thread reads `failed` only once it has collected it.
struct EvidenceWrite {
  uint32_t mask;
  uint32_t failed;
  WriteHeader header;
  FileView files[RUNTIME_EVIDENCE_KINDS];
  char paths[RUNTIME_EVIDENCE_KINDS][kPathMax];
  EvidenceEntry* entries;  // one block for every copied entry
  char* notes;             // one block for their notes
};

WriteHeader make_header(void) {
  WriteHeader h;
  h.id = s_id;
  h.session_frames = s_session_frames;
  utc_now(h.last_updated);
  return h;
}

FileView live_view(int file) {
  const EvidenceFile& f = s_files[file];
  FileView v = {f.stem, f.evidence_kind, f.table, f.key, f.description, f.guidance, s_paths[file],
                f.entries, f.count, f.session, f.earlier_frames, f.changes, {}};
  memcpy(v.first_updated, f.first_updated, sizeof v.first_updated);
  return v;
}

void free_write(EvidenceWrite* w) {
  if (!w) return;
  free(w->entries);
  free(w->notes);
  free(w);
}

// The deep copy of the requested files a background write works on; null when
// it cannot be allocated.
EvidenceWrite* copy_write(uint32_t mask) {
  size_t entries = 0, note_bytes = 0;
  for (int i = 0; i < RUNTIME_EVIDENCE_KINDS; ++i) {
    if (!(mask & (1u << i))) continue;
    const EvidenceFile& f = s_files[i];
    entries += size_t(f.count);
    for (int32_t e = 0; e < f.count; ++e)
      if (f.entries[e].note) note_bytes += strlen(f.entries[e].note) + 1;
  }
  EvidenceWrite* w = static_cast<EvidenceWrite*>(calloc(1, sizeof(EvidenceWrite)));
  if (!w) return nullptr;
  w->entries = static_cast<EvidenceEntry*>(malloc(sizeof(EvidenceEntry) * (entries ? entries : 1)));
  w->notes = static_cast<char*>(malloc(note_bytes ? note_bytes : 1));
  if (!w->entries || !w->notes) {
    free_write(w);
    return nullptr;
  }
  w->mask = mask;
  w->header = make_header();
  EvidenceEntry* entry = w->entries;
  char* note = w->notes;
  for (int i = 0; i < RUNTIME_EVIDENCE_KINDS; ++i) {
    if (!(mask & (1u << i))) continue;
    const EvidenceFile& f = s_files[i];
    FileView& v = w->files[i];
    v = live_view(i);
    memcpy(w->paths[i], s_paths[i], kPathMax);
    v.path = w->paths[i];
    v.entries = entry;
    for (int32_t e = 0; e < f.count; ++e, ++entry) {
      entry->address = f.entries[e].address;
      entry->note = nullptr;
      if (const char* text = f.entries[e].note) {
        size_t n = strlen(text) + 1;
        memcpy(note, text, n);
        entry->note = note;
        note += n;
      }
    }
  }
  return w;
}

void run_write(void* argument) {
  EvidenceWrite* w = static_cast<EvidenceWrite*>(argument);
  for (int i = 0; i < RUNTIME_EVIDENCE_KINDS; ++i)
    if ((w->mask & (1u << i)) && !write_file(w->header, w->files[i])) w->failed |= 1u << i;
}

// A file whose write failed stays dirty; one written is clean unless it changed
// after its copy was taken. All four written: the session's frames are on disk.
void apply_results(uint32_t mask, uint32_t failed, const uint64_t changes[], uint64_t session_frames,
                   const char* failure) {
  for (int i = 0; i < RUNTIME_EVIDENCE_KINDS; ++i) {
    if (!(mask & (1u << i))) continue;
    if (failed & (1u << i))
      s_files[i].dirty = 1;
    else if (s_files[i].changes == changes[i])
      s_files[i].dirty = 0;
  }
  if (failed && failure) fputs(failure, stderr);
  if (mask == kAllFiles && !failed) s_flushed_frames = session_frames;
}

// Writes the files of mask at once from the live sets.
void write_now(uint32_t mask, const char* failure) {
  const WriteHeader h = make_header();
  uint32_t failed = 0;
  uint64_t changes[RUNTIME_EVIDENCE_KINDS] = {};
  for (int i = 0; i < RUNTIME_EVIDENCE_KINDS; ++i) {
    if (!(mask & (1u << i))) continue;
    changes[i] = s_files[i].changes;
    if (!write_file(h, live_view(i))) failed |= 1u << i;
  }
  apply_results(mask, failed, changes, h.session_frames, failure);
}

void collect_write(bool wait) {
  if (!s_write) return;
  if (wait)
    worker_join(s_writer);
  else if (worker_busy(s_writer))
    return;
  uint64_t changes[RUNTIME_EVIDENCE_KINDS];
  for (int i = 0; i < RUNTIME_EVIDENCE_KINDS; ++i) changes[i] = s_write->files[i].changes;
  apply_results(s_write->mask, s_write->failed, changes, s_write->header.session_frames, kBackgroundFailed);
  free_write(s_write);
  s_write = nullptr;
}

// Starts a write of the requested files when none is in flight: on the worker
// with a copy, else at once on this thread.
void start_requested(void) {
  if (s_write || !s_requested) return;
  if (!s_writer && !s_writer_attempted) {
    s_writer_attempted = 1;
    s_writer = worker_create();
  }
  const uint32_t mask = s_requested;
  if (s_writer) {
    if (EvidenceWrite* w = copy_write(mask)) {
      s_requested = 0;
      s_write = w;
      worker_start(s_writer, run_write, w);
      return;
    }
  }
  s_requested = 0;
  write_now(mask, kBackgroundFailed);
}

// ---- Loading ---------------------------------------------------------------

void make_game_names(const char* exe_id, const char* title) {
  size_t n = 0;
  for (const char* p = exe_id ? exe_id : ""; *p && n < sizeof s_id.game - 1; ++p)
    if (is_id_char(*p)) s_id.game[n++] = *p;
  s_id.game[n] = 0;
  if (n == 0) strcpy(s_id.game, "game");
  copy_text(s_id.game_name, sizeof s_id.game_name, title && title[0] ? title : s_id.game);
  blank_out(s_id.game_name);
}

// Reads, parks, brings back or moves aside one file as the build rules say,
// then writes it at once. Answers its session number.
uint32_t load_file(int file) {
  EvidenceFile& f = s_files[file];
  const char* path = s_paths[file];
  ReadResult r;
  read_file(path, f, &r);
  char other[kPathMax];
  if (r.exists && r.game[0] && strcmp(r.game, s_id.game) != 0) {
    if (user_path(other, sizeof other, "%s.%s.toml", f.stem, r.game) && platform_file_replace(path, other))
      fprintf(stderr, "[evidence] %s.toml belongs to %s; parked it as %s.%s.toml\n", f.stem, r.game, f.stem, r.game);
    clear_entries(f);
    r = ReadResult{};
  }
  if (!r.exists && user_path(other, sizeof other, "%s.%s.toml", f.stem, s_id.game) && platform_file_exists(other) &&
      platform_file_replace(other, path))
    read_file(path, f, &r);

  f.session = 1;
  f.earlier_frames = 0;
  f.first_updated[0] = 0;
  if (r.exists) {
    const char* reason = nullptr;
    if (s_fresh) {
      reason = "fresh evidence requested";
    } else if (strcmp(r.build_id, s_id.build_id) == 0) {
      f.session = r.sessions + 1;
      f.earlier_frames = r.frames;
      memcpy(f.first_updated, r.first_updated, sizeof f.first_updated);
    } else {
      reason = r.build_id[0] ? "written by a different build" : "no build stamp (older runner)";
    }
    if (reason) {
      if (f.count > 0 && user_path(other, sizeof other, "%s.prev.toml", f.stem) &&
          platform_file_replace(path, other))
        fprintf(stderr, "[evidence] %s.toml: %s (%s); moved %d entries to %s.prev.toml\n", f.stem, reason,
                r.build_id[0] ? r.build_id : "unstamped", f.count, f.stem);
      clear_entries(f);
    }
  }
  if (!f.first_updated[0]) utc_now(f.first_updated);
  write_now(1u << file, nullptr);
  if (f.count > 0)
    fprintf(stderr, "[evidence] %s.toml: %d entries from %u earlier session(s) of this build\n", f.stem, f.count,
            r.sessions);
  return f.session;
}

void flush_at_exit(void) { runtime_evidence_flush(); }

}  // namespace

// ---- Interface -------------------------------------------------------------

uint32_t evidence_fnv1a32(const void* bytes, size_t n, uint32_t hash) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < n; ++i) hash = (hash ^ p[i]) * EVIDENCE_FNV32_PRIME;
  return hash;
}

void runtime_evidence_set_worker(const EvidenceWorkerOps* ops) { s_worker_ops = ops; }

void runtime_evidence_clock_skew(int64_t seconds) { s_clock_skew += seconds; }

void runtime_evidence_request_fresh(void) { s_fresh = 1; }

void runtime_evidence_init(const char* exe_id, const char* title, const uint8_t* rom, size_t length) {
  if (s_inited) return;
  s_inited = 1;
  if (platform_env_flag("GENESIS_EVIDENCE_FRESH")) s_fresh = 1;

  make_game_names(exe_id, title);
  const uint32_t rom_hash = evidence_fnv1a32(rom, rom ? length : 0, EVIDENCE_FNV32_BASIS);
  snprintf(s_id.build_id, sizeof s_id.build_id, "exe=%08x rom=%08x", genesis_build_exe_fingerprint(), rom_hash);
  copy_text(s_id.build_info, sizeof s_id.build_info, genesis_build_info_string());
  blank_out(s_id.build_info);

  uint32_t session = 0;
  for (int i = 0; i < RUNTIME_EVIDENCE_KINDS; ++i) {
    if (!user_path(s_paths[i], kPathMax, "%s.toml", s_files[i].stem)) s_paths[i][0] = 0;
    uint32_t s = load_file(i);
    if (s > session) session = s;
  }
  s_flushed_frames = 0;
  s_last_flush = schedule_clock();
  atexit(flush_at_exit);
  fprintf(stderr, "[evidence] build %s (%s); session %u of this build\n", s_id.build_id, s_id.build_info, session);
}

bool runtime_evidence_has(int file, uint32_t address) {
  if (!s_inited || file < 0 || file >= RUNTIME_EVIDENCE_KINDS) return false;
  return find_entry(s_files[file], address & kAddressMask) >= 0;
}

bool runtime_evidence_add(int file, uint32_t address, uint64_t frame, const char* note) {
  if (!s_inited || file < 0 || file >= RUNTIME_EVIDENCE_KINDS) return false;
  EvidenceFile& f = s_files[file];
  address &= kAddressMask;
  if (find_entry(f, address) >= 0) return false;
  char* text = make_note(f.session, frame, note);
  if (!text) return false;
  if (!store_entry(f, address, text)) {
    free(text);
    return false;
  }
  f.changes += 1;
  f.dirty = 1;
  return true;
}

void runtime_evidence_sync(int file) {
  if (!s_inited || file < 0 || file >= RUNTIME_EVIDENCE_KINDS) return;
  collect_write(false);
  const EvidenceFile& f = s_files[file];
  if (!f.dirty) return;
  if (s_write && (s_write->mask & (1u << file)) && s_write->files[file].changes == f.changes) return;
  s_requested |= 1u << file;
  start_requested();
}

int32_t runtime_evidence_count(int file) {
  if (!s_inited || file < 0 || file >= RUNTIME_EVIDENCE_KINDS) return 0;
  return s_files[file].count;
}

void runtime_evidence_tick(void) {
  s_session_frames += 1;
  if (!s_inited) return;
  collect_write(false);
  if (s_session_frames % kRewriteTicks == 0) {
    const int64_t now = schedule_clock();
    if (now - s_last_flush >= kRewriteSeconds) {
      s_requested = kAllFiles;
      s_last_flush = now;
    }
  }
  start_requested();
}

void runtime_evidence_flush(void) {
  if (!s_inited) return;
  collect_write(true);
  uint32_t mask = s_requested;
  for (int i = 0; i < RUNTIME_EVIDENCE_KINDS; ++i)
    if (s_files[i].dirty) mask |= 1u << i;
  if (s_session_frames != s_flushed_frames) mask = kAllFiles;
  s_requested = 0;
  if (mask) write_now(mask, kFinalFailed);
  s_last_flush = schedule_clock();
  worker_destroy(s_writer);
  s_writer = nullptr;
  s_writer_attempted = 0;
}

// ROM and patch discovery.
//   texts:    classification, UTF-8 checks, absolute paths, the link guard
//   inspect:  one file into the result
//   walk:     one folder, bounded in entries and depth
//   scan:     the routes in priority order, paths.ini
//   choice:   the best and the requested ROM
#include "hub/launcher_discovery.h"

#include <cstring>

#include "hub/hub_ini.h"
#include "hub/launcher_discovery_internal.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

// Finds ROM and patch files for the hub and picks the one to use for a game. ld_scan fixes the
// root, then feeds explicit files, the root, its roms and mods folders and the folders listed in
// paths.ini through walk and inspect into one DiscoveryResult. A Scan carries the shared state,
// and the counters in the result bound the whole scan, not a single folder. The choice functions
// then read the finished result, where a lower priority number wins and the overflow mark limits
// what may be chosen.
constexpr size_t kBlock = 32768;
constexpr size_t kPathsValueCap = 8192;
constexpr size_t kPathsValueFull = 8190;  // a value this long may have been cut

// ASCII only and independent of the locale; bytes of multi-byte UTF-8 characters pass unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool ascii_equal(const char* a, const char* b) {
  for (; *a && *b; a++, b++)
    if (lower(*a) != lower(*b)) return false;
  // At least one string has ended here, so this is true only when both have: ".md" does not equal
  // ".md5".
  return *a == *b;
}

// Checks the whole text before copying, so a failure leaves the buffer untouched. Returns 1 when
// the text is valid UTF-8 and fits with its terminator.
int utf8_copy(const char* text, char* buffer, size_t cap) {
  if (!text || !buffer || cap == 0 || cap >= (size_t(1) << 31)) return 0;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  size_t n = 0;
  while (p[n]) {
    const uint8_t c = p[n];
    size_t extra;
    uint32_t cp;
    if (c < 0x80) {
      n++;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return 0;
    }
    for (size_t k = 1; k <= extra; k++) {
      // The terminating zero is no continuation byte, so a sequence cut off at the end of the text
      // stops here and nothing past the end is read.
      if ((p[n + k] & 0xC0) != 0x80) return 0;
      cp = cp << 6 | (p[n + k] & 0x3F);
    }
    // Refuses overlong forms, surrogates and values above 0x10FFFF. The bytes ED A0 80, for
    // example, decode to 0xD800 and are turned down.
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return 0;
    n += extra + 1;
  }
  if (n + 1 > cap) return 0;
  std::memcpy(buffer, text, n + 1);
  return 1;
}

// dst = a + "/" + b (no separator when a already ends in one). 1 when it fits.
bool join(const char* a, const char* b, char* dst, size_t cap) {
  const size_t la = std::strlen(a), lb = std::strlen(b);
  const bool sep = la == 0 || a[la - 1] != '/';
  // Counts the separator and the terminator: "/a" and "roms" need 2 + 1 + 4 + 1 = 8 bytes. When
  // that is too much, nothing is written.
  const size_t total = la + (sep ? 1 : 0) + lb + 1;
  if (total > cap) return false;
  std::memmove(dst, a, la);
  size_t at = la;
  if (sep) dst[at++] = '/';
  std::memcpy(dst + at, b, lb);
  dst[at + lb] = 0;
  return true;
}

// Borrowed pointers only; root points at a local buffer of ld_scan, so a Scan must not outlive
// that call.
struct Scan {
  DiscoveryResult* result;
  const KnownRevision* known;
  uint64_t known_count;
  const char* root;
};

// Records one file if its name, place and content qualify. The cheap tests on the name come first,
// so unrelated files are not opened.
void inspect(Scan& s, const char* path, uint32_t priority) {
  const int kind = ld_classify(path);
  if (kind == LD_KIND_NONE) return;
  if (std::strlen(path) >= LD_PATH_MAX) return;
  if (ld_guard_refuses(s.root, path)) return;
  DiscoveryResult* r = s.result;
  // A path reached by two routes is kept once, with the lower priority number, and its content is
  // not read a second time.
  for (uint64_t i = 0; i < r->count; i++) {
    if (std::strcmp(r->files[i].path, path) == 0) {
      if (priority < r->files[i].priority) r->files[i].priority = priority;
      return;
    }
  }
  uint64_t size = 0;
  const int fd = platform_file_open_regular(path, &size);
  if (fd < 0) return;
  DiscoveredFile hit{};
  hit.kind = kind;
  hit.size = size;
  hit.priority = priority;
  bool ok = size <= LD_MAX_FILE_SIZE;
  if (ok && kind == LD_KIND_ROM) {
    static uint8_t block[kBlock];  // the hub is single-threaded
    uint64_t total = 0;
    uint32_t crc = 0;
    // A short block ends the loop: a file of 40000 bytes is read as 32768 and 7232. One of exactly
    // 32768 needs a further read that returns 0.
    for (;;) {
      const long long n = platform_file_read(fd, block, kBlock);
      if (n < 0) {
        ok = false;
        break;
      }
      crc = ld_crc32(crc, block, size_t(n));
      total += uint64_t(n);
      // A file that grew past its size is not the file that was measured.
      if (n < (long long)kBlock || total > size) break;
    }
    // A file that shrank or grew while being read has a checksum that does not belong to the
    // measured size, so it is dropped.
    if (ok && total == size) {
      hit.crc32 = crc;
      // A ROM that matches no revision is still recorded, with game 0 and known unset; the choice
      // functions pass over it.
      hit.game = ld_identify(size, crc, s.known, s.known_count);
      hit.known = hit.game != 0;
    } else {
      ok = false;
    }
  } else if (ok) {
    char head[5];
    const long long n = platform_file_read(fd, head, sizeof head);
    // Five bytes are asked of both patch kinds, although the BPS mark is only four long.
    if (n < 5) {
      ok = false;
    } else if (kind == LD_KIND_BPS) {
      ok = std::memcmp(head, "BPS1", 4) == 0;
    } else {
      ok = std::memcmp(head, "PATCH", 5) == 0;
    }
  }
  platform_file_close(fd);
  if (!ok) return;
  // Tested last, so overflow is set for a file that would have been recorded and not for one that
  // fails the checks.
  if (r->count >= LD_MAX_RESULTS) {
    r->overflow = 1;
    return;
  }
  std::memcpy(hit.path, path, std::strlen(path) + 1);
  r->files[r->count++] = hit;
}

// Declared ahead because walk and visit_entry call each other.
void walk(Scan& s, const char* folder, uint32_t priority, int depth);

// A link the scan refuses, told when no dump is found; one that leads
// nowhere is not worth telling.
void note_link(DiscoveryResult* r, const char* path) {
  char target[LD_PATH_MAX];
  if (!platform_path_resolved(path, target, sizeof target)) return;
  // Counts each such link but keeps only the path of the first; the count goes up even when that
  // path is too long to keep.
  if (r->links++ == 0 && std::strlen(path) < sizeof r->link) std::memcpy(r->link, path, std::strlen(path) + 1);
}

// What one folder's visit needs. Each nested walk makes its own, with the depth lowered by one.
struct WalkVisit {
  Scan* scan;
  const char* folder;
  uint32_t priority;
  int depth;
};

int visit_entry(void* user, const char* name, PlatformEntryKind kind) {
  WalkVisit& w = *static_cast<WalkVisit*>(user);
  DiscoveryResult* r = w.scan->result;
  // Counted over the whole scan, with "." and ".." included if they are reported. Past the limit
  // the result is marked as incomplete.
  if (++r->visited > LD_MAX_VISITED) {
    r->overflow = 1;
    return 0;
  }
  const bool dots = name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
  if (!dots) {
    char child[LD_PATH_MAX];
    if (join(w.folder, name, child, sizeof child)) {
      if (kind == PLATFORM_ENTRY_LINK) {
        // Links found while walking are not followed. Those with a ROM name are noted, the others
        // are passed over silently.
        if (ld_classify(name) == LD_KIND_ROM) note_link(r, child);
      } else if (kind == PLATFORM_ENTRY_FOLDER) {
        if (w.depth > 0) walk(*w.scan, child, w.priority, w.depth - 1);
      } else {
        // Files and anything else: the open takes only regular files.
        inspect(*w.scan, child, w.priority);
      }
    }
  }
  // A nested walk may have reached the limit, so the enclosing folders stop as well.
  return r->visited > LD_MAX_VISITED ? 0 : 1;
}

void walk(Scan& s, const char* folder, uint32_t priority, int depth) {
  if (std::strlen(folder) >= LD_PATH_MAX) return;
  if (ld_guard_refuses(s.root, folder)) {
    // The guard also refuses a folder below a linked one; it is noted only when the folder itself
    // is the link.
    if (platform_path_is_link(folder)) note_link(s.result, folder);
    return;
  }
  if (s.result->visited > LD_MAX_VISITED) return;
  WalkVisit w{&s, folder, priority, depth};
  platform_folder_each(folder, visit_entry, &w);
}

void walk_child(Scan& s, const char* name, uint32_t priority) {
  char path[LD_PATH_MAX];
  // Depth 2 takes in files in roms, roms/a and roms/a/b, but not in roms/a/b/c.
  if (join(s.root, name, path, sizeof path)) walk(s, path, priority, 2);
}

// Reads the paths file whole; false when it is not a regular file or is
// larger than any file the scan reads.
bool read_paths_file(const char* path, char** text, size_t* length) {
  uint64_t size = 0;
  const int fd = platform_file_open_regular(path, &size);
  if (fd < 0) return false;
  // The size is checked before allocating. On success the caller owns the buffer and frees it with
  // delete[]; it is not zero-terminated, so the length must go with it.
  bool ok = size <= LD_MAX_FILE_SIZE;
  char* buf = ok ? new char[size_t(size) + 1] : nullptr;
  long long n = ok ? platform_file_read(fd, buf, size_t(size)) : -1;
  platform_file_close(fd);
  if (n < 0) {
    delete[] buf;
    return false;
  }
  *text = buf;
  *length = size_t(n);
  return true;
}

// Walks the pieces of one paths.ini value; *listed counts them over both keys.
void walk_listed(Scan& s, const char* text, size_t length, const char* key, uint32_t priority, unsigned* listed) {
  static char value[kPathsValueCap];
  size_t full = 0;
  if (!hub_ini_value(text, length, "paths", key, value, sizeof value, &full)) return;
  // The last folder may be cut and others lost, so the scan counts as incomplete, though the
  // pieces that were read are still walked.
  if (full >= kPathsValueFull) s.result->overflow = 1;
  const char* p = value;
  // Splits at semicolons and trims spaces and tabs: "a; b ;;c" gives a, b and c. Empty pieces are
  // not counted.
  for (;;) {
    const char* semi = std::strchr(p, ';');
    const char* b = p;
    const char* e = semi ? semi : p + std::strlen(p);
    while (b < e && (*b == ' ' || *b == '\t')) b++;
    while (e > b && (e[-1] == ' ' || e[-1] == '\t')) e--;
    if (b < e) {
      if (++*listed > LD_MAX_LISTED_FOLDERS) {
        s.result->overflow = 1;
        return;
      }
      char piece[LD_PATH_MAX];
      char joined[LD_PATH_MAX];
      char folder[LD_PATH_MAX];
      const size_t n = size_t(e - b);
      if (n < sizeof piece) {
        std::memcpy(piece, b, n);
        piece[n] = 0;
        // A relative piece is taken from the scan's root, not from the current directory.
        const bool absolute = piece[0] == '/';
        if ((absolute || join(s.root, piece, joined, sizeof joined)) &&
            ld_absolute(absolute ? piece : joined, folder, sizeof folder))
          walk(s, folder, priority, 2);
      }
    }
    if (!semi) break;
    p = semi + 1;
  }
}

}  // namespace

int ld_utf8_to_wide(const char* text, char* buffer, size_t cap) { return utf8_copy(text, buffer, cap); }
int ld_wide_to_utf8(const char* text, char* buffer, size_t cap) { return utf8_copy(text, buffer, cap); }

int ld_classify(const char* path) {
  if (!path) return LD_KIND_NONE;
  // Looks for the last dot in the whole path. In "/a.b/file" that gives ".b/file", which matches
  // no extension.
  const char* dot = std::strrchr(path, '.');
  if (!dot) return LD_KIND_NONE;
  static const struct {
    const char* ext;
    int kind;
  } kExts[] = {{".md", LD_KIND_ROM},  {".bin", LD_KIND_ROM}, {".gen", LD_KIND_ROM},
               {".68k", LD_KIND_ROM}, {".bps", LD_KIND_BPS}, {".ips", LD_KIND_IPS}};
  for (const auto& e : kExts)
    if (ascii_equal(dot, e.ext)) return e.kind;
  return LD_KIND_NONE;
}

// Size and checksum must both match, and the first matching row decides. Without a table the
// built-in one is used and the count passed in is ignored. 0 means unknown.
int ld_identify(uint64_t size, uint32_t crc32, const KnownRevision* table, uint64_t count) {
  if (!table) {
    table = revisions;
    count = revisions_count;
  }
  for (uint64_t i = 0; i < count; i++)
    if (table[i].size == size && table[i].crc32 == crc32) return table[i].game;
  return 0;
}

int ld_absolute(const char* path, char* out, size_t cap) { return platform_path_absolute(path, out, cap); }

int ld_guard_refuses(const char* root, const char* path) {
  if (!path) return 1;
  const size_t rl = root ? std::strlen(root) : 0;
  // The root itself is accepted even when it is a link, so a hub started from a linked folder
  // still scans it.
  if (rl > 0 && std::strcmp(path, root) == 0) return 0;
  if (platform_path_is_link(path)) return 1;
  // Under root when root is a whole-part prefix of path.
  const bool root_is_top = rl == 1 && root[0] == '/';
  // Outside the root only the last part is checked for being a link. With root "/games", the path
  // "/gamesold/x" is outside, because the character after the prefix is "o" and not "/".
  if (rl == 0 || std::strncmp(path, root, rl) != 0 || (!root_is_top && path[rl] != '/')) return 0;
  char prefix[LD_PATH_MAX];
  const size_t pl = std::strlen(path);
  if (pl >= sizeof prefix) return 1;
  // Checks each folder between root and file: for root "/g" and path "/g/roms/a.md" that is
  // "/g/roms". The last part was checked above.
  for (size_t i = rl + 1; i < pl; i++) {
    if (path[i] != '/') continue;
    std::memcpy(prefix, path, i);
    prefix[i] = 0;
    if (platform_path_is_link(prefix)) return 1;
  }
  return 0;
}

int ld_chosen_path(const char* root, const char* path, char* out, size_t cap) {
  if (!path || !ld_absolute(path, out, cap)) return 0;
  if (!ld_guard_refuses(root, out)) return 1;
  // The player chose this file: take the one the links lead to.
  char real[LD_PATH_MAX];
  const int ok = platform_path_resolved(out, real, sizeof real) && std::strlen(real) < cap;
  if (ok) std::memcpy(out, real, std::strlen(real) + 1);
  // On this failure out is emptied, so the refused link path is not left for the caller to use.
  if (!ok) out[0] = 0;
  return ok;
}

int ld_scan(const DiscoveryRequest* request, DiscoveryResult* result) {
  if (!result) return 0;
  // Done before anything can fail, so even a return of 0 leaves an empty result and not an old
  // one.
  std::memset(result, 0, sizeof *result);
  static const DiscoveryRequest kNone{};
  const DiscoveryRequest& q = request ? *request : kNone;

  char root[LD_PATH_MAX];
  if (q.root) {
    if (!ld_absolute(q.root, root, sizeof root)) return 0;
  } else {
    char program[LD_PATH_MAX];
    if (!platform_program_folder(program, sizeof program) || !ld_absolute(program, root, sizeof root)) return 0;
  }
  char paths_file[LD_PATH_MAX];
  if (q.paths_file) {
    if (!ld_absolute(q.paths_file, paths_file, sizeof paths_file)) return 0;
  } else if (!join(root, "paths.ini", paths_file, sizeof paths_file)) {
    return 0;
  }

  // Table and count are chosen together, so a count given without a table is not applied to the
  // built-in one.
  Scan s{result, q.known ? q.known : revisions, q.known ? q.known_count : revisions_count, root};
  // Explicit files go first, before the walks can use up the room for results. An explicit ROM
  // outside the root is accepted too.
  for (const char* rom : {q.explicit_rom1, q.explicit_rom2}) {
    char path[LD_PATH_MAX];
    if (rom && ld_chosen_path(root, rom, path, sizeof path)) inspect(s, path, LD_PRIORITY_EXPLICIT);
  }
  // Depth 0 takes only the files directly in the root; roms and mods follow with priorities of
  // their own.
  walk(s, root, LD_PRIORITY_ROOT, 0);
  walk_child(s, "roms", LD_PRIORITY_ROMS);
  walk_child(s, "mods", LD_PRIORITY_MODS);

  // A missing, refused or unreadable paths.ini still gives 1, as the results of the routes above
  // stand.
  if (ld_guard_refuses(root, paths_file)) return 1;
  char* text = nullptr;
  size_t length = 0;
  if (!read_paths_file(paths_file, &text, &length)) return 1;
  unsigned listed = 0;
  walk_listed(s, text, length, "roms", LD_PRIORITY_LISTED_ROMS, &listed);
  walk_listed(s, text, length, "mods", LD_PRIORITY_LISTED_MODS, &listed);
  delete[] text;
  return 1;
}

const DiscoveredFile* ld_best_rom(const DiscoveryResult* result, int game) {
  return ld_best_rom_if(result, game, nullptr);
}

const DiscoveredFile* ld_best_rom_if(const DiscoveryResult* result, int game, int (*usable)(const char* path)) {
  if (!result || game < 1 || game > 2) return nullptr;
  const DiscoveredFile* best = nullptr;
  const uint64_t n = result->count < LD_MAX_RESULTS ? result->count : LD_MAX_RESULTS;
  for (uint64_t i = 0; i < n; i++) {
    const DiscoveredFile& f = result->files[i];
    if (f.kind != LD_KIND_ROM || f.game != game || (usable && !usable(f.path))) continue;
    if (!best || f.priority < best->priority ||
        (f.priority == best->priority && std::strcmp(f.path, best->path) < 0))
      best = &f;
  }
  // After an overflow a better file may have gone unseen, so a found ROM is offered only if the
  // player named it explicitly.
  if (best && result->overflow && best->priority != LD_PRIORITY_EXPLICIT) return nullptr;
  return best;
}

// Returns the scanned entry for this very path or null, with no fallback to another ROM. The
// pointer leads into result and is valid as long as result is.
const DiscoveredFile* ld_requested_rom(const DiscoveryResult* result, int game, const char* path) {
  char absolute[LD_PATH_MAX], resolved[LD_PATH_MAX];
  if (!result || !path || !ld_absolute(path, absolute, sizeof absolute)) return nullptr;
  // The scan holds a chosen file reached through a link under its target.
  const bool has_real = platform_path_resolved(absolute, resolved, sizeof resolved);
  const uint64_t n = result->count < LD_MAX_RESULTS ? result->count : LD_MAX_RESULTS;
  for (uint64_t i = 0; i < n; i++) {
    const DiscoveredFile& f = result->files[i];
    if (f.kind != LD_KIND_ROM || f.game != game) continue;
    if (std::strcmp(f.path, absolute) == 0 || (has_real && std::strcmp(f.path, resolved) == 0)) return &f;
  }
  return nullptr;
}

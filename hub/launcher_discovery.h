// ROM and patch discovery: scans the remembered ROM files, the root folder,
// its "roms" and "mods" folders and the folders paths.ini lists, identifies
// every ROM by size and CRC-32 against a table of known dumps and picks the
// best ROM of each game. Paths are UTF-8 texts of at most LD_PATH_MAX - 1
// bytes, made absolute by their text (against the working folder, "." and
// ".." resolved without following links) and compared byte for byte.
//
// Bounds: results, folder entries visited per scan ("." and ".." count),
// path and file length, listed folders over both paths.ini keys and a
// paths.ini value that may have been cut (8,190 characters or more). Hitting
// one sets the result's overflow flag, and then only the explicit
// (remembered) ROMs are chosen. ROMs are read in 32 KiB blocks, patches only
// for their first five bytes ("BPS1" or "PATCH").
//
// Only regular files are opened (without blocking, checked on the open
// descriptor), so a FIFO or device named like a ROM is skipped. Symbolic
// links below the scan root are never followed: an entry that is a link is
// skipped, and a listed folder or paths.ini is refused when it or a folder on
// its way below the root is a link; a file the player chose (a remembered ROM,
// --rom) is taken at the file its links lead to instead. The root, what lies
// above it and mount points are not tested (a home folder is often both);
// a path outside the root is refused only when it is a link itself.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t LD_PATH_MAX = 2048;  // terminator included
constexpr size_t LD_MAX_RESULTS = 128;
constexpr uint32_t LD_MAX_VISITED = 4096;
constexpr uint64_t LD_MAX_FILE_SIZE = 16777216;
constexpr unsigned LD_MAX_LISTED_FOLDERS = 32;

enum : int32_t { LD_KIND_NONE = 0, LD_KIND_ROM = 1, LD_KIND_BPS = 2, LD_KIND_IPS = 3 };

// Lower is better.
enum : uint32_t {
  LD_PRIORITY_EXPLICIT = 0,
  LD_PRIORITY_ROOT = 10,
  LD_PRIORITY_ROMS = 20,
  LD_PRIORITY_MODS = 30,
  LD_PRIORITY_LISTED_ROMS = 40,
  LD_PRIORITY_LISTED_MODS = 41,
};

struct KnownRevision {
  uint64_t size;
  uint32_t crc32;  // of the whole file
  int32_t game;    // 1 or 2
};

// The known dumps of this build (made from the configured images; empty
// without them).
extern const KnownRevision revisions[];
extern const uint64_t revisions_count;

// What each row of revisions is (revision_roles[i] for revisions[i]): the
// image a game program is built for (its expected CRC-32), the Japanese
// original it also accepts, or an English variant.
enum : int32_t { LD_ROLE_OWN = 0, LD_ROLE_ORIGINAL = 1, LD_ROLE_ENGLISH = 2 };
extern const int32_t revision_roles[];

struct DiscoveryRequest {
  const char* root;           // null: the running program's folder
  const char* explicit_rom1;  // scanned first, priority 0, links followed; null for none
  const char* explicit_rom2;
  const char* paths_file;     // null: paths.ini in the root
  const KnownRevision* known; // null: revisions
  uint64_t known_count;       // rows of known; 0 identifies nothing
};

struct DiscoveredFile {
  char path[LD_PATH_MAX];  // absolute, as the scan built it
  int32_t kind;            // LD_KIND_*
  int32_t game;            // 0 not identified (always 0 for patches)
  uint64_t size;
  uint32_t crc32;          // ROMs only, else 0
  uint32_t priority;       // the lowest of every route that reached the file
  int32_t known;           // 1 when a known row matched
};

struct DiscoveryResult {
  DiscoveredFile files[LD_MAX_RESULTS];  // in discovery order
  uint64_t count;
  uint32_t visited;  // folder entries visited
  int32_t overflow;  // 1 when any limit was hit
  uint32_t links;    // links the scan saw and refused (ROM files, folders) that lead somewhere
  char link[LD_PATH_MAX];  // the first of them, empty when none
};

// Runs a scan into *result, which it clears first. 1 when the scan ran (also
// without a paths file); 0 for a null result, a root or paths file that cannot
// be made absolute within the path limit, a root too long to hold
// "/paths.ini", or an unreadable program folder.
int ld_scan(const DiscoveryRequest* request, DiscoveryResult* result);

// The ROM chosen for game 1 or 2: the identified one of lowest priority, the
// lower path in byte order between equals; none when the scan overflowed and
// the winner is not an explicit file.
const DiscoveredFile* ld_best_rom(const DiscoveryResult* result, int game);
// The same among the ROMs whose path usable accepts (all when it is null).
const DiscoveredFile* ld_best_rom_if(const DiscoveryResult* result, int game, int (*usable)(const char* path));

// The identified ROM of game whose path equals path made absolute (or the
// file its links lead to), or null (also for a null or empty path).
const DiscoveredFile* ld_requested_rom(const DiscoveryResult* result, int game, const char* path);

// The game of the first row of table (null: revisions) with this size and
// CRC-32, else 0.
int ld_identify(uint64_t size, uint32_t crc32, const KnownRevision* table, uint64_t count);

// LD_KIND_* from the extension after the path's last ".", ASCII letters
// compared without case: .md .bin .gen .68k ROM, .bps, .ips; else none.
int ld_classify(const char* path);

// Continues zlib's CRC-32 over length bytes (start with 0). Length 0 returns
// crc unchanged.
uint32_t ld_crc32(uint32_t crc, const void* bytes, size_t length);

// Copies text into buffer (capacity cap, terminator included) when it is
// valid UTF-8 (no overlong forms, surrogates or values above U+10FFFF). 1 on
// success; 0 for a null pointer, cap of 2^31 or more, an invalid sequence or
// a text that does not fit. The two names are the two directions of the same
// check, the hub's paths being UTF-8 on both sides.
int ld_utf8_to_wide(const char* text, char* buffer, size_t cap);
int ld_wide_to_utf8(const char* text, char* buffer, size_t cap);

// The hub's ROM files: the remembered-ROM files of both games and the
// refresh step the window runs at creation, before every launch and after
// the settings, which scans, picks each game's ROM and writes the status
// line.
#pragma once

#include <cstddef>
#include <string>

#include "hub/launcher_discovery.h"

// The part of the hub's state the refresh step reads and fills; index 0 is
// game 1, index 1 game 2.
struct HubFiles {
  const char* command_rom;              // the command line's ROM path, or null
  char root_dir[LD_PATH_MAX];           // the scan's root when not empty
  char exe_dir[LD_PATH_MAX];            // else this
  char cache_path[2][LD_PATH_MAX];      // the remembered-ROM files
  char cached_rom[2][LD_PATH_MAX];      // the remembered ROM paths
  char selected_rom[2][LD_PATH_MAX];    // the last refresh's choice, or empty
  DiscoveryResult discovered;
  unsigned detected_patches;
};

// The remembered ROM path in the file at path: its first line (at most 8,191
// bytes read), cut at the first CR or LF, when it is valid UTF-8 and fits
// cap. 1 with it in out; 0 with out empty (no regular file there, nothing
// readable, an empty line, not UTF-8, too long).
int hub_read_remembered_rom(const char* path, char* out, size_t cap);

// The refresh step: rereads the remembered files (unless the command line
// named a ROM), scans with the remembered paths as the explicit files and the
// built-in table, counts the patches, chooses each game's ROM (the command
// line's ROM when it was found for that game, else the best) and writes
// "KD1: ...   |   KD2: ...   |   N patches found" into status (capacity
// status_cap; may be null).
void find_files(HubFiles* files, char* status, size_t status_cap);

// Why game 0 or 1 has no ROM after the last refresh, in the player's words
// (the chosen file missing, unreadable, another game's, unsupported, a path
// that is not UTF-8; without one what the scan refused: its limits, a link,
// an unsupported dump, else no dump found, with where to choose one), into
// out.
// name (when given) gets the file name the reason names, or is emptied;
// head (when given) the length of the reason before its "; choose one in
// Settings ..." advice, 0 when it has none.
void hub_rom_missing_reason(const HubFiles* files, int game, char* out, size_t cap, std::string* name = nullptr,
                            size_t* head = nullptr);

// The size of the game's crash log at path before a launch (0 when there is
// none), so that afterwards only what that run appended is read.
long long hub_log_size(const char* path);
// What a game run appended to its crash log at path after mark: the text of
// its last "start-up refused" entry (trimmed, control characters but line
// feeds made blanks), else for a crash entry a line naming the log; into
// out. 1 when there was one, else 0 with out empty.
int hub_game_refusal(const char* path, long long mark, char* out, size_t cap);

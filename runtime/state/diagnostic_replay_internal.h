// What the replay module's files and its tests share: the module state, the
// limits, the failure report and the playback half the entry points call,
// with its files and riziderazu table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "runtime/state/diagnostic_replay.h"

struct GenesisReplayWriter;

enum : uint64_t {
  REPLAY_TEXT_LIMIT = 64ull << 20,        // bytes charged against the replay text
  REPLAY_ATTACHMENT_LIMIT = 8ull << 20,   // one attachment
  REPLAY_STATE_LIMIT = 32ull << 20,       // all attachments
  REPLAY_RIZIDERAZU_LIMIT = 1000000,
  REPLAY_HASH_CHARGE = 64,                // charged for each H line and each attachment's S line
  REPLAY_HASH_SCRATCH = 8ull << 20,       // scratch limit of the partition hashes
  REPLAY_EFFECTIVE_BYTES = 16384,         // the ".mods.txt" text with its terminator
  REPLAY_FOLDER_BYTES = 1024,
  REPLAY_PATH_BYTES = 1280,
  REPLAY_EVENT_BYTES = 256,               // bytes of one X BYTES line
};

// The module's state (main thread).
struct ReplayModule {
  int32_t initialized;  // genesis_replay_init ran
  int32_t playing;      // a playback was asked for
  int32_t active;       // recording runs
  int32_t pending;      // an I line was recorded, its H line is due
  int32_t failed;       // stopped with an error; sticky
  int32_t finished;     // playback matched the end marker
  uint32_t executions;  // frames recorded
  uint64_t key_id;      // last riziderazu number
  uint64_t text_bytes;  // charged against REPLAY_TEXT_LIMIT
  uint64_t state_bytes; // of attachments
  char effective[REPLAY_EFFECTIVE_BYTES];
  char folder[REPLAY_FOLDER_BYTES];  // the per-user folder, no trailing separator
  char path[REPLAY_PATH_BYTES];      // the replay file
  GenesisReplayWriter* writer;
  ReplayViewHook view_fn;
};
extern ReplayModule g_replay_module;

// Reports reason once ("[feedback-replay] <path>: <reason>"), then marks the
// module failed and stops recording. Later failures are not reported.
void replay_fail(const char* reason);
// As replay_fail for a failure tied to line (1-based) of file (null: the
// replay file): "[feedback-replay] <file>:<line>: <reason>"; line 0 gives
// replay_fail's form.
void replay_fail_at(const char* file, uint32_t line, const char* reason);

// Keeps folder (cut to fit) without its trailing separators ("/" stays).
void replay_keep_folder(const char* folder);

// ---- Playback half (replay_playback.cpp) ------------------------------------

enum : uint64_t {
  REPLAY_SAV_LIMIT = 32ull << 20,        // the ".sav" file a playback reads
  REPLAY_CACHE_LIMIT = 256ull << 20,     // captured riziderazus of a playback
  REPLAY_PRODUCER_LIMIT = 8ull << 20,    // one video-producer state
  REPLAY_HEADER_LINE = 511,              // reading buffers, LF included
  REPLAY_ATTACHMENT_LINE = 255,
  REPLAY_FRAME_LINE = 1023,
  REPLAY_HASH_LINE = 255,
  REPLAY_MODS_LINE = 2047,
  REPLAY_RESTORES_MAX = 0xFFFFFFFFull,
  REPLAY_PROGRESS_MS = 10000,            // wall time between two progress lines
};

// The playback's wall clock in milliseconds (SDL's; tests set their own).
extern uint64_t (*g_replay_clock_ms)(void);

// One K line of the replay: the riziderazu captured when an R line names it.
struct ReplayRiziderazuSlot {
  uint8_t* blob;             // machine-state blob, owned; null until captured
  uint64_t blob_length;      // bytes written into it
  uint8_t* producer;         // video-producer state, owned; null without one
  uint64_t producer_length;
  uint32_t restores;         // R lines still to come that name it
};

// The playback's files and riziderazus (main thread).
struct ReplayPlayback {
  FILE* text;                         // the replay, open for the whole run
  FILE* sav;                          // its attachments
  uint64_t sav_size;
  uint32_t line;                      // lines of the replay read so far
  ReplayRiziderazuSlot* slots;        // slot_count + 1 rows, row 0 unused
  uint64_t slot_count;
  uint64_t cache_bytes;               // held by every captured blob and producer state
  ReplayDisplayPolicy playback_view;  // the open frame's recorded policy
  int32_t opened;                     // genesis_replay_init accepted the replay
  uint32_t recorded_frames;           // I lines of the replay
  uint64_t progress_at;               // clock of the last progress line (or of the opening)
};
extern ReplayPlayback g_replay_playback;

int replay_play_mods(const FerroxLauncherCModProvider* provider, const char* replay_path);
int replay_play_init(const char* user_folder, const char* replay_path, uint32_t rom_crc32, uint64_t rom_size,
                     const uint8_t* sram, uint64_t sram_size, int sram_loaded, ReplayViewHook view);
int replay_play_begin(SimInput* input);
void replay_play_end(void);
// Closes the playback files and frees its riziderazus.
void replay_play_shutdown(void);

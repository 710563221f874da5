// The replay writer: every byte of a feedback replay leaves the main thread
// through it. The recorder, the one producer, appends records to a 16 MiB
// ring; the thread "genesis-replay-writer" takes them out in order and does
// all the file work: rotating the older sets, creating the replay file and its
// sidecars, appending lines and attachments, flushing, closing. The producer
// never waits: a record that does not fit sets a sticky error instead.
// Records and files: feedback_replay.md.
//
// Producer calls: one thread (the main thread) only. Every enqueuing call
// returns 1 when the record was queued, else 0; it refuses (0, nothing
// changes) for a null writer or once the writer is stopping or has an error;
// a bad argument sets error 2, a record that does not fit error 1.
#pragma once

#include <cstdint>

struct GenesisReplayWriter;

// Sticky error codes; the first error wins.
enum : int32_t {
  REPLAY_WRITER_NO_ERROR = 0,
  REPLAY_WRITER_QUEUE_FULL = 1,   // "replay disk writer fell behind; bounded queue full"
  REPLAY_WRITER_BAD_WRITE = 2,    // "invalid or oversized replay write"
  REPLAY_WRITER_FILE_FAILED = 3,  // "replay file write failed"
};

// A zero-filled writer with its ring and its running thread; null when
// either cannot be had.
GenesisReplayWriter* GenesisReplayWriterCreate(void);
// Closes the open set, rotates the earlier one to older generations and
// creates the replay file (beginning with header), ".sav", ".config.ini"
// (settings), ".mods.toml" (a copy of mod_description_path; "" for none) and
// ".mods.txt" (mods). All non-null; replay_path below 1,280 characters, header
// below 512, settings and mod_description_path below 1,200, mods at most 16,383.
int GenesisReplayWriterBegin(GenesisReplayWriter* w, const char* replay_path, const char* header,
                             const char* settings, const char* mod_description_path, const char* mods);
// Appends length bytes (at most 16,777,207; null only with 0) to ".sav" and
// their S line to the replay file. The bytes are copied: the caller keeps them.
int GenesisReplayWriterSnapshot(GenesisReplayWriter* w, const void* bytes, uint64_t length);
// Appends text as it is (its line feed included) to the replay file; a null
// text answers 0 without an error. At most 16,777,207 characters.
int GenesisReplayWriterLine(GenesisReplayWriter* w, const char* text);
// Queues "H <execution> <h0> <h1> <h2> <h3>" and a line feed; null hashes are
// error 2.
int GenesisReplayWriterHashes(GenesisReplayWriter* w, uint32_t execution, const uint32_t hashes[4]);
// As Hashes, each hash the XXH64 (seed 0) of one of four byte spans folded to
// 32 bits (low half XOR high half). Each length at most 16,777,215 and all
// four at most 16,777,187; a null part only with length 0.
int GenesisReplayWriterFrame(GenesisReplayWriter* w, uint32_t execution, const void* const parts[4],
                             const uint64_t lengths[4]);
// Deletes path (at most 1,399 characters) on the thread. Only a file directly
// in the folder of the last begun replay is accepted; any other path, or no
// begun replay, is error 2.
int GenesisReplayWriterRemove(GenesisReplayWriter* w, const char* path);
// Closes the set; a later Begin may start another.
int GenesisReplayWriterEnd(GenesisReplayWriter* w);
// The error's text, or null (also for a null writer).
const char* GenesisReplayWriterError(const GenesisReplayWriter* w);
// Stops the thread after it has written every queued record, frees the
// writer and returns the final error's text (static), or null.
const char* GenesisReplayWriterDestroy(GenesisReplayWriter* w);

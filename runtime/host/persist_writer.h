// Background blob writer: keeps one fixed-size blob (cartridge SRAM) stored
// in a file without blocking the frame loop. It keeps the last contents
// stored successfully (committed), stores a private pending copy on its own
// worker and reports each completed store. Owner thread only; an error is
// sticky until the writer is destroyed.
#pragma once

#include <cstddef>
#include <cstdint>

struct GenesisPersist;

// (path, bytes, length) -> 1 stored, 0 failed; genesis_atomic_file_store fits.
typedef int (*GenesisPersistStore)(const char* path, const void* bytes, size_t length);
// Called on the owner's thread after a successful store with the new
// committed copy (valid until the next store or destroy).
typedef void (*GenesisPersistCompleted)(const char* path, const uint8_t* committed, uint64_t length, void* user);

// A writer whose committed copy is initial (what the file holds now). Null
// for a null or empty path, length 0 or too large, null initial or store.
GenesisPersist* genesis_persist_create(const char* path, const void* initial, uint64_t length,
                                       GenesisPersistStore store);
void genesis_persist_on_completed(GenesisPersist* writer, GenesisPersistCompleted callback, void* user);
// Finishes a completed store. 1 while no store has failed (0 for null).
int genesis_persist_poll(GenesisPersist* writer);
// Stores length bytes when they differ from the committed copy. 1 started,
// stored or nothing to store; 0 a store is still running (nothing changes);
// -1 null arguments, sticky error, or the store failed inline.
int genesis_persist_submit(GenesisPersist* writer, const void* bytes);
// The same without the comparison.
int genesis_persist_submit_force(GenesisPersist* writer, const void* bytes);
// Waits for a running store and finishes it. 1 when no store has failed.
int genesis_persist_wait(GenesisPersist* writer);
// Waits, stores bytes when they differ from the committed copy and waits
// again. 1 on success.
int genesis_persist_flush(GenesisPersist* writer, const void* bytes);
// Waits, finishes, stops the worker and frees. 1 (also for null) when no
// store has failed.
int genesis_persist_destroy(GenesisPersist* writer);

// What only the evidence module's own files and its tests need.
#pragma once

#include <cstddef>
#include <cstdint>

enum : uint32_t {
  EVIDENCE_FNV32_BASIS = 0x811C9DC5u,
  EVIDENCE_FNV32_PRIME = 16777619u,
};

// FNV-1a 32 of n bytes, continued from hash (EVIDENCE_FNV32_BASIS to start).
uint32_t evidence_fnv1a32(const void* bytes, size_t n, uint32_t hash);

// The writer's background thread: one worker that runs one job at a time, with
// the calling forms of the worker-thread module. Without a table, or when
// `create` answers none, every write runs inline on the calling thread.
struct EvidenceWorkerOps {
  void* (*create)(void);                                        // a worker or none
  int (*start)(void* worker, void (*job)(void*), void* argument);  // 1 when handed over
  int (*busy)(void* worker);                                    // 1 while a job is set
  void (*join)(void* worker);                                   // waits until no job is set
  void (*destroy)(void* worker);                                // waits for the job, then ends the worker
};

// Replaces the worker table (before runtime_evidence_init; null: no worker).
void runtime_evidence_set_worker(const EvidenceWorkerOps* ops);
// Moves the clock of the periodic rewrite by seconds (tests of its schedule).
void runtime_evidence_clock_skew(int64_t seconds);

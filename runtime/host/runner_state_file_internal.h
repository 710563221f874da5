// What only the state-file module's two files and its tests need: the
// boundary header, the machine sections on a stream, the boundary path's
// capture and state, the common after-load steps and a test seam.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

enum : uint32_t {
  OWN_SAVE_MAGIC_SIZE = 8,
  HOST_STATE_HEADER_SIZE = 112,
  HOST_STATE_NAME_MAX = 64,             // characters of the backend name
  HOST_STATE_PAYLOAD_MAX = 33554432,
  HOST_STATE_GIVE_UP_FRAMES = 120,
  HOST_STATE_NOTICE_MS = 5000,
  HOST_STATE_PATH_MAX = 511,
  HOST_STATE_CRC_PIECE = 65536,
};

// "GFOWNS3\0" and "GFHOST2\0".
extern const char OWN_SAVE_MAGIC[8];
extern const char HOST_STATE_MAGIC[8];

// Header of a boundary state file; little-endian, no padding.
#pragma pack(push, 1)
struct HostStateHeader {
  char magic[8];            // 0
  char backend_name[65];    // 8, zero-terminated, the rest zero
  uint8_t zero[3];          // 73
  uint32_t rom_crc32;       // 76, over the descriptor's rom_size bytes (0 for size 0)
  uint32_t payload_size;    // 80, 1..33554432
  uint32_t payload_crc32;   // 84
  uint32_t blob_size;       // 88, the backend's blob
  uint32_t glue_size;       // 92, then the machine sections' sizes
  uint32_t ram_size;        // 96
  uint32_t machine_size;    // 100
  uint32_t fm_size;         // 104
  uint32_t psg_size;        // 108
};
#pragma pack(pop)
static_assert(sizeof(HostStateHeader) == HOST_STATE_HEADER_SIZE, "HostStateHeader is a stored record");
static_assert(offsetof(HostStateHeader, backend_name) == 8 && offsetof(HostStateHeader, zero) == 73);
static_assert(offsetof(HostStateHeader, rom_crc32) == 76 && offsetof(HostStateHeader, payload_size) == 80);
static_assert(offsetof(HostStateHeader, payload_crc32) == 84 && offsetof(HostStateHeader, blob_size) == 88);
static_assert(offsetof(HostStateHeader, glue_size) == 92 && offsetof(HostStateHeader, ram_size) == 96);
static_assert(offsetof(HostStateHeader, machine_size) == 100 && offsetof(HostStateHeader, fm_size) == 104);
static_assert(offsetof(HostStateHeader, psg_size) == 108);

// ---- runner_state_file.cpp ---------------------------------------------------

// The five machine sections (glue, work RAM, machine, FM, PSG) at the
// stream's position; the writer puts each one's byte count into the header's
// size fields (header may be null). 1 when every part succeeded and the
// stream shows no error.
int host_machine_write(FILE* file, HostStateHeader* header);
int host_machine_read(FILE* file);
// CRC-32 of the next length bytes, read in 64 KiB pieces. 1, or 0 on a short
// read or a stream error.
int genesis_state_crc32_file(FILE* file, uint64_t length, uint32_t* out);
// The machine sections as written now into a new buffer (free with free),
// their sizes into sizes (may be null). Null when they cannot be written.
uint8_t* host_machine_image(size_t* length, HostStateHeader* sizes);
// The descriptor's snapshot refusal for tag ("[SAVE]" / "[LOAD]"): 1 after
// printing "<tag> unavailable: <reason>", else 0.
int runner_state_refused(const char* tag);
// Common after-load steps: game-fiber restart, the loaded line (and for a
// boundary file the notice), slot history, the descriptor's and the video
// table's notices, queued playback dropped, the replay told. 1.
int runner_state_after_load(const char* path, int boundary);

// ---- runner_state_boundary.cpp ----------------------------------------------

int host_state_save_boundary(const char* path);
int host_state_load_boundary(const char* path);
// Body of the "state-writer" thread: payload CRC-32, header, commit, close
// and the replacing rename; sets the job's done flag last.
struct HostStateJob;
void host_state_write_finish(HostStateJob* job);
// Captures the pending save now (the frame loop calls it once the core
// reports the boundary reached).
void host_state_capture(void);
// The pending capture's path ("" when none waits).
const char* host_state_pending_path(void);
// "<title> - <text>" in the window title for 5 s (nothing without a window).
void host_state_notice(const char* text);
// Called first by the writer thread when set; tests hold a write with it.
extern void (*host_state_writer_gate)(void);

// What only the command server's own files and its tests need: limits, the
// server's state, the built-in command table, the snapshot records and the
// rings, the write traces, the request-member readers and the reply builder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/state/cmd_server.h"

enum : uint32_t {
  CMD_RECV_BUF = 8192,             // receive buffer, NUL included
  CMD_LINE_MAX = 8190,             // longest request line served, without its newline
  CMD_LISTEN_BACKLOG = 16,         // clients waiting for their turn (one is served at a time)
  CMD_SKIP_PER_POLL = 16u << 20,   // bytes of an overlong line dropped in one poll at most
  CMD_SEND_QUEUE_MAX = 64u << 20,  // unsent reply bytes a connection may hold
  CMD_WATCHPOINTS = 8,
  CMD_RUN_FRAMES_MAX = 36000,
  CMD_OWNER_STEP_MAX = 8,
  CMD_ECHO_MAX = 511,              // characters of an echoed client string
  CMD_JSON_FIRST = 4096,           // a reply builder's first allocation
  CMD_HISTORY_FRAMES = 600,        // frame history and timing rings
  CMD_EVENT_SLOTS = 16384,         // the VDP's event ring
  CMD_WRITE_LOG_RANGES = 32,
  CMD_FM_TRACE_FRAMES = 300,       // default frame limits
  CMD_WRITE_LOG_FRAMES = 600,
};

// ---- Server state (cmd_server.cpp) ------------------------------------------

struct OwnerReviewState {
  int32_t enabled;         // switched on at start
  int32_t paused;          // the game is held
  int32_t step_remaining;  // frames still to run for a pending step
  int32_t step_requested;  // that step's size
};

// One work-RAM watchpoint: the address as the client gave it (its low 16 bits
// are the offset watched), the byte last seen there.
struct CmdWatchpoint {
  uint32_t address;
  uint8_t last;
  uint8_t active;
};

extern OwnerReviewState s_owner_review;
extern int32_t s_pending_frame_id;        // run_frames awaiting its reply; -1 none
extern int32_t s_owner_step_id;           // owner-review step awaiting its reply; -1 none
extern uint32_t s_owner_completed_frames; // completed frames last reported by the loop
extern uint32_t s_current_frame;          // frame last recorded
extern CmdWatchpoint s_watchpoints[CMD_WATCHPOINTS];

// Sends text and one newline to the client (queued behind unsent replies);
// dropped without a client.
void send_response(const char* text);
// {"id":id,"ok":true}
void send_ok(int32_t id);
// {"id":id,"ok":false,"error":"message"}
void send_err(int32_t id, const char* message);
// Sends the built reply, or "alloc failed" when building it ran out of
// memory; frees the builder.
struct JsonBuilder;
void jb_send(int32_t id, JsonBuilder* jb);
// Serves one request line (NUL-terminated, without its newline): exactly one
// reply, except the delayed ones (run_frames, an owner-review step) and a
// game command's own. What the line asks of the frame loop.
CmdPollResult dispatch_command(const char* line);

// ---- Built-in commands (cmd_server_control.cpp) ------------------------------

struct CmdBuiltin {
  const char* name;
  void (*run)(int32_t id, const char* line, CmdPollResult* result);
};

// The built-in commands in dispatch order; *count rows.
const CmdBuiltin* cmd_builtins(size_t* count);
// Sends a notice for every active watchpoint whose byte changed since it was
// last seen, in slot order.
void cmd_watch_scan(void);
// Frees all eight watchpoints.
void cmd_watch_clear(void);

// ---- Snapshots and the rings (cmd_server_history.cpp) ----------------------------

// The 68000 registers; the flags are SR bits C 0, V 1, Z 2, N 3, X 4, S 13 and
// the mask bits 8-10.
struct M68kSnapshot {
  uint32_t d[8];
  uint32_t a[8];
  uint32_t usp;  // the inactive stack pointer
  uint32_t pc;
  uint16_t sr;
  uint8_t c, v, z, n, x, s, imask;
};

// The Z80 registers (F and F' in the Z80's own F layout), its RAM and the
// bus's control of it.
struct Z80Snapshot {
  uint8_t a, f, b, c, d, e, h, l;
  uint8_t a_, f_, b_, c_, d_, e_, h_, l_;
  uint8_t ixh, ixl, iyh, iyl, i, r;
  uint16_t sp;
  uint16_t pc;
  uint8_t iff;          // IFF1
  uint8_t irq_pending;  // INT latched
  uint8_t ram[8192];
  uint8_t bus_requested;
  uint8_t reset_held;   // 1 while the bus holds the Z80 in reset
  uint16_t bank;        // low 16 bits of the bank register
};

// The VDP decoded from R0-R23, and its three memories.
struct VdpSnapshot {
  uint32_t plane_a, plane_b, window, sprite_table, hscroll;  // VRAM byte addresses
  uint32_t access_addr;
  uint16_t access_code;
  uint8_t increment, display, vint, hint, h40, v30, shadow_hl, bg_color, hint_int;
  uint8_t plane_w_shift;  // log2 of the plane width in bytes per row: 5, 6, 6, 7
  uint8_t plane_h_mask;   // plane height in cells minus 1: 31, 63, 63, 127
  uint8_t hscroll_mask, vscroll_mode, in_vblank, dma, dma_mode;
  uint16_t dma_len;
  uint32_t dma_src;
  uint8_t vram[65536];
  uint16_t cram[64];
  uint16_t vsram[64];  // 40 words, then 24 zeros
};

// No chip snapshot is taken: both stay zero, length 0.
struct FmSnapshot {
  uint8_t raw[1024];
  uint16_t len;
};
struct PsgSnapshot {
  uint8_t raw[256];
  uint16_t len;
};

struct FrameHistoryRecord {
  uint32_t frame;
  M68kSnapshot m68k;
  Z80Snapshot z80;
  VdpSnapshot vdp;
  FmSnapshot fm;
  PsgSnapshot psg;
  uint8_t wram[65536];
  GameFrameBlock game;
  int32_t verify_pass;  // -1: no verification runs
};

// One timing ring entry: the frame and its eight phase durations (us).
struct CmdFrameTiming {
  uint32_t frame;
  uint32_t us[8];
};

extern FrameHistoryRecord* s_frame_history;  // CMD_HISTORY_FRAMES records, or none yet
extern uint32_t s_history_count;             // one past the newest recorded frame; 0 before the first
extern CmdFrameTiming s_frame_timing[CMD_HISTORY_FRAMES];
extern uint32_t s_timing_count;              // entries recorded; entry n at n % CMD_HISTORY_FRAMES

void m68k_snapshot(M68kSnapshot* out);
void z80_snapshot(Z80Snapshot* out);
void vdp_snapshot(VdpSnapshot* out);
void fm_snapshot(FmSnapshot* out);
void psg_snapshot(PsgSnapshot* out);
void wram_snapshot(uint8_t out[65536]);
// The ring's record of frame, or null when that frame is not available:
// nothing recorded, older than the newest 600, or its slot holds another.
const FrameHistoryRecord* cmd_history_frame(uint32_t frame);
// Appends "vdp":{...} with the memories the comma-separated include list names.
struct JsonBuilder;
void json_vdp(JsonBuilder* jb, const VdpSnapshot* vdp, const char* include);
// True when the comma-separated list holds token exactly.
bool cmd_include_has(const char* list, const char* token);

// The commands (their rows are in cmd_server_control.cpp's table).
void cmd_frame_info(int32_t id, const char* line, CmdPollResult* result);
void cmd_tervik_history(int32_t id, const char* line, CmdPollResult* result);
void cmd_frame_range(int32_t id, const char* line, CmdPollResult* result);
void cmd_addr_history(int32_t id, const char* line, CmdPollResult* result);
void cmd_frame_performance(int32_t id, const char* line, CmdPollResult* result);
void cmd_get_frame(int32_t id, const char* line, CmdPollResult* result);
void cmd_frame_timeseries(int32_t id, const char* line, CmdPollResult* result);
void cmd_z80_state(int32_t id, const char* line, CmdPollResult* result);
void cmd_read_z80_ram(int32_t id, const char* line, CmdPollResult* result);
void cmd_vdp_state(int32_t id, const char* line, CmdPollResult* result);
void cmd_vdp_events(int32_t id, const char* line, CmdPollResult* result);

// ---- Live machine commands (cmd_server_machine.cpp) ---------------------------------

void cmd_get_registers(int32_t id, const char* line, CmdPollResult* result);
void cmd_crash_trail(int32_t id, const char* line, CmdPollResult* result);
void cmd_read_memory(int32_t id, const char* line, CmdPollResult* result);
void cmd_write_memory(int32_t id, const char* line, CmdPollResult* result);
void cmd_read_ram(int32_t id, const char* line, CmdPollResult* result);
void cmd_vblank_info(int32_t id, const char* line, CmdPollResult* result);
void cmd_dispatch_miss_info(int32_t id, const char* line, CmdPollResult* result);
void cmd_io_log(int32_t id, const char* line, CmdPollResult* result);
void cmd_read_joypad_port(int32_t id, const char* line, CmdPollResult* result);
void cmd_read_vram(int32_t id, const char* line, CmdPollResult* result);
void cmd_read_cram(int32_t id, const char* line, CmdPollResult* result);
void cmd_read_vsram(int32_t id, const char* line, CmdPollResult* result);
// fm_state and psg_state: always refused.
void cmd_chip_state(int32_t id, const char* line, CmdPollResult* result);
void cmd_coverage_dump(int32_t id, const char* line, CmdPollResult* result);

// ---- File, view and sound commands (cmd_server_files.cpp) ----------------------------

// True when a client's path may be used: relative (no leading "/" or "\",
// no drive letter) with no ".." component, so it stays in the user folder.
bool cmd_path_allowed(const char* path);

void cmd_save_state(int32_t id, const char* line, CmdPollResult* result);
void cmd_load_state(int32_t id, const char* line, CmdPollResult* result);
void cmd_screenshot(int32_t id, const char* line, CmdPollResult* result);
void cmd_video_configure(int32_t id, const char* line, CmdPollResult* result);
void cmd_ws_set(int32_t id, const char* line, CmdPollResult* result);
void cmd_dump_vram(int32_t id, const char* line, CmdPollResult* result);
void cmd_audio_stats(int32_t id, const char* line, CmdPollResult* result);
void cmd_audio_delivery_dump(int32_t id, const char* line, CmdPollResult* result);
void cmd_audio_wav(int32_t id, const char* line, CmdPollResult* result);
void cmd_snd_dump(int32_t id, const char* line, CmdPollResult* result);

// ---- Write traces (cmd_server_trace.cpp) --------------------------------------------

// The FM write hook: a line per write while the trace runs.
void fm_trace_callback(uint32_t address, uint32_t value, uint32_t master_cycle);
// The memory write hook: a line per byte inside a watched range.
void mem_write_log_callback(uint32_t address, uint8_t value, uint32_t cycle);
// Whether each runs, for the tests.
bool cmd_fm_trace_active(void);
bool cmd_mem_write_log_active(void);

void cmd_fm_trace(int32_t id, const char* line, CmdPollResult* result);
void cmd_memory_write_log(int32_t id, const char* line, CmdPollResult* result);

// ---- Request members and reply text (cmd_server_json.cpp) ----------------------

// Members are found by text search for the first occurrence of the quoted key
// (inside a string value too), then spaces and colons are skipped.

// The integer member key: the signed decimal number that follows, or
// fallback when absent, not a number, or outside 32 signed bits.
int32_t json_get_int(const char* line, const char* key, int32_t fallback);
// The string member key into out (capacity limit + 1): every character up to
// the next quote or the end of the line, no escapes, cut to limit characters.
// false (out = "") when absent or not a string.
bool json_get_str(const char* line, const char* key, char* out, size_t limit);
// Where the value of member key starts (after the quoted key, no skipping);
// null when absent.
const char* json_member(const char* line, const char* key);
// Hexadecimal text with an optional "0x"/"0X", to its first non-hex
// character; no digits give 0, more than 32 bits give 0xFFFFFFFF.
uint32_t hex_to_u32(const char* text);
// The client string as it may be echoed in a reply: quote and backslash
// escaped, characters below 32 left out, at most CMD_ECHO_MAX characters
// (no escape cut in two). out holds CMD_ECHO_MAX + 1; returns its length.
size_t json_escape(const char* text, char* out);

// A reply of unbounded size: starts at CMD_JSON_FIRST bytes and doubles its
// capacity whenever an append would not fit (length + needed + 1). After a
// failed allocation `failed` is set and further appends do nothing.
struct JsonBuilder {
  char* text;
  size_t length;
  size_t capacity;
  bool failed;
};

// false (and failed set) when the first allocation fails.
bool jb_init(JsonBuilder* jb);
void jb_free(JsonBuilder* jb);
// Appends formatted text.
void jb_printf(JsonBuilder* jb, const char* format, ...);
// Appends the bytes as a quoted string of lowercase hex digit pairs.
void jb_append_hex(JsonBuilder* jb, const uint8_t* bytes, size_t n);
// The same in uppercase digits.
void jb_append_hex_upper(JsonBuilder* jb, const uint8_t* bytes, size_t n);

// What only the command server's own files and its tests need: limits, the
// server's state, the built-in command table, the request-member readers and
// the reply builder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/state/cmd_server.h"

enum : uint32_t {
  CMD_RECV_BUF = 8192,             // receive buffer, NUL included
  CMD_LINE_MAX = 8190,             // longest request line served, without its newline
  CMD_SEND_QUEUE_MAX = 64u << 20,  // unsent reply bytes a connection may hold
  CMD_WATCHPOINTS = 8,
  CMD_RUN_FRAMES_MAX = 36000,
  CMD_OWNER_STEP_MAX = 8,
  CMD_ECHO_MAX = 511,              // characters of an echoed client string
  CMD_JSON_FIRST = 4096,           // a reply builder's first allocation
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

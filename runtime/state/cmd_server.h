// The debug command server: one local client inspects and drives the running
// game between frames over TCP on 127.0.0.1, one JSON object per line each
// way. The frame loop polls it once per pass; it never blocks and runs wholly
// on the main thread while the guest is suspended. Protocol notes:
// cmd_server.md.
//
// Functions, by file:
//   cmd_server.cpp          set-up, the poll, sending, dispatch, owner review,
//                           the frame number, shutdown, the handler services
//   cmd_server_control.cpp  the built-in commands (internal)
//   cmd_server_json.cpp     request members and reply text (internal)
//   cmd_server_trace_stub.cpp  the timing ring and the write traces (to come)
#pragma once

#include <cstdint>

// What one poll asks of the frame loop.
struct CmdPollResult {
  uint8_t quit;        // a quit request was served
  int32_t run_frames;  // extra frames to run now; 0 none
  uint8_t set_input;   // a set_input request supplied new held keys
  uint8_t release;     // a set_input request released the held keys
  uint8_t keys;        // the last held keys: player 1's GenesisPadBits (Up 0x01 ... Start 0x80)
};

// One row of a game's command table (descriptor slots `commands` and
// `command_count`), tried before the built-in commands. The handler gets the
// request id and the whole request line and writes its own reply through
// cmd_send_response or cmd_send_err.
struct GameCommand {
  const char* name;
  void (*handler)(int32_t id, const char* line);
};

// Online-session query: while it returns non-zero only the read-only
// commands are served and owner review never holds the game. Nothing
// installs one.
extern int32_t (*g_cmd_server_online)(void);

// ---- Called by the runner ---------------------------------------------------

// With GENESIS_OWNER_REVIEW's value (null when unset): owner review is on,
// and the game starts held, exactly when the value is "1".
void cmd_server_owner_review_init(const char* value);
// Opens the listener on 127.0.0.1 at the low 16 bits of port and prints the
// "[cmd]" line. Always 1: after a failed set-up the server stays enabled,
// its polls answer nothing and shutdown has no socket to close.
int cmd_server_init(int32_t port);
// Accepts a client, sends queued replies and watchpoint notices, serves every
// complete request line received; what the frame loop must do.
CmdPollResult cmd_server_poll(void);
// True while owner review holds the game (never during an online session).
bool cmd_server_is_paused(void);
// True when a frame may run: owner review off or not holding, a step pending,
// or an online session.
bool cmd_server_owner_review_can_advance(void);
// After every completed frame, with the count of completed frames: a step
// counts down and answers its request when done.
void cmd_server_owner_review_frame_done(uint32_t completed_frames);
// After the extra frames of a run_frames request: answers it with that count.
void cmd_server_send_frame_result(int32_t frames_run);
// After every frame, normal or extra: the frame's number (ping reports it).
void cmd_server_record_frame(uint32_t frame);
// Closes the sockets, writes the dispatch-miss evidence and says so.
void cmd_server_shutdown(void);

// Frame timing ring and write traces (cmd_server_trace_stub.cpp).
void cmd_server_record_timing(uint32_t frame, const uint32_t durations[8]);
void cmd_server_fm_trace_tick(void);
void cmd_server_mem_write_log_tick(void);
// Arms the memory write log over count inclusive ranges for frames frames
// (0: no limit) into path. 1 when armed.
int cmd_server_mem_write_log_start_ranges(const uint32_t* lo, const uint32_t* hi, int count, int frames,
                                          const char* path);

// ---- Offered to game command handlers ---------------------------------------

// Sends the JSON text and one newline to the client; nothing without one.
void cmd_send_response(const char* json);
// Sends {"id":id,"ok":false,"error":"message"}; the message holds no quotes.
void cmd_send_err(int32_t id, const char* message);
// The number of the frame last recorded.
uint32_t cmd_server_current_frame(void);
// The guest's A7.
uint32_t cmd_server_current_a7(void);
// The big-endian long in work RAM at address, each byte offset modulo 65,536.
uint32_t cmd_server_stack_read32(uint32_t address);

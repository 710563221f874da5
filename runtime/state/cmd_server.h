// The debug command server: one local client inspects and drives the running
// game between frames over TCP on 127.0.0.1, one JSON object per line each
// way. The frame loop polls it once per pass; it never blocks and runs wholly
// on the main thread while the guest is suspended. Protocol notes:
// cmd_server.md.
//
// Functions, by file:
//   cmd_server.cpp          set-up, the poll, sending, dispatch, owner review,
//                           shutdown, the handler services
//   cmd_server_control.cpp  the command table, execution control, watchpoints
//                           (internal)
//   cmd_server_json.cpp     request members and reply text (internal)
//   cmd_server_history.cpp  the frame history and timing rings, snapshots and
//                           the commands that read them, the VDP event read
//   cmd_server_machine.cpp  registers, the block trail, guest memory, the pad
//                           probe, video memory (internal)
//   cmd_server_files.cpp    state files, screenshots, the view, the VRAM dump,
//                           sound statistics, capture and dumps (internal)
//   cmd_server_trace.cpp    the FM-write trace and the memory-write log
#pragma once

#include <cstddef>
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

// A game's 256 bytes of each recorded frame, filled by the descriptor's
// `cmd_frame_record` hook (zero without one). The commands read the fields
// below in host order; bytes 24-27 are not read, bytes 0-63 are also shown raw.
struct GameFrameBlock {
  uint32_t version;
  uint8_t game_mode;
  uint8_t vblank_flag;
  uint8_t joy_held;
  uint8_t joy_press;
  uint16_t scroll_x;
  uint16_t x;
  uint16_t y;
  int16_t xvel;
  int16_t yvel;
  int16_t inertia;
  uint8_t routine;
  uint8_t status;
  uint8_t angle;
  uint8_t obj_id;
  uint8_t unread[4];
  uint32_t internal_frame;
  uint8_t game[224];  // free to the game
};
static_assert(sizeof(GameFrameBlock) == 256, "GameFrameBlock");
static_assert(offsetof(GameFrameBlock, game_mode) == 4 && offsetof(GameFrameBlock, joy_press) == 7);
static_assert(offsetof(GameFrameBlock, scroll_x) == 8 && offsetof(GameFrameBlock, x) == 10);
static_assert(offsetof(GameFrameBlock, y) == 12 && offsetof(GameFrameBlock, xvel) == 14);
static_assert(offsetof(GameFrameBlock, yvel) == 16 && offsetof(GameFrameBlock, inertia) == 18);
static_assert(offsetof(GameFrameBlock, routine) == 20 && offsetof(GameFrameBlock, obj_id) == 23);
static_assert(offsetof(GameFrameBlock, internal_frame) == 28 && offsetof(GameFrameBlock, game) == 32);

// Online-session query: while it returns non-zero only the read-only
// commands are served and owner review never holds the game. Nothing
// installs one.
extern int32_t (*g_cmd_server_online)(void);

// ---- Called by the runner ---------------------------------------------------

// With GENESIS_OWNER_REVIEW's value (null when unset): owner review is on,
// and the game starts held, exactly when the value is "1".
void cmd_server_owner_review_init(const char* value);
// Opens the listener on 127.0.0.1 at port and prints the "[cmd]" line. 0
// for a port outside 1..65535 (refused with a line: the server stays off);
// otherwise 1, also after a failed set-up: the server stays enabled, its
// polls answer nothing and shutdown has no socket to close.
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
// Closes the sockets, writes the dispatch-miss evidence and says so.
void cmd_server_shutdown(void);

// Frame history (cmd_server_history.cpp). After every frame, normal or
// extra, while the server is on: the frame's number, counted from 0; the
// machine is copied into the 600-frame history ring (allocated by the first
// call).
void cmd_server_record_frame(uint32_t frame);
// Once per normal frame while the server is on: the frame's number and the
// first eight phase durations of its timing record, microseconds.
void cmd_server_record_timing(uint32_t frame, const uint32_t durations[8]);

// Write traces (cmd_server_trace.cpp). After every normal frame while the
// server is on: counts a frame of a running FM trace and ends it at its limit.
void cmd_server_fm_trace_tick(void);
// After every normal frame, server on or not: counts a frame of a running
// memory-write log and ends it at its limit.
void cmd_server_mem_write_log_tick(void);
// Starts the memory-write log into path over count (1-32) inclusive ranges of
// guest addresses (each masked to 24 bits and put in order) for frames frames
// (0 or below: no limit). 1 when started; 0 when refused or path does not open.
int cmd_server_mem_write_log_start_ranges(const uint32_t* lo, const uint32_t* hi, int count, int frames,
                                          const char* path);
// The same over count single addresses.
int cmd_server_mem_write_log_start(const uint32_t* addresses, int count, int frames, const char* path);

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

// The debug command server's transport and protocol: the loopback listener
// and its one client, the receive buffer cut into request lines, the send
// queue, dispatch (online restriction, game rows, built-ins), owner review
// as the frame loop sees it, and shutdown.
//
// Sections: state; sending; the connection; set-up; the poll; dispatch;
// owner review and delayed replies; services; shutdown.
#include "runtime/state/cmd_server.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/socket.h"
#include "runtime/cpu/ferrox_dispatch.h"
#include "runtime/cpu/glue.h"
#include "runtime/host/game_spec.h"
#include "runtime/state/cmd_server_internal.h"

// ---- State ---------------------------------------------------------------------

int32_t (*g_cmd_server_online)(void);

OwnerReviewState s_owner_review;
int32_t s_pending_frame_id = -1;
int32_t s_owner_step_id = -1;
uint32_t s_owner_completed_frames;
uint32_t s_current_frame;

namespace {

PlatformSocket s_listen = PLATFORM_SOCKET_NONE;
PlatformSocket s_client = PLATFORM_SOCKET_NONE;
char s_recv_buf[CMD_RECV_BUF];
int32_t s_recv_len;
// After a line too long for the buffer: received bytes are dropped up to and
// including the next newline.
bool s_skip_to_newline;

// Reply bytes the client has not taken yet, sent before anything newer:
// bytes [head, tail) of a buffer that grows by doubling.
struct SendQueue {
  char* bytes;
  size_t head;
  size_t tail;
  size_t capacity;
  bool blocked;  // the last send of this poll would have blocked
};
SendQueue s_queue;

bool online(void) { return g_cmd_server_online && g_cmd_server_online() != 0; }

// ---- The connection --------------------------------------------------------------

void drop_client(void) {
  fprintf(stderr, "[cmd] Client disconnected\n");
  platform_socket_close(s_client);
  s_client = PLATFORM_SOCKET_NONE;
  s_recv_len = 0;
  s_recv_buf[0] = 0;
  s_skip_to_newline = false;
  free(s_queue.bytes);
  s_queue = SendQueue{};
}

// Sends as much of the queue as the socket takes now, never waiting.
void flush_queue(void) {
  while (s_client != PLATFORM_SOCKET_NONE && s_queue.head < s_queue.tail && !s_queue.blocked) {
    const long sent = platform_socket_send(s_client, s_queue.bytes + s_queue.head, s_queue.tail - s_queue.head);
    if (sent > 0) {
      s_queue.head += size_t(sent);
    } else if (sent == PLATFORM_SOCKET_WOULD_BLOCK || sent == 0) {
      s_queue.blocked = true;
    } else {
      drop_client();
      return;
    }
  }
  if (s_queue.head == s_queue.tail) s_queue.head = s_queue.tail = 0;
}

// Appends text and a newline behind the unsent bytes; false when the
// connection had to end (over the limit, or no memory).
bool enqueue(const char* text, size_t n) {
  if (s_queue.head > 0 && s_queue.tail + n + 1 > s_queue.capacity) {
    memmove(s_queue.bytes, s_queue.bytes + s_queue.head, s_queue.tail - s_queue.head);
    s_queue.tail -= s_queue.head;
    s_queue.head = 0;
  }
  if (s_queue.tail + n + 1 > CMD_SEND_QUEUE_MAX) return false;
  if (s_queue.tail + n + 1 > s_queue.capacity) {
    size_t capacity = s_queue.capacity ? s_queue.capacity : 16384;
    while (capacity < s_queue.tail + n + 1) capacity *= 2;
    char* bytes = static_cast<char*>(realloc(s_queue.bytes, capacity));
    if (!bytes) return false;
    s_queue.bytes = bytes;
    s_queue.capacity = capacity;
  }
  memcpy(s_queue.bytes + s_queue.tail, text, n);
  s_queue.bytes[s_queue.tail + n] = '\n';
  s_queue.tail += n + 1;
  return true;
}

// The rest of an overlong line, dropped as fast as it arrives (not one
// buffer a frame): everything the socket holds now up to the line's newline,
// at most CMD_SKIP_PER_POLL bytes a poll. What follows the newline stays in
// the buffer. false when the connection ended.
bool skip_rest_of_line(void) {
  for (size_t dropped = 0; s_skip_to_newline && dropped < CMD_SKIP_PER_POLL;) {
    const long got = platform_socket_recv(s_client, s_recv_buf, CMD_RECV_BUF - 1);
    if (got == PLATFORM_SOCKET_WOULD_BLOCK) return true;
    if (got == 0 || got == PLATFORM_SOCKET_FAILED) {
      drop_client();
      return false;
    }
    const char* newline = static_cast<const char*>(memchr(s_recv_buf, '\n', size_t(got)));
    if (!newline) {
      dropped += size_t(got);
      continue;
    }
    const size_t rest = size_t(s_recv_buf + got - (newline + 1));
    memmove(s_recv_buf, newline + 1, rest);
    s_recv_len = int32_t(rest);
    s_recv_buf[s_recv_len] = 0;
    s_skip_to_newline = false;
  }
  return true;
}

// Takes what arrived into the buffer after the held bytes. false when the
// connection ended.
bool receive(void) {
  if (s_skip_to_newline && (!skip_rest_of_line() || s_skip_to_newline)) return s_client != PLATFORM_SOCKET_NONE;
  if (s_recv_len > int32_t(CMD_LINE_MAX)) return true;
  char* at = s_recv_buf + s_recv_len;
  const long got = platform_socket_recv(s_client, at, size_t(CMD_RECV_BUF - 1 - s_recv_len));
  if (got == PLATFORM_SOCKET_WOULD_BLOCK) return true;
  if (got == 0 || got == PLATFORM_SOCKET_FAILED) {
    drop_client();
    return false;
  }
  s_recv_len += int32_t(got);
  s_recv_buf[s_recv_len] = 0;
  return true;
}

void merge(CmdPollResult* into, const CmdPollResult& line) {
  into->quit |= line.quit;
  into->release |= line.release;
  if (line.run_frames > 0) into->run_frames = line.run_frames;
  if (line.set_input) {
    into->set_input = 1;
    into->keys = line.keys;
  }
}

// Serves the complete lines held, in order, then keeps the rest at the front.
void serve_lines(CmdPollResult* result) {
  char* line = s_recv_buf;
  char* const end = s_recv_buf + s_recv_len;
  while (char* newline = static_cast<char*>(memchr(line, '\n', size_t(end - line)))) {
    *newline = 0;
    if (newline > line) merge(result, dispatch_command(line));
    if (s_client == PLATFORM_SOCKET_NONE) return;  // the buffer went with it
    line = newline + 1;
  }
  s_recv_len = int32_t(end - line);
  memmove(s_recv_buf, line, size_t(s_recv_len));
  s_recv_buf[s_recv_len] = 0;
  // A full buffer without a newline: the line cannot be served.
  if (s_recv_len == int32_t(CMD_RECV_BUF - 1)) {
    send_err(0, "request line too long");
    s_recv_len = 0;
    s_recv_buf[0] = 0;
    s_skip_to_newline = true;
  }
}

const char* const kReadOnly[] = {
    "ping",         "screenshot",       "get_registers",     "crash_trail",  "read_memory", "read_ram",
    "tervik_history", "vblank_info",    "frame_info",        "frame_range",  "addr_history", "read_vram",
    "read_cram",    "audio_stats",      "frame_performance", "get_frame",    "frame_timeseries", "z80_state",
    "read_z80_ram", "fm_state",         "psg_state",         "vdp_state",    "vdp_events",  "read_vsram",
    "dispatch_miss_info", "rdb_range",  "rdb_dump",          "rdb_count",    "coverage_dump", "quit",
};
static_assert(sizeof kReadOnly / sizeof kReadOnly[0] == 30, "the read-only commands");

bool read_only(const char* cmd) {
  for (const char* name : kReadOnly)
    if (strcmp(name, cmd) == 0) return true;
  return false;
}

}  // namespace

// ---- Sending ---------------------------------------------------------------------

void send_response(const char* text) {
  if (s_client == PLATFORM_SOCKET_NONE) return;
  if (!enqueue(text, strlen(text))) {
    drop_client();
    return;
  }
  flush_queue();
}

void send_ok(int32_t id) {
  char text[48];
  snprintf(text, sizeof text, "{\"id\":%d,\"ok\":true}", id);
  send_response(text);
}

void send_err(int32_t id, const char* message) {
  char text[320];
  snprintf(text, sizeof text, "{\"id\":%d,\"ok\":false,\"error\":\"%s\"}", id, message);
  send_response(text);
}

void jb_send(int32_t id, JsonBuilder* jb) {
  if (jb->failed) send_err(id, "alloc failed");
  else send_response(jb->text);
  jb_free(jb);
}

// ---- Set-up ----------------------------------------------------------------------

int cmd_server_init(int32_t port) {
  // Only a port that is one: no other would be the one bound and announced.
  if (port < 1 || port > 65535) {
    fprintf(stderr, "[cmd] port %d is outside 1..65535; the command server stays off\n", port);
    return 0;
  }
  if (!platform_socket_startup() || (s_listen = platform_socket_tcp4()) == PLATFORM_SOCKET_NONE) {
    fprintf(stderr, "[cmd] Failed to create socket\n");
    return 1;
  }
  platform_socket_reuse_address(s_listen);
  if (!platform_socket_bind_loopback(s_listen, uint16_t(port))) {
    fprintf(stderr, "[cmd] Failed to bind port %d\n", port);
    platform_socket_close(s_listen);
    s_listen = PLATFORM_SOCKET_NONE;
    return 1;
  }
  if (!platform_socket_listen(s_listen, CMD_LISTEN_BACKLOG) || !platform_socket_set_nonblocking(s_listen)) {
    fprintf(stderr, "[cmd] Failed to listen on port %d\n", port);
    platform_socket_close(s_listen);
    s_listen = PLATFORM_SOCKET_NONE;
    return 1;
  }
  cmd_watch_clear();
  fprintf(stderr, "[cmd] Listening on 127.0.0.1:%d\n", port);
  return 1;
}

// ---- The poll --------------------------------------------------------------------

CmdPollResult cmd_server_poll(void) {
  CmdPollResult result = {};
  if (s_listen == PLATFORM_SOCKET_NONE) return result;
  if (s_client == PLATFORM_SOCKET_NONE) {
    s_client = platform_socket_accept(s_listen);
    if (s_client == PLATFORM_SOCKET_NONE) return result;
    platform_socket_set_nonblocking(s_client);
    s_recv_len = 0;
    s_recv_buf[0] = 0;
    s_skip_to_newline = false;
    fprintf(stderr, "[cmd] Client connected\n");
  }
  s_queue.blocked = false;
  flush_queue();
  if (s_client != PLATFORM_SOCKET_NONE) cmd_watch_scan();
  if (s_client == PLATFORM_SOCKET_NONE || !receive()) return result;
  serve_lines(&result);
  // A line that just overflowed the buffer: its rest goes now, and what
  // follows it is served in this poll.
  if (s_skip_to_newline && s_client != PLATFORM_SOCKET_NONE && receive()) serve_lines(&result);
  // Owner review holds the game after this poll: no frame runs in this pass,
  // so the extra frames would never be run.
  if (result.run_frames > 0 && cmd_server_is_paused() && !cmd_server_owner_review_can_advance()) {
    if (s_pending_frame_id >= 0) send_err(s_pending_frame_id, "run_frames not run: game held by owner review");
    s_pending_frame_id = -1;
    result.run_frames = 0;
  }
  return result;
}

// ---- Dispatch --------------------------------------------------------------------

CmdPollResult dispatch_command(const char* line) {
  CmdPollResult result = {};
  const int32_t id = json_get_int(line, "id", 0);
  char cmd[64];
  if (!json_get_str(line, "cmd", cmd, sizeof cmd - 1)) {
    send_err(id, "missing cmd");
    return result;
  }
  if (online() && !read_only(cmd)) {
    send_err(id, "refused: a netplay session owns execution (read-only queries only)");
    return result;
  }
  if (g_game_spec.commands && g_game_spec.command_count > 0) {
    for (int32_t i = 0; i < g_game_spec.command_count; ++i) {
      const GameCommand& row = g_game_spec.commands[i];
      if (row.name && row.handler && strcmp(row.name, cmd) == 0) {
        row.handler(id, line);
        return result;
      }
    }
  }
  size_t count = 0;
  const CmdBuiltin* builtins = cmd_builtins(&count);
  for (size_t i = 0; i < count; ++i) {
    if (strcmp(builtins[i].name, cmd) == 0) {
      builtins[i].run(id, line, &result);
      return result;
    }
  }
  send_err(id, "unknown command");
  return result;
}

// ---- Owner review and delayed replies ------------------------------------------

void cmd_server_owner_review_init(const char* value) {
  const bool on = value && strcmp(value, "1") == 0;
  s_owner_review = OwnerReviewState{on ? 1 : 0, on ? 1 : 0, 0, 0};
  s_owner_step_id = -1;
  s_owner_completed_frames = 0;
}

bool cmd_server_is_paused(void) { return s_owner_review.enabled && s_owner_review.paused && !online(); }

bool cmd_server_owner_review_can_advance(void) {
  if (!s_owner_review.enabled || !s_owner_review.paused || s_owner_review.step_remaining) return true;
  return online();
}

void cmd_server_owner_review_frame_done(uint32_t completed_frames) {
  if (!s_owner_review.enabled) return;
  s_owner_completed_frames = completed_frames;
  if (!s_owner_review.paused || s_owner_review.step_remaining == 0) return;
  if (--s_owner_review.step_remaining > 0) return;
  const int32_t size = s_owner_review.step_requested;
  s_owner_review.step_requested = 0;
  if (size != 0 && s_owner_step_id >= 0) {
    char text[160];
    snprintf(text, sizeof text,
             "{\"id\":%d,\"ok\":true,\"owner_review\":true,\"paused\":true,\"frames_run\":%u,\"current_frame\":%u}",
             s_owner_step_id, unsigned(size), completed_frames);
    send_response(text);
  }
  s_owner_step_id = -1;
}

void cmd_server_send_frame_result(int32_t frames_run) {
  if (s_pending_frame_id >= 0) {
    char text[80];
    snprintf(text, sizeof text, "{\"id\":%d,\"ok\":true,\"frames_run\":%d}", s_pending_frame_id, frames_run);
    send_response(text);
  }
  s_pending_frame_id = -1;
}

// ---- Services for game command handlers ------------------------------------------

void cmd_send_response(const char* json) { send_response(json); }

void cmd_send_err(int32_t id, const char* message) { send_err(id, message); }

uint32_t cmd_server_current_frame(void) { return s_current_frame; }

uint32_t cmd_server_current_a7(void) { return g_cpu.a[7]; }

uint32_t cmd_server_stack_read32(uint32_t address) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < 4; ++i) value = (value << 8) | g_ram[(address + i) & 0xFFFFu];
  return value;
}

// ---- Shutdown ----------------------------------------------------------------------

void cmd_server_shutdown(void) {
  platform_socket_close(s_client);
  s_client = PLATFORM_SOCKET_NONE;
  platform_socket_close(s_listen);
  s_listen = PLATFORM_SOCKET_NONE;
  free(s_queue.bytes);
  s_queue = SendQueue{};
  s_recv_len = 0;
  platform_socket_cleanup();
  const int32_t misses = genesis_write_dispatch_miss_evidence();
  if (misses > 0)
    fprintf(stderr, "[cmd] %d unique dispatch misses (this build, all sessions) in dispatch_misses.toml\n", misses);
  fprintf(stderr, "[cmd] Shutdown\n");
}

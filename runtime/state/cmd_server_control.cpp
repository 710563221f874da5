// The built-in commands in dispatch order, and those that drive execution:
// pause (refused), continue, owner_review, ping, the work-RAM watchpoints,
// run_frames, set_input and quit. The frame history and live snapshot rows
// are in cmd_server_history.cpp, the live machine rows in
// cmd_server_machine.cpp, the file, view and sound rows in
// cmd_server_files.cpp, the trace rows in cmd_server_trace.cpp.
//
// Sections: execution control; watchpoints; the table.
#include <cstdio>
#include <cstring>

#include "runtime/cpu/glue.h"
#include "runtime/state/cmd_server_internal.h"

// Eight slots at most, each tying a guest address to the last byte seen there. cmd_watch fills a
// free slot, cmd_watch_scan compares every active slot with work RAM and sends a notice on a
// difference, and cmd_unwatch or cmd_watch_clear frees slots again. Only the low 16 bits of an
// address choose the byte, while the full value is kept for matching.
CmdWatchpoint s_watchpoints[CMD_WATCHPOINTS];

namespace {

// ---- Execution control --------------------------------------------------------

void cmd_pause(int32_t id, const char*, CmdPollResult*) {
  // Always an error reply; no execution state is touched, so a client cannot hold the game this
  // way.
  send_err(id,
           "pause is disabled by policy; query the always-on rings (frame_timeseries / get_frame / rdb_*) for the "
           "window of interest. If the ring is too small, enlarge it.");
}

// Releases an owner review hold and drops a step still in progress. The step's own request is
// answered with an error first, because clearing its id leaves nothing to answer it later; -1
// means no step request is waiting.
void cmd_continue(int32_t id, const char*, CmdPollResult*) {
  if (s_owner_step_id >= 0) send_err(s_owner_step_id, "owner review step cancelled by continue");
  s_owner_step_id = -1;
  s_owner_review.step_remaining = 0;
  s_owner_review.step_requested = 0;
  s_owner_review.paused = 0;
  send_ok(id);
}

bool blank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// The step size of owner_review: 1 when "frames" is absent; a single digit
// 1-8 followed by a comma, a closing brace or the end of the line (blanks
// around it allowed); 0 for anything else.
int32_t step_frames(const char* line) {
  // Examples: 4} gives 4, while 12 reads the 1, then meets the 2 where a terminator must stand and
  // gives 0. A quoted "3" also gives 0, since the quote is not a digit.
  const char* p = json_member(line, "frames");
  if (!p) return 1;
  while (blank(*p) || *p == ':') ++p;
  if (*p < '1' || *p > '8') return 0;
  const int32_t size = *p++ - '0';
  while (blank(*p)) ++p;
  return *p == ',' || *p == '}' || *p == 0 ? size : 0;
}

// The frame number here is owner review's count of completed frames, not the recorded frame number
// that ping reports.
void owner_reply(int32_t id, bool paused) {
  char text[128];
  snprintf(text, sizeof text, "{\"id\":%d,\"ok\":true,\"owner_review\":true,\"paused\":%s,\"current_frame\":%u}", id,
           paused ? "true" : "false", s_owner_completed_frames);
  send_response(text);
}

void cmd_owner_review(int32_t id, const char* line, CmdPollResult*) {
  if (!s_owner_review.enabled) {
    send_err(id, "owner review requires GENESIS_OWNER_REVIEW=1");
    return;
  }
  // While a step runs, even pause and play are refused, so its countdown and waiting id stay
  // consistent; continue is the way to cancel it.
  if (s_owner_review.step_remaining) {
    send_err(id, "owner review step already pending");
    return;
  }
  char action[16];
  json_get_str(line, "action", action, sizeof action - 1);
  // Parsed for every action but tested only for step, so a bad frames value does not stop pause or
  // play.
  const int32_t size = step_frames(line);
  if (strcmp(action, "pause") == 0) {
    s_owner_review.paused = 1;
    owner_reply(id, true);
  } else if (strcmp(action, "play") == 0) {
    s_owner_review.paused = 0;
    owner_reply(id, false);
  } else if (strcmp(action, "step") == 0 && size >= 1 && size <= int32_t(CMD_OWNER_STEP_MAX)) {
    // Answered by cmd_server_owner_review_frame_done once the frames ran.
    s_owner_review.step_requested = s_owner_review.step_remaining = size;
    // Keeps the hold in force, so the game stands still again once the step has used up its
    // frames.
    s_owner_review.paused = 1;
    s_owner_step_id = id;
  } else {
    send_err(id, "owner review action must be pause/play/step; step frames must be 1-8 offline");
  }
}

void cmd_ping(int32_t id, const char*, CmdPollResult*) {
  char text[64];
  snprintf(text, sizeof text, "{\"id\":%d,\"ok\":true,\"frame\":%u}", id, s_current_frame);
  send_response(text);
}

// Only records the request: the frame loop runs the frames later. A missing count falls to 0 and
// is refused, and a refused count leaves an earlier pending request untouched.
void cmd_run_frames(int32_t id, const char* line, CmdPollResult* result) {
  const int32_t count = json_get_int(line, "count", 0);
  if (count < 1 || count > int32_t(CMD_RUN_FRAMES_MAX)) {
    send_err(id, "count must be 1-36000");
    return;
  }
  // Answered by cmd_server_send_frame_result after the extra frames.
  if (s_pending_frame_id >= 0) send_err(s_pending_frame_id, "run_frames superseded by a later request");
  // The newer request replaces the older one instead of adding to it: 100 followed by 20 in the
  // same poll leaves 20 frames to run.
  s_pending_frame_id = id;
  result->run_frames = count;
}

void cmd_set_input(int32_t id, const char* line, CmdPollResult* result) {
  char text[32];
  // Wide enough for both sources: the full unsigned range from a hex string and a negative plain
  // number, so one range check covers both.
  int64_t keys;
  if (json_get_str(line, "keys", text, sizeof text - 1)) {
    if (strcmp(text, "off") == 0 || strcmp(text, "release") == 0) {
      result->release = 1;
      send_ok(id);
      return;
    }
    // A string is read as hex and a bare number as decimal: "10" means 0x10, but 10 means 0x0A.
    keys = hex_to_u32(text);
  } else {
    keys = json_get_int(line, "keys", 0);
  }
  if (keys < 0 || keys > 0xFF) {
    send_err(id, "keys must be 0-FF");
    return;
  }
  // A value of 0 still counts as new input with no key held, which is reported separately from a
  // release.
  result->set_input = 1;
  result->keys = uint8_t(keys);
  send_ok(id);
}

// Only raises the flag after replying; ending the run is left to the frame loop.
void cmd_quit(int32_t id, const char*, CmdPollResult* result) {
  send_ok(id);
  result->quit = 1;
}

// ---- Watchpoints ---------------------------------------------------------------

void cmd_watch(int32_t id, const char* line, CmdPollResult*) {
  char text[32];
  if (!json_get_str(line, "addr", text, sizeof text - 1)) {
    send_err(id, "missing addr");
    return;
  }
  const uint32_t address = hex_to_u32(text);
  for (uint32_t slot = 0; slot < CMD_WATCHPOINTS; ++slot) {
    CmdWatchpoint& w = s_watchpoints[slot];
    if (w.active) continue;
    // The current byte becomes the baseline, so only later changes are reported. Address 0xFF1234
    // watches offset 0x1234. Duplicates are not looked for: the same address watched twice takes
    // two slots and gives two notices per change.
    w = CmdWatchpoint{address, g_ram[address & 0xFFFFu], 1};
    char reply[96];
    snprintf(reply, sizeof reply, "{\"id\":%d,\"ok\":true,\"slot\":%u,\"addr\":\"0x%04X\"}", id, slot, address);
    send_response(reply);
    return;
  }
  send_err(id, "all 8 watchpoint slots full");
}

void cmd_unwatch(int32_t id, const char* line, CmdPollResult*) {
  char text[32];
  if (!json_get_str(line, "addr", text, sizeof text - 1)) {
    send_err(id, "missing addr");
    return;
  }
  // The stored value itself, not the offset it watches.
  const uint32_t address = hex_to_u32(text);
  // A watch set as FF1234 is not found by 1234, though both read the same byte. One request clears
  // one slot, so a duplicate needs a second.
  for (CmdWatchpoint& w : s_watchpoints) {
    if (!w.active || w.address != address) continue;
    w.active = 0;
    char reply[80];
    snprintf(reply, sizeof reply, "{\"id\":%d,\"ok\":true,\"cleared\":\"0x%04X\"}", id, address);
    send_response(reply);
    return;
  }
  send_err(id, "watchpoint not found");
}

// ---- The table -----------------------------------------------------------------

const CmdBuiltin kBuiltins[] = {
    {"pause", cmd_pause},
    {"continue", cmd_continue},
    {"owner_review", cmd_owner_review},
    {"ping", cmd_ping},
    {"save_state", cmd_save_state},
    {"load_state", cmd_load_state},
    {"screenshot", cmd_screenshot},
    {"video_configure", cmd_video_configure},
    {"ws_set", cmd_ws_set},
    {"get_registers", cmd_get_registers},
    {"crash_trail", cmd_crash_trail},
    {"read_memory", cmd_read_memory},
    {"write_memory", cmd_write_memory},
    {"read_ram", cmd_read_ram},
    {"tervik_history", cmd_tervik_history},
    {"vblank_info", cmd_vblank_info},
    {"frame_info", cmd_frame_info},
    {"frame_range", cmd_frame_range},
    {"watch", cmd_watch},
    {"unwatch", cmd_unwatch},
    {"run_frames", cmd_run_frames},
    {"set_input", cmd_set_input},
    {"addr_history", cmd_addr_history},
    {"read_vram", cmd_read_vram},
    {"read_cram", cmd_read_cram},
    {"dump_vram", cmd_dump_vram},
    {"audio_stats", cmd_audio_stats},
    {"audio_delivery_dump", cmd_audio_delivery_dump},
    {"audio_wav", cmd_audio_wav},
    {"snd_dump", cmd_snd_dump},
    {"io_log", cmd_io_log},
    {"read_joypad_port", cmd_read_joypad_port},
    {"frame_performance", cmd_frame_performance},
    {"get_frame", cmd_get_frame},
    {"frame_timeseries", cmd_frame_timeseries},
    {"z80_state", cmd_z80_state},
    {"read_z80_ram", cmd_read_z80_ram},
    {"fm_state", cmd_chip_state},
    {"psg_state", cmd_chip_state},
    {"vdp_state", cmd_vdp_state},
    {"vdp_events", cmd_vdp_events},
    {"read_vsram", cmd_read_vsram},
    {"dispatch_miss_info", cmd_dispatch_miss_info},
    {"coverage_dump", cmd_coverage_dump},
    {"fm_trace", cmd_fm_trace},
    {"memory_write_log", cmd_memory_write_log},
    {"quit", cmd_quit},
};
// Adding or removing a row stops the build until this count is changed too.
static_assert(sizeof kBuiltins / sizeof kBuiltins[0] == 47, "the built-in commands");

}  // namespace

// The table is static, so the pointer stays valid for the whole run.
const CmdBuiltin* cmd_builtins(size_t* count) {
  *count = sizeof kBuiltins / sizeof kBuiltins[0];
  return kBuiltins;
}

// Sees only the difference between two scans: a byte that goes from 5 to 9 and back to 5 in
// between gives no notice.
void cmd_watch_scan(void) {
  for (CmdWatchpoint& w : s_watchpoints) {
    if (!w.active) continue;
    const uint32_t offset = w.address & 0xFFFFu;
    const uint8_t now = g_ram[offset];
    if (now == w.last) continue;
    char notice[112];
    // Carries no id, which sets it apart from replies to requests, and shows the 16-bit offset
    // where cmd_watch echoes the full address.
    snprintf(notice, sizeof notice, "{\"watchpoint\":{\"addr\":\"0x%04X\",\"old\":%u,\"new\":%u,\"frame\":%u}}",
             offset, unsigned(w.last), unsigned(now), s_current_frame);
    // The new value becomes the baseline, so one change is reported once.
    w.last = now;
    send_response(notice);
  }
}

void cmd_watch_clear(void) {
  for (CmdWatchpoint& w : s_watchpoints) w = CmdWatchpoint{};
}

// The command server's live looks at the machine: the 68000 registers, the
// crash report's block trail, guest memory through the bus's peek and poke
// and work RAM by offset, the frame counters, the dispatch misses, the
// I/O-port log switch, the pad probe of port 1, VRAM, CRAM and VSRAM, and
// the fixed refusals of the chip-state and coverage commands.
//
// Sections: CPU and core; guest memory; the pad probe; video memory;
// refusals.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/cpu/ferrox_dispatch.h"
#include "runtime/cpu/glue.h"
#include "runtime/host/crash_report.h"
#include "runtime/machine/machine.h"
#include "runtime/machine/vdp.h"
#include "runtime/state/cmd_server_internal.h"
#include "runtime/state/diagnostic_replay.h"

namespace {

enum : uint32_t {
  CMD_READ_MAX = 4096,         // bytes of one read
  CMD_TRAIL_REPLY = 10368,     // crash_trail's reply, NUL included
  CMD_TRAIL_ENTRY_MAX = 191,   // characters of one trail entry
  CMD_TRAIL_NAME_MAX = 120,    // characters of a block's name before escaping
  CMD_HEX_MAX = 8191,          // characters of write_memory's "hex"
};

// "addr" as a hexadecimal string; false after the error reply.
bool hex_addr(int32_t id, const char* line, uint32_t* out) {
  char text[32];
  if (!json_get_str(line, "addr", text, sizeof text - 1)) {
    send_err(id, "missing addr");
    return false;
  }
  *out = hex_to_u32(text);
  return true;
}

// "size" of a read (default fallback, a non-number too); false after the
// error reply when it is outside 1..4096.
bool read_size(int32_t id, const char* line, int32_t fallback, int32_t* out) {
  *out = json_get_int(line, "size", fallback);
  if (*out < 1 || *out > int32_t(CMD_READ_MAX)) {
    send_err(id, "size must be 1-4096");
    return false;
  }
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// ---- CPU and core ---------------------------------------------------------------

void cmd_get_registers(int32_t id, const char*, CmdPollResult*) {
  M68kSnapshot m;
  m68k_snapshot(&m);
  char text[640];
  snprintf(text, sizeof text,
           "{\"id\":%d,\"ok\":true,\"D0\":%u,\"D1\":%u,\"D2\":%u,\"D3\":%u,\"D4\":%u,\"D5\":%u,\"D6\":%u,\"D7\":%u,"
           "\"A0\":%u,\"A1\":%u,\"A2\":%u,\"A3\":%u,\"A4\":%u,\"A5\":%u,\"A6\":%u,\"A7\":%u,\"PC\":%u,\"SR\":%u,"
           "\"USP\":%u,\"C\":%d,\"V\":%d,\"Z\":%d,\"N\":%d,\"X\":%d,\"S\":%d,\"imask\":%d}",
           id, m.d[0], m.d[1], m.d[2], m.d[3], m.d[4], m.d[5], m.d[6], m.d[7], m.a[0], m.a[1], m.a[2], m.a[3], m.a[4],
           m.a[5], m.a[6], m.a[7], m.pc, unsigned(m.sr), m.usp, m.c, m.v, m.z, m.n, m.x, m.s, m.imask);
  send_response(text);
}

// The newest blocks of the trail, oldest first, with their names. Names are
// escaped; an entry longer than 191 characters, or one that would leave no
// room for the closing, ends the list.
void cmd_crash_trail(int32_t id, const char*, CmdPollResult*) {
  uint32_t blocks[CRASH_REPORT_TRAIL];
  uint32_t total = 0;
  const uint32_t n = crash_report_recent_blocks(blocks, CRASH_REPORT_TRAIL, &total);
  static char reply[CMD_TRAIL_REPLY];
  size_t length = size_t(snprintf(reply, sizeof reply, "{\"id\":%d,\"ok\":true,\"total\":%u,\"blocks\":[", id, total));
  for (uint32_t i = 0; i < n; ++i) {
    const char* found = crash_report_lookup(blocks[i]);
    char name[CMD_TRAIL_NAME_MAX + 1];
    snprintf(name, sizeof name, "%s", found ? found : "");
    char escaped[CMD_ECHO_MAX + 1];
    json_escape(name, escaped);
    char entry[CMD_TRAIL_ENTRY_MAX + 1];
    const int written = snprintf(entry, sizeof entry, "%s{\"addr\":\"%06X\",\"name\":\"%s\"}", i ? "," : "",
                                 blocks[i], escaped);
    if (written < 0 || written > int(CMD_TRAIL_ENTRY_MAX)) break;
    if (length + size_t(written) + 3 > sizeof reply) break;
    memcpy(reply + length, entry, size_t(written) + 1);
    length += size_t(written);
  }
  memcpy(reply + length, "]}", 3);
  send_response(reply);
}

void cmd_vblank_info(int32_t id, const char*, CmdPollResult*) {
  char text[192];
  snprintf(text, sizeof text,
           "{\"id\":%d,\"ok\":true,\"cycle_accum\":%u,\"threshold\":%u,\"imask\":%d,\"frame_count\":%llu}", id,
           g_cycle_accumulator, g_vblank_threshold, (g_cpu.sr >> 8) & 7,
           static_cast<unsigned long long>(g_frame_count));
  send_response(text);
}

void cmd_dispatch_miss_info(int32_t id, const char*, CmdPollResult*) {
  JsonBuilder jb;
  if (!jb_init(&jb)) {
    send_err(id, "alloc failed");
    return;
  }
  jb_printf(&jb, "{\"id\":%d,\"ok\":true,\"count\":%u,\"unique_count\":%d,\"last_addr\":%u,\"last_frame\":%llu,\"unique\":[",
            id, g_miss_count_any, g_miss_unique_count, g_miss_last_addr,
            static_cast<unsigned long long>(g_miss_last_frame));
  const int32_t unique = g_miss_unique_count < int32_t(FERROX_MISS_UNIQUE_MAX) ? g_miss_unique_count
                                                                              : int32_t(FERROX_MISS_UNIQUE_MAX);
  for (int32_t i = 0; i < unique; ++i) jb_printf(&jb, i ? ",%u" : "%u", g_miss_unique_addrs[i]);
  jb_printf(&jb, "]}");
  jb_send(id, &jb);
}

// A number 0 or more sets the switch and restarts the count; anything else
// only reports.
void cmd_io_log(int32_t id, const char* line, CmdPollResult*) {
  const int32_t enable = json_get_int(line, "enable", -1);
  if (enable >= 0) {
    s_io_log_enabled = enable;
    s_io_log_count = 0;
  }
  char text[96];
  snprintf(text, sizeof text, "{\"id\":%d,\"ok\":true,\"enabled\":%d,\"logged\":%d}", id, s_io_log_enabled,
           int32_t(s_io_log_count));
  send_response(text);
}

// ---- Guest memory -----------------------------------------------------------------

void cmd_read_memory(int32_t id, const char* line, CmdPollResult*) {
  uint32_t address;
  int32_t size;
  if (!hex_addr(id, line, &address) || !read_size(id, line, 16, &size)) return;
  address &= 0xFFFFFFu;
  uint8_t bytes[CMD_READ_MAX];
  for (int32_t i = 0; i < size; ++i) bytes[i] = glue_peek8(address + uint32_t(i));
  JsonBuilder jb;
  if (!jb_init(&jb)) {
    send_err(id, "alloc failed");
    return;
  }
  jb_printf(&jb, "{\"id\":%d,\"ok\":true,\"addr\":\"0x%06X\",\"size\":%d,\"hex\":", id, address, size);
  jb_append_hex_upper(&jb, bytes, size_t(size));
  jb_printf(&jb, "}");
  jb_send(id, &jb);
}

void cmd_read_ram(int32_t id, const char* line, CmdPollResult*) {
  uint32_t offset;
  int32_t size;
  if (!hex_addr(id, line, &offset) || !read_size(id, line, 16, &size)) return;
  offset &= 0xFFFFu;
  uint8_t bytes[CMD_READ_MAX];
  for (int32_t i = 0; i < size; ++i) bytes[i] = g_ram[(offset + uint32_t(i)) & 0xFFFFu];
  JsonBuilder jb;
  if (!jb_init(&jb)) {
    send_err(id, "alloc failed");
    return;
  }
  jb_printf(&jb, "{\"id\":%d,\"ok\":true,\"addr\":\"0x%04X\",\"size\":%d,\"hex\":", id, offset, size);
  jb_append_hex_upper(&jb, bytes, size_t(size));
  jb_printf(&jb, "}");
  jb_send(id, &jb);
}

// Every whole pair must be two hex digits before anything is written, so a
// typo never lands a guessed byte in the guest; a trailing odd digit is left
// out.
void cmd_write_memory(int32_t id, const char* line, CmdPollResult*) {
  uint32_t address;
  if (!hex_addr(id, line, &address)) return;
  static char hex[CMD_HEX_MAX + 1];
  if (!json_get_str(line, "hex", hex, CMD_HEX_MAX)) {
    send_err(id, "missing hex data");
    return;
  }
  const size_t pairs = strlen(hex) / 2;
  for (size_t i = 0; i < 2 * pairs; ++i) {
    if (hex_digit(hex[i]) < 0) {
      send_err(id, "invalid hex data");
      return;
    }
  }
  static uint8_t bytes[CMD_HEX_MAX / 2];
  for (size_t i = 0; i < pairs; ++i) {
    bytes[i] = uint8_t(hex_digit(hex[2 * i]) << 4 | hex_digit(hex[2 * i + 1]));
    glue_poke8(address + uint32_t(i), bytes[i]);
  }
  genesis_replay_guest_bytes(address, bytes, pairs);
  char text[64];
  snprintf(text, sizeof text, "{\"id\":%d,\"ok\":true,\"bytes_written\":%d}", id, int32_t(pairs));
  send_response(text);
}

// ---- The pad probe ------------------------------------------------------------------

// Port 1 read as the game's pad routine reads it (TH low, then TH high)
// through the bus, with the port's protocol state put back afterwards so the
// game's next read sees nothing of it.
void cmd_read_joypad_port(int32_t id, const char*, CmdPollResult*) {
  GenesisBus& bus = g_machine.bus_io;
  const uint8_t data = bus.io_data[0];
  const uint8_t last_th = bus.last_th[0];
  const uint8_t th_count = bus.th_count[0];
  const uint64_t th_edge_time = bus.th_edge_time[0];
  const uint8_t th_armed = bus.th_armed[0];
  glue_poke8(0xA10003, 0x00);
  const uint8_t phase0 = glue_peek8(0xA10003);
  glue_poke8(0xA10003, 0x40);
  const uint8_t phase1 = glue_peek8(0xA10003);
  bus.io_data[0] = data;
  bus.last_th[0] = last_th;
  bus.th_count[0] = th_count;
  bus.th_edge_time[0] = th_edge_time;
  bus.th_armed[0] = th_armed;
  const uint8_t combined = uint8_t(((phase0 << 2) & 0xC0) | (phase1 & 0x3F));
  const uint8_t buttons = uint8_t(~combined);
  char text[256];
  snprintf(text, sizeof text,
           "{\"id\":%d,\"ok\":true,\"phase0_raw\":\"0x%02X\",\"phase1_raw\":\"0x%02X\",\"combined\":\"0x%02X\","
           "\"buttons\":\"0x%02X\",\"F604_held\":\"0x%02X\",\"F605_press\":\"0x%02X\"}",
           id, phase0, phase1, combined, buttons, g_ram[0xF604], g_ram[0xF605]);
  send_response(text);
}

// ---- Video memory --------------------------------------------------------------------

void cmd_read_vram(int32_t id, const char* line, CmdPollResult*) {
  uint32_t address;
  int32_t size;
  if (!hex_addr(id, line, &address) || !read_size(id, line, 32, &size)) return;
  if (uint64_t(address) + uint64_t(size) > sizeof g_machine.vdp.vram) {
    send_err(id, "addr+size exceeds 64KB VRAM");
    return;
  }
  JsonBuilder jb;
  if (!jb_init(&jb)) {
    send_err(id, "alloc failed");
    return;
  }
  jb_printf(&jb, "{\"id\":%d,\"ok\":true,\"addr\":\"0x%04X\",\"size\":%d,\"hex\":", id, address, size);
  jb_append_hex_upper(&jb, g_machine.vdp.vram + address, size_t(size));
  jb_printf(&jb, "}");
  jb_send(id, &jb);
}

void cmd_read_cram(int32_t id, const char*, CmdPollResult*) {
  char hex[64 * 4 + 1];
  for (int i = 0; i < 64; ++i) snprintf(hex + 4 * i, 5, "%04X", unsigned(g_machine.vdp.cram[i]));
  char text[320];
  snprintf(text, sizeof text, "{\"id\":%d,\"ok\":true,\"entries\":64,\"hex\":\"%s\"}", id, hex);
  send_response(text);
}

void cmd_read_vsram(int32_t id, const char*, CmdPollResult*) {
  JsonBuilder jb;
  if (!jb_init(&jb)) {
    send_err(id, "alloc failed");
    return;
  }
  jb_printf(&jb, "{\"id\":%d,\"ok\":true,\"vsram\":[", id);
  for (uint32_t i = 0; i < 64; ++i)
    jb_printf(&jb, i ? ",%u" : "%u", i < GVDP_VSRAM_ENTRIES ? unsigned(g_machine.vdp.vsram[i]) : 0u);
  jb_printf(&jb, "]}");
  jb_send(id, &jb);
}

// ---- Refusals ---------------------------------------------------------------------------

void cmd_chip_state(int32_t id, const char*, CmdPollResult*) {
  send_err(id, "chip-state snapshot is dev/oracle-only (not on the own backend)");
}

void cmd_coverage_dump(int32_t id, const char*, CmdPollResult*) {
  send_err(id, "coverage_dump only available in interpreter mode");
}

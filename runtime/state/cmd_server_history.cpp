// The command server's look back: the 600-frame history ring with its
// snapshot records, the timing ring, the reply objects built from snapshots,
// the commands that read them, the live Z80 and VDP commands and the read of
// the VDP's event ring.
//
// Sections: the rings; snapshots; recording; reply objects; range lists;
// frame commands; live commands; VDP events.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/cpu/glue.h"
#include "runtime/host/game_spec.h"
#include "runtime/machine/machine.h"
#include "runtime/machine/vdp.h"
#include "runtime/machine/z80.h"
#include "runtime/state/cmd_server_internal.h"

// Recording copies the whole machine into one ring slot per frame, and the commands turn those
// copies into JSON text. A frame goes in through cmd_server_record_frame, which runs the snapshot
// functions one after another. It comes out through cmd_history_frame, which compares the slot's
// own frame number, so a reader gets null and not another frame's data. The live commands bypass
// the ring and run the same snapshot and JSON functions on a temporary record. A reply is built in
// a JsonBuilder and handed to jb_send, which also frees it. The VDP's event ring is indexed here
// with CMD_EVENT_SLOTS, so both sizes must agree.
static_assert(uint32_t(CMD_EVENT_SLOTS) == uint32_t(GVDP_EVENT_SLOTS), "the VDP's event ring");

// ---- The rings -------------------------------------------------------------------

FrameHistoryRecord* s_frame_history;
// A position, not a tally. If recording begins at frame 1000, this becomes 1001 although one
// record exists.
uint32_t s_history_count;
CmdFrameTiming s_frame_timing[CMD_HISTORY_FRAMES];
// Counts calls, independent of frame numbers. Entry 600 goes to slot 0 and replaces entry 0.
uint32_t s_timing_count;

namespace {

// The ring, once for the run (about 84 MB). Every slot starts with a frame
// number no recorded frame can have, so an untouched slot never passes for
// frame 0.
bool history_ring(void) {
  static bool s_failed;
  if (s_frame_history) return true;
  if (s_failed) return false;
  s_frame_history = static_cast<FrameHistoryRecord*>(calloc(CMD_HISTORY_FRAMES, sizeof(FrameHistoryRecord)));
  if (!s_frame_history) {
    s_failed = true;
    fprintf(stderr, "[cmd] no memory for the frame history; frames stay unavailable\n");
    return false;
  }
  for (uint32_t i = 0; i < CMD_HISTORY_FRAMES; ++i) s_frame_history[i].frame = UINT32_MAX;
  return true;
}

}  // namespace

const FrameHistoryRecord* cmd_history_frame(uint32_t frame) {
  if (!s_frame_history || s_history_count == 0) return nullptr;
  // With a count of 1000 the window is frames 400 to 999. Up to 600 the start is 0, because the
  // unsigned subtraction would wrap.
  const uint32_t oldest = s_history_count > CMD_HISTORY_FRAMES ? s_history_count - CMD_HISTORY_FRAMES : 0;
  if (frame < oldest || frame >= s_history_count) return nullptr;
  const FrameHistoryRecord* r = &s_frame_history[frame % CMD_HISTORY_FRAMES];
  // The window test alone is not enough when frame numbers jump. After frames 0 to 9 and then 700,
  // frame 605 lies inside the window, but its slot 5 still holds frame 5, so the answer is null.
  return r->frame == frame ? r : nullptr;
}

// The frame number is stored as plain data and does not choose the slot. The copy takes the size
// of t.us, so durations must really hold eight values.
void cmd_server_record_timing(uint32_t frame, const uint32_t durations[8]) {
  CmdFrameTiming& t = s_frame_timing[s_timing_count % CMD_HISTORY_FRAMES];
  t.frame = frame;
  memcpy(t.us, durations, sizeof t.us);
  s_timing_count += 1;
}

// ---- Snapshots ---------------------------------------------------------------------
// Each fills every field of its record.

void m68k_snapshot(M68kSnapshot* out) {
  const M68kCpu& cpu = g_cpu;
  memcpy(out->d, cpu.d, sizeof out->d);
  memcpy(out->a, cpu.a, sizeof out->a);
  out->usp = cpu.usp;
  out->pc = cpu.pc;
  out->sr = cpu.sr;
  out->c = cpu.sr & 1;
  out->v = (cpu.sr >> 1) & 1;
  out->z = (cpu.sr >> 2) & 1;
  out->n = (cpu.sr >> 3) & 1;
  out->x = (cpu.sr >> 4) & 1;
  out->s = (cpu.sr >> 13) & 1;
  out->imask = (cpu.sr >> 8) & 7;
}

void z80_snapshot(Z80Snapshot* out) {
  const Z80Cpu& z = g_machine.z80;
  const GenesisBus& bus = g_machine.bus_io;
  out->a = z.a;
  out->f = z80_get_f(&z);  // the core keeps the flags in reverse bit order
  out->b = z.b;
  out->c = z.c;
  out->d = z.d;
  out->e = z.e;
  out->h = z.h;
  out->l = z.l;
  out->a_ = z.a_;
  out->f_ = z.f_;  // stored in the F layout already
  out->b_ = z.b_;
  out->c_ = z.c_;
  out->d_ = z.d_;
  out->e_ = z.e_;
  out->h_ = z.h_;
  out->l_ = z.l_;
  // The core holds IX and IY as 16-bit words and the record holds halves: 0x1234 becomes ixh 0x12
  // and ixl 0x34.
  out->ixh = uint8_t(z.ix >> 8);
  out->ixl = uint8_t(z.ix);
  out->iyh = uint8_t(z.iy >> 8);
  out->iyl = uint8_t(z.iy);
  out->i = z.i;
  out->r = z.r;
  out->sp = z.sp;
  out->pc = z.pc;
  out->iff = (z.state & Z80_STATE_IFF1) ? 1 : 0;
  out->irq_pending = (z.state & Z80_STATE_INT_PENDING) ? 1 : 0;
  memcpy(out->ram, bus.z80_ram, sizeof out->ram);
  out->bus_requested = bus.busreq;
  // The bus stores the opposite sense, a released flag, so zero there is reported as held.
  out->reset_held = bus.reset_released == 0 ? 1 : 0;
  out->bank = uint16_t(bus.bank);
}

void vdp_snapshot(VdpSnapshot* out) {
  static const uint8_t kWidthShift[4] = {5, 6, 6, 7};
  static const uint8_t kHeightMask[4] = {31, 63, 63, 127};
  const GenesisVdp& vdp = g_machine.vdp;
  const uint8_t* r = vdp.regs;
  // Table registers hold the upper address bits. R2 = 0x30 gives 0xC000, and the mask drops
  // register bits that are not part of the plane's 8 KB step.
  out->plane_a = (uint32_t(r[2]) << 10) & 0xE000;
  out->plane_b = (uint32_t(r[4]) << 13) & 0xFFFF;
  out->window = (uint32_t(r[3]) << 10) & 0xF800;
  // R5 = 0x7C gives 0xF800. The mask keeps the result inside the 64 KB of VRAM, since a full byte
  // shifted by 9 needs 17 bits.
  out->sprite_table = (uint32_t(r[5]) << 9) & 0xFFFF;
  out->hscroll = (uint32_t(r[13]) << 10) & 0xFFFF;
  out->access_addr = vdp.addr;
  out->access_code = vdp.code;
  out->increment = r[15];
  out->display = (r[1] >> 6) & 1;
  out->vint = (r[1] >> 5) & 1;
  out->hint = (r[0] >> 4) & 1;
  out->h40 = (r[12] & 0x81) ? 1 : 0;  // either RS bit selects 40 cells
  out->v30 = (r[1] >> 3) & 1;
  out->shadow_hl = (r[12] >> 3) & 1;
  out->bg_color = r[7] & 0x3F;
  out->hint_int = r[10];
  // The shift is log2 of the cells per row: R16 = 0x11 gives 6 for 64 cells, and a height mask of
  // 63. Size code 2 is treated like code 1 in both tables.
  out->plane_w_shift = kWidthShift[r[16] & 3];
  out->plane_h_mask = kHeightMask[(r[16] >> 4) & 3];
  out->hscroll_mask = r[11] & 3;
  out->vscroll_mode = (r[11] >> 2) & 1;
  out->in_vblank = vdp.vblank;
  out->dma = (r[1] >> 4) & 1;
  out->dma_mode = r[23] >> 6;
  // The raw register pair, R19 low and R20 high. Zero stays zero here, although the VDP takes it
  // as 65536.
  out->dma_len = uint16_t(r[19] + r[20] * 256);
  // Bit 7 of R23 belongs to the DMA mode and is masked off. The registers count words, and the
  // value is not doubled: 0x7F, 0x80, 0x00 give 0x7F8000, which is byte address 0xFF0000.
  out->dma_src = (uint32_t(r[23] & 0x7F) << 16) + uint32_t(r[22]) * 256 + r[21];
  memcpy(out->vram, vdp.vram, sizeof out->vram);
  memcpy(out->cram, vdp.cram, sizeof out->cram);
  // The size comes from the live array, which is shorter than the record's. Using the record's
  // size would read past its end.
  memcpy(out->vsram, vdp.vsram, sizeof vdp.vsram);
  // The tail must be cleared explicitly, because the live commands pass records from malloc with
  // undefined contents.
  memset(out->vsram + GVDP_VSRAM_ENTRIES, 0, sizeof out->vsram - sizeof vdp.vsram);
}

// A length of 0 makes get_frame print an empty hex string, and makes the "fm[" series give 0 for a
// recorded frame.
void fm_snapshot(FmSnapshot* out) { memset(out, 0, sizeof *out); }

void psg_snapshot(PsgSnapshot* out) { memset(out, 0, sizeof *out); }

void wram_snapshot(uint8_t out[65536]) { memcpy(out, g_ram, 65536); }

// ---- Recording ------------------------------------------------------------------------

void cmd_server_record_frame(uint32_t frame) {
  s_current_frame = frame;
  if (!history_ring()) return;
  FrameHistoryRecord* r = &s_frame_history[frame % CMD_HISTORY_FRAMES];
  // Every part is written whole below, which clears the record as well.
  r->frame = frame;
  r->verify_pass = -1;
  m68k_snapshot(&r->m68k);
  z80_snapshot(&r->z80);
  vdp_snapshot(&r->vdp);
  fm_snapshot(&r->fm);
  psg_snapshot(&r->psg);
  wram_snapshot(r->wram);
  // Cleared before the hook because the hook is optional and the slot may hold an older frame's
  // block. Without a hook the game fields read as zeros.
  memset(&r->game, 0, sizeof r->game);
  if (g_game_spec.cmd_frame_record) g_game_spec.cmd_frame_record(&r->game);
  // Set last, once the record is filled. It follows frame downwards too: recording frame 50 after
  // frame 1000 makes the count 51, and higher frames then become unavailable.
  s_history_count = frame + 1;
}

// ---- Reply objects ----------------------------------------------------------------------

bool cmd_include_has(const char* list, const char* token) {
  if (!list) return false;
  const size_t n = strlen(token);
  for (const char* p = list;;) {
    const char* comma = strchr(p, ',');
    const size_t length = comma ? size_t(comma - p) : strlen(p);
    if (length == n && strncmp(p, token, n) == 0) return true;
    if (!comma) return false;
    p = comma + 1;
  }
}

namespace {

// Like the other json_ object writers here, this adds one named member without a comma before or
// after it. The caller places the separators.
void json_m68k(JsonBuilder* jb, const M68kSnapshot& m) {
  jb_printf(jb, "\"m68k\":{\"D\":[%u,%u,%u,%u,%u,%u,%u,%u],\"A\":[%u,%u,%u,%u,%u,%u,%u,%u],", m.d[0], m.d[1],
            m.d[2], m.d[3], m.d[4], m.d[5], m.d[6], m.d[7], m.a[0], m.a[1], m.a[2], m.a[3], m.a[4], m.a[5], m.a[6],
            m.a[7]);
  jb_printf(jb,
            "\"USP\":%u,\"PC\":%u,\"SR\":%u,\"flags\":{\"C\":%u,\"V\":%u,\"Z\":%u,\"N\":%u,\"X\":%u,\"S\":%u,"
            "\"imask\":%u}}",
            m.usp, m.pc, unsigned(m.sr), unsigned(m.c), unsigned(m.v), unsigned(m.z), unsigned(m.n), unsigned(m.x),
            unsigned(m.s), unsigned(m.imask));
}

void json_z80(JsonBuilder* jb, const Z80Snapshot& z, bool ram) {
  jb_printf(jb,
            "\"z80\":{\"A\":%u,\"F\":%u,\"B\":%u,\"C\":%u,\"D\":%u,\"E\":%u,\"H\":%u,\"L\":%u,\"Ap\":%u,\"Fp\":%u,"
            "\"Bp\":%u,\"Cp\":%u,\"Dp\":%u,\"Ep\":%u,\"Hp\":%u,\"Lp\":%u,",
            z.a, z.f, z.b, z.c, z.d, z.e, z.h, z.l, z.a_, z.f_, z.b_, z.c_, z.d_, z.e_, z.h_, z.l_);
  jb_printf(jb,
            "\"IXH\":%u,\"IXL\":%u,\"IYH\":%u,\"IYL\":%u,\"I\":%u,\"R\":%u,\"SP\":%u,\"PC\":%u,\"iff\":%u,"
            "\"irq_pending\":%u,\"bus_requested\":%u,\"reset_held\":%u,\"bank\":%u",
            z.ixh, z.ixl, z.iyh, z.iyl, z.i, z.r, unsigned(z.sp), unsigned(z.pc), z.iff, z.irq_pending,
            z.bus_requested, z.reset_held, unsigned(z.bank));
  // The RAM is optional because its 8192 bytes become 16384 hex digits.
  if (ram) {
    jb_printf(jb, ",\"ram\":");
    jb_append_hex(jb, z.ram, sizeof z.ram);
  }
  jb_printf(jb, "}");
}

void json_words(JsonBuilder* jb, const uint16_t* words, size_t n) {
  for (size_t i = 0; i < n; ++i) jb_printf(jb, i ? ",%u" : "%u", unsigned(words[i]));
}

void json_chip(JsonBuilder* jb, const char* name, const uint8_t* raw, uint16_t len) {
  jb_printf(jb, "\"%s\":{\"len\":%u,\"raw\":", name, unsigned(len));
  jb_append_hex(jb, raw, len);
  jb_printf(jb, "}");
}

void json_game(JsonBuilder* jb, const GameFrameBlock& g) {
  jb_printf(jb,
            "\"game_data\":{\"tervik\":{\"version\":%u,\"game_mode\":%u,\"vblank_flag\":%u,\"joy_held\":%u,"
            "\"joy_press\":%u,\"scroll_x\":%u,\"x\":%u,\"y\":%u,\"xvel\":%d,\"yvel\":%d,\"inertia\":%d,"
            "\"routine\":%u,\"status\":%u,\"angle\":%u,\"obj_id\":%u,\"internal_frame\":%u},\"raw\":",
            g.version, g.game_mode, g.vblank_flag, g.joy_held, g.joy_press, unsigned(g.scroll_x), unsigned(g.x),
            unsigned(g.y), int(g.xvel), int(g.yvel), int(g.inertia), g.routine, g.status, g.angle, g.obj_id,
            g.internal_frame);
  // The first 64 bytes of the block as they lie in memory, so fields of several bytes appear in
  // the host's byte order. GameFrameBlock must not shrink below 64 bytes.
  jb_append_hex(jb, reinterpret_cast<const uint8_t*>(&g), 64);
  jb_printf(jb, "}");
}

}  // namespace

// The register values are printed regardless of include, which selects just the memories. The word
// "all" has no meaning here; cmd_get_frame translates it before calling. A null include selects
// none.
void json_vdp(JsonBuilder* jb, const VdpSnapshot* v, const char* include) {
  jb_printf(jb,
            "\"vdp\":{\"plane_a\":%u,\"plane_b\":%u,\"window\":%u,\"sprite_table\":%u,\"hscroll\":%u,"
            "\"access_addr\":%u,\"access_code\":%u,\"increment\":%u,\"display\":%u,\"vint\":%u,\"hint\":%u,"
            "\"h40\":%u,\"v30\":%u,\"shadow_hl\":%u,\"bg_color\":%u,\"hint_int\":%u,",
            v->plane_a, v->plane_b, v->window, v->sprite_table, v->hscroll, v->access_addr,
            unsigned(v->access_code), v->increment, v->display, v->vint, v->hint, v->h40, v->v30, v->shadow_hl,
            v->bg_color, v->hint_int);
  jb_printf(jb,
            "\"plane_w_shift\":%u,\"plane_h_mask\":%u,\"hscroll_mask\":%u,\"vscroll_mode\":%u,\"in_vblank\":%u,"
            "\"dma\":%u,\"dma_mode\":%u,\"dma_len\":%u,\"dma_src\":%u",
            v->plane_w_shift, v->plane_h_mask, v->hscroll_mask, v->vscroll_mode, v->in_vblank, v->dma,
            v->dma_mode, unsigned(v->dma_len), v->dma_src);
  if (cmd_include_has(include, "vram")) {
    jb_printf(jb, ",\"vram\":");
    jb_append_hex(jb, v->vram, sizeof v->vram);
  }
  if (cmd_include_has(include, "cram")) {
    jb_printf(jb, ",\"cram\":[");
    json_words(jb, v->cram, 64);
    jb_printf(jb, "]");
  }
  if (cmd_include_has(include, "vsram")) {
    jb_printf(jb, ",\"vsram\":[");
    // Prints the record's full 64 words, so the zero padding after the 40 real entries is part of
    // the reply.
    json_words(jb, v->vsram, 64);
    jb_printf(jb, "]");
  }
  jb_printf(jb, "}");
}

// ---- Range lists --------------------------------------------------------------------------

namespace {

// start and end of a frame range, validated; false after the error reply.
bool frame_span(int32_t id, const char* line, int32_t* start, int32_t* end) {
  *start = json_get_int(line, "start", -1);
  *end = json_get_int(line, "end", -1);
  if (*start < 0 || *end < 0 || *end < *start) {
    send_err(id, "invalid start/end");
    return false;
  }
  // Both ends are included, so 0 to 599 is 600 frames with a difference of 599. The earlier test
  // has ruled out negative values, so this subtraction cannot overflow.
  if (*end - *start > int32_t(CMD_HISTORY_FRAMES) - 1) {
    send_err(id, "max 600 frames per request");
    return false;
  }
  return true;
}

// A frame list: room for (end - start + 2) x 256 bytes at first, doubled
// whenever fewer than 512 remain after an entry.
bool list_begin(JsonBuilder* jb, int32_t start, int32_t end) {
  jb->capacity = size_t(end - start + 2) * 256;
  jb->text = static_cast<char*>(malloc(jb->capacity));
  jb->length = 0;
  jb->failed = jb->text == nullptr;
  if (jb->text) jb->text[0] = 0;
  return !jb->failed;
}

void list_room(JsonBuilder* jb) {
  if (jb->failed || jb->capacity - jb->length >= 512) return;
  // The result goes to a separate pointer because a failed realloc leaves the old block allocated.
  // jb->text must keep pointing at it so that jb_send can free it.
  char* text = static_cast<char*>(realloc(jb->text, jb->capacity * 2));
  if (!text) {
    jb->failed = true;
    return;
  }
  jb->text = text;
  jb->capacity *= 2;
}

// tervik_history's and frame_range's reply, entry by entry.
void frame_list(int32_t id, int32_t start, int32_t end, void (*entry)(JsonBuilder*, const FrameHistoryRecord&)) {
  JsonBuilder jb;
  if (!list_begin(&jb, start, end)) {
    send_err(id, "alloc failed");
    return;
  }
  jb_printf(&jb, "{\"id\":%d,\"ok\":true,\"frames\":[", id);
  for (int32_t f = start; f <= end; ++f) {
    if (f > start) jb_printf(&jb, ",");
    if (const FrameHistoryRecord* r = cmd_history_frame(uint32_t(f))) entry(&jb, *r);
    else jb_printf(&jb, "{\"frame\":%d,\"available\":false}", f);
    list_room(&jb);
  }
  jb_printf(&jb, "]}");
  jb_send(id, &jb);
}

void tervik_entry(JsonBuilder* jb, const FrameHistoryRecord& r) {
  const GameFrameBlock& g = r.game;
  jb_printf(jb,
            "{\"frame\":%u,\"x\":%u,\"y\":%u,\"xvel\":%d,\"yvel\":%d,\"inertia\":%d,\"routine\":%u,\"status\":%u,"
            "\"angle\":%u,\"game_mode\":%u,\"joy_held\":%u,\"joy_press\":%u}",
            r.frame, unsigned(g.x), unsigned(g.y), int(g.xvel), int(g.yvel), int(g.inertia), g.routine, g.status,
            g.angle, g.game_mode, g.joy_held, g.joy_press);
}

// The "joy" member is the held buttons; the newly pressed ones appear in tervik_entry alone.
void range_entry(JsonBuilder* jb, const FrameHistoryRecord& r) {
  const GameFrameBlock& g = r.game;
  jb_printf(jb, "{\"frame\":%u,\"game_mode\":%u,\"yvel\":%d,\"routine\":%u,\"joy\":%u,\"scroll_x\":%u}", r.frame,
            g.game_mode, int(g.yvel), g.routine, g.joy_held, unsigned(g.scroll_x));
}

}  // namespace

// ---- Frame commands -------------------------------------------------------------------

void cmd_frame_info(int32_t id, const char*, CmdPollResult*) {
  const uint32_t oldest = s_history_count > CMD_HISTORY_FRAMES ? s_history_count - CMD_HISTORY_FRAMES : 0;
  char text[128];
  snprintf(text, sizeof text, "{\"id\":%d,\"ok\":true,\"current_frame\":%u,\"oldest_frame\":%u,\"capacity\":%u}", id,
           s_history_count, oldest, unsigned(CMD_HISTORY_FRAMES));
  send_response(text);
}

void cmd_tervik_history(int32_t id, const char* line, CmdPollResult*) {
  int32_t start, end;
  if (frame_span(id, line, &start, &end)) frame_list(id, start, end, tervik_entry);
}

void cmd_frame_range(int32_t id, const char* line, CmdPollResult*) {
  int32_t start, end;
  if (frame_span(id, line, &start, &end)) frame_list(id, start, end, range_entry);
}

// Checks the request in full and then refuses it, so a malformed request gets the specific error
// first. The address text is not used further.
void cmd_addr_history(int32_t id, const char* line, CmdPollResult*) {
  char addr[32];
  if (!json_get_str(line, "addr", addr, sizeof addr - 1)) {
    send_err(id, "missing addr");
    return;
  }
  int32_t start, end;
  if (!frame_span(id, line, &start, &end)) return;
  send_err(id, "addr_history requires watchpoint recording (use watch + tervik_history for now)");
}

void cmd_frame_performance(int32_t id, const char*, CmdPollResult*) {
  JsonBuilder jb;
  if (!jb_init(&jb)) {
    send_err(id, "alloc failed");
    return;
  }
  jb_printf(&jb,
            "{\"id\":%d,\"ok\":true,\"columns\":[\"frame\",\"input_us\",\"machine_us\",\"chips_us\","
            "\"bookkeeping_us\",\"device_us\",\"persistence_us\",\"present_us\",\"vblank_us\"],\"rows\":[",
            id);
  // Rows run from oldest to newest. With 1000 entries n goes from 400 to 999, which reads slots
  // 400 to 599 and then 0 to 399.
  const uint32_t first = s_timing_count > CMD_HISTORY_FRAMES ? s_timing_count - CMD_HISTORY_FRAMES : 0;
  for (uint32_t n = first; n < s_timing_count; ++n) {
    const CmdFrameTiming& t = s_frame_timing[n % CMD_HISTORY_FRAMES];
    jb_printf(&jb, "%s[%u,%u,%u,%u,%u,%u,%u,%u,%u]", n > first ? "," : "", t.frame, t.us[0], t.us[1], t.us[2],
              t.us[3], t.us[4], t.us[5], t.us[6], t.us[7]);
  }
  jb_printf(&jb, "]}");
  jb_send(id, &jb);
}

void cmd_get_frame(int32_t id, const char* line, CmdPollResult*) {
  const int32_t frame = json_get_int(line, "frame", -1);
  if (frame < 0) {
    send_err(id, "missing or invalid frame");
    return;
  }
  // This points into the ring and is not a copy, so it must not be kept beyond this command: the
  // slot is rewritten when its turn comes round again.
  const FrameHistoryRecord* r = cmd_history_frame(uint32_t(frame));
  if (!r) {
    send_err(id, "frame not in ring buffer");
    return;
  }
  char include[256];
  // The result can be ignored because a missing member leaves include as an empty string, which
  // selects no optional part.
  json_get_str(line, "include", include, sizeof include - 1);
  const bool all = cmd_include_has(include, "all");
  JsonBuilder jb;
  if (!jb_init(&jb)) {
    send_err(id, "alloc failed");
    return;
  }
  jb_printf(&jb, "{\"id\":%d,\"ok\":true,\"frame\":%u,\"verify_pass\":%d,", id, r->frame, r->verify_pass);
  json_m68k(&jb, r->m68k);
  jb_printf(&jb, ",");
  json_z80(&jb, r->z80, all || cmd_include_has(include, "z80_ram"));
  jb_printf(&jb, ",");
  // json_vdp does not know "all", so it is spelled out here as the three memory names.
  json_vdp(&jb, &r->vdp, all ? "vram,cram,vsram" : include);
  jb_printf(&jb, ",");
  json_chip(&jb, "fm", r->fm.raw, r->fm.len);
  jb_printf(&jb, ",");
  json_chip(&jb, "psg", r->psg.raw, r->psg.len);
  jb_printf(&jb, ",");
  json_game(&jb, r->game);
  if (all || cmd_include_has(include, "wram")) {
    jb_printf(&jb, ",\"wram\":");
    jb_append_hex(&jb, r->wram, sizeof r->wram);
  }
  jb_printf(&jb, "}");
  jb_send(id, &jb);
}

namespace {

enum SeriesField {
  SERIES_NONE,
  SERIES_X,
  SERIES_Y,
  SERIES_XVEL,
  SERIES_YVEL,
  SERIES_ROUTINE,
  SERIES_GAME_MODE,
  SERIES_INTERNAL_FRAME,
  SERIES_SCROLL_X,
  SERIES_SR,
  SERIES_A7,
  SERIES_Z80_PC,
  SERIES_Z80_SP,
  SERIES_VDP_ACCESS,
  SERIES_VERIFY,
  SERIES_WRAM8,
  SERIES_WRAM16,
  SERIES_WRAM32,
  SERIES_Z80RAM,
  SERIES_FM,
};

// The field name is parsed once per request into this form, so the frame loop switches on a number
// and compares no strings.
struct Series {
  SeriesField field;
  uint32_t at;  // the bracket forms' number
};

// The bracket forms' number: hexadecimal digits up to the first other character.
uint32_t bracket_hex(const char* p) {
  uint32_t value = 0;
  for (;; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') value = value * 16 + uint32_t(c - '0');
    else if (c >= 'a' && c <= 'f') value = value * 16 + uint32_t(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') value = value * 16 + uint32_t(c - 'A' + 10);
    else return value;
  }
}

// Exact names are tried first, then prefixes. Each prefix includes its bracket, so "wram[" cannot
// match "wram16[". "wram16[FE10]" gives SERIES_WRAM16 with at = 0xFE10. An unknown name gives
// SERIES_NONE, which later yields null for each frame, not an error.
Series series_of(const char* name) {
  static const struct {
    const char* name;
    SeriesField field;
  } kNames[] = {
      {"tervik.x", SERIES_X},         {"tervik.y", SERIES_Y},
      {"tervik.xvel", SERIES_XVEL},   {"tervik.yvel", SERIES_YVEL},
      {"tervik.routine", SERIES_ROUTINE}, {"game_mode", SERIES_GAME_MODE},
      {"internal_frame", SERIES_INTERNAL_FRAME}, {"scroll_x", SERIES_SCROLL_X},
      {"m68k.SR", SERIES_SR},         {"m68k.A7", SERIES_A7},
      {"z80.PC", SERIES_Z80_PC},      {"z80.SP", SERIES_Z80_SP},
      {"vdp.access_addr", SERIES_VDP_ACCESS}, {"verify_pass", SERIES_VERIFY},
  };
  static const struct {
    const char* prefix;
    SeriesField field;
  } kBrackets[] = {
      {"wram[", SERIES_WRAM8}, {"wram16[", SERIES_WRAM16}, {"wram32[", SERIES_WRAM32},
      {"z80ram[", SERIES_Z80RAM}, {"fm[", SERIES_FM},
  };
  for (const auto& n : kNames)
    if (strcmp(name, n.name) == 0) return Series{n.field, 0};
  for (const auto& b : kBrackets) {
    const size_t n = strlen(b.prefix);
    if (strncmp(name, b.prefix, n) == 0) return Series{b.field, bracket_hex(name + n)};
  }
  return Series{SERIES_NONE, 0};
}

// The value of the series in one frame; false for none.
bool series_value(const Series& s, const FrameHistoryRecord& r, long long* out) {
  const GameFrameBlock& g = r.game;
  const uint8_t* w = r.wram;
  switch (s.field) {
    case SERIES_NONE: return false;
    case SERIES_X: *out = g.x; break;
    case SERIES_Y: *out = g.y; break;
    case SERIES_XVEL: *out = g.xvel; break;
    case SERIES_YVEL: *out = g.yvel; break;
    case SERIES_ROUTINE: *out = g.routine; break;
    case SERIES_GAME_MODE: *out = g.game_mode; break;
    case SERIES_INTERNAL_FRAME: *out = g.internal_frame; break;
    case SERIES_SCROLL_X: *out = g.scroll_x; break;
    case SERIES_SR: *out = r.m68k.sr; break;
    case SERIES_A7: *out = r.m68k.a[7]; break;
    case SERIES_Z80_PC: *out = r.z80.pc; break;
    case SERIES_Z80_SP: *out = r.z80.sp; break;
    case SERIES_VDP_ACCESS: *out = r.vdp.access_addr; break;
    case SERIES_VERIFY: *out = r.verify_pass; break;
    // The low 16 bits are the offset, so a full 68000 address such as FFFE10 reads offset 0xFE10.
    case SERIES_WRAM8: *out = w[s.at & 0xFFFF]; break;
    case SERIES_WRAM16: {
      // Rounded down to even, so FFFF reads FFFE and its second byte stays inside the array. The
      // bytes are joined in the 68000's big-endian order: 0x12, 0x34 give 0x1234.
      const uint32_t o = s.at & 0xFFFE;
      *out = (uint32_t(w[o]) << 8) | w[o + 1];
      break;
    }
    case SERIES_WRAM32: {
      // Rounded down to a multiple of four, not two: asking for FE12 reads the four bytes from
      // FE10. This also keeps the last byte inside the array.
      const uint32_t o = s.at & 0xFFFC;
      *out = (uint32_t(w[o]) << 24) | (uint32_t(w[o + 1]) << 16) | (uint32_t(w[o + 2]) << 8) | w[o + 3];
      break;
    }
    case SERIES_Z80RAM: *out = r.z80.ram[s.at & 0x1FFF]; break;
    case SERIES_FM: *out = s.at < r.fm.len ? r.fm.raw[s.at] : 0; break;
  }
  return true;
}

}  // namespace

// The same limits as frame_span, but with the members "from" and "to" and its own error texts.
void cmd_frame_timeseries(int32_t id, const char* line, CmdPollResult*) {
  const int32_t from = json_get_int(line, "from", -1);
  const int32_t to = json_get_int(line, "to", -1);
  if (from < 0 || to < 0 || to < from) {
    send_err(id, "invalid from/to");
    return;
  }
  if (to - from > int32_t(CMD_HISTORY_FRAMES) - 1) {
    send_err(id, "range exceeds ring");
    return;
  }
  char field[64];
  if (!json_get_str(line, "field", field, sizeof field - 1)) {
    send_err(id, "missing field");
    return;
  }
  const Series series = series_of(field);
  char echoed[CMD_ECHO_MAX + 1];
  // json_get_str does not interpret escapes, so a backslash can remain in field and would break
  // the reply if printed unescaped.
  json_escape(field, echoed);
  JsonBuilder jb;
  if (!jb_init(&jb)) {
    send_err(id, "alloc failed");
    return;
  }
  jb_printf(&jb, "{\"id\":%d,\"ok\":true,\"field\":\"%s\",\"values\":[", id, echoed);
  for (int32_t f = from; f <= to; ++f) {
    const FrameHistoryRecord* r = cmd_history_frame(uint32_t(f));
    long long value = 0;
    if (f > from) jb_printf(&jb, ",");
    // Null marks a missing frame or an unknown field, so values[i] still belongs to frame from +
    // i.
    if (r && series_value(series, *r, &value)) jb_printf(&jb, "%lld", value);
    else jb_printf(&jb, "null");
  }
  jb_printf(&jb, "]}");
  jb_send(id, &jb);
}

// ---- Live commands ----------------------------------------------------------------------
// Fresh snapshots of the machine as it is between frames, in temporary records.

void cmd_z80_state(int32_t id, const char* line, CmdPollResult*) {
  Z80Snapshot* z = static_cast<Z80Snapshot*>(malloc(sizeof(Z80Snapshot)));
  JsonBuilder jb;
  // The order matters: the builder is not started when the record's allocation fails, so there is
  // no text to release. If the builder fails, the record is freed here.
  if (!z || !jb_init(&jb)) {
    free(z);
    send_err(id, "alloc failed");
    return;
  }
  z80_snapshot(z);
  jb_printf(&jb, "{\"id\":%d,\"ok\":true,", id);
  json_z80(&jb, *z, json_get_int(line, "include_ram", 0) != 0);
  jb_printf(&jb, "}");
  free(z);
  jb_send(id, &jb);
}

void cmd_read_z80_ram(int32_t id, const char* line, CmdPollResult*) {
  const int32_t addr = json_get_int(line, "addr", 0);
  const int32_t len = json_get_int(line, "len", 16);
  // The sum is taken in 64 bits because two large 32-bit values could overflow. 8190 + 2 passes
  // and 8190 + 3 is refused; a length of 0 is allowed and gives an empty string.
  if (addr < 0 || len < 0 || int64_t(addr) + len > 8192) {
    send_err(id, "addr/len out of Z80 RAM range");
    return;
  }
  Z80Snapshot* z = static_cast<Z80Snapshot*>(malloc(sizeof(Z80Snapshot)));
  JsonBuilder jb;
  if (!z || !jb_init(&jb)) {
    free(z);
    send_err(id, "alloc failed");
    return;
  }
  z80_snapshot(z);
  jb_printf(&jb, "{\"id\":%d,\"ok\":true,\"addr\":%d,\"len\":%d,\"data\":", id, addr, len);
  jb_append_hex(&jb, z->ram + addr, size_t(len));
  jb_printf(&jb, "}");
  free(z);
  jb_send(id, &jb);
}

// The include list goes to json_vdp unchanged, so the memories must be named one by one: "all"
// selects none here.
void cmd_vdp_state(int32_t id, const char* line, CmdPollResult*) {
  char include[64];
  json_get_str(line, "include", include, sizeof include - 1);
  VdpSnapshot* v = static_cast<VdpSnapshot*>(malloc(sizeof(VdpSnapshot)));
  JsonBuilder jb;
  if (!v || !jb_init(&jb)) {
    free(v);
    send_err(id, "alloc failed");
    return;
  }
  vdp_snapshot(v);
  jb_printf(&jb, "{\"id\":%d,\"ok\":true,", id);
  json_vdp(&jb, v, include);
  jb_printf(&jb, "}");
  free(v);
  jb_send(id, &jb);
}

// ---- VDP events ---------------------------------------------------------------------------

void cmd_vdp_events(int32_t id, const char* line, CmdPollResult*) {
  int32_t count = json_get_int(line, "count", 256);
  const int32_t kind = json_get_int(line, "kind", 0);
  if (count <= 0) count = 1;
  if (count > int32_t(CMD_EVENT_SLOTS)) count = CMD_EVENT_SLOTS;
  const uint32_t seq_end = g_gvdp_event_seq;
  // Goes back one ring length at most: with seq_end 20000 the scan starts at 3616, with seq_end
  // 100 it starts at 0.
  const uint32_t seq_start = seq_end - (seq_end < CMD_EVENT_SLOTS ? seq_end : uint32_t(CMD_EVENT_SLOTS));
  // A slot overwritten by a newer event carries that event's number.
  auto matching = [kind](uint32_t s) {
    const GvdpEvent& e = g_gvdp_events[s % CMD_EVENT_SLOTS];
    return e.seq == s && (kind == 0 || e.kind == kind);
  };
  uint32_t matches = 0;
  for (uint32_t s = seq_start; s != seq_end; ++s) matches += matching(s) ? 1 : 0;
  // Drops the oldest matches so that the newest count remain, still in ascending order: 300
  // matches with count 256 skip 44.
  uint32_t skip = matches > uint32_t(count) ? matches - uint32_t(count) : 0;
  JsonBuilder jb;
  if (!jb_init(&jb)) {
    send_err(id, "alloc failed");
    return;
  }
  // "matches" is the total before the cut to count, while "emitted" at the end is the number of
  // events in the reply. A client can tell from the difference that older ones were left out.
  jb_printf(&jb, "{\"id\":%d,\"ok\":true,\"seq_end\":%u,\"matches\":%u,\"events\":[", id, seq_end, matches);
  int32_t emitted = 0;
  for (uint32_t s = seq_start; s != seq_end; ++s) {
    if (!matching(s)) continue;
    if (skip) {
      --skip;
      continue;
    }
    const GvdpEvent& e = g_gvdp_events[s % CMD_EVENT_SLOTS];
    jb_printf(&jb,
              "%s{\"seq\":%u,\"kind\":%u,\"code\":%u,\"reason\":%u,\"vbl\":%u,\"line\":%u,\"addr\":%u,\"value\":%u,"
              "\"inc\":%u,\"len\":%u,\"src\":%u}",
              emitted ? "," : "", e.seq, e.kind, e.code, e.reason, e.vbl, unsigned(e.line), unsigned(e.addr),
              unsigned(e.value), unsigned(e.inc), unsigned(e.len), e.src);
    ++emitted;
  }
  jb_printf(&jb, "],\"emitted\":%d}", emitted);
  jb_send(id, &jb);
}

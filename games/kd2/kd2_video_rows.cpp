// Game 2's row producer (the table's scanline): which rows are battle rows,
// the line-0 resets and capture with its HUD-layout step, the stored native
// rows and the menu-style wide rows (the native row centred with the widened
// menu, the bio overlay and the menu labels around it). Every row that is
// not composed as a battle row rejects the frame (reason $20), so menu,
// title and briefing frames end in the native rebuild, which reuses their
// wide rows. Battle rows capture again when the game changed its RAM since
// the capture (else only the VDP copy is refreshed), walk the sprite table's
// owners and are composed by world_row.
//
// Sections: the row rule; the capture; the probe and the title logo; the row.
//
// Runs once per output row: no allocation, fixed arrays only.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "games/kd2/kd2_bio_overlay.h"
#include "games/kd2/kd2_menu_labels.h"
#include "games/kd2/kd2_objects_internal.h"
#include "games/kd2/kd2_video.h"
#include "games/kd2/kd2_video_internal.h"
#include "games/kd2/kd2_wide_menu.h"
#include "runtime/cpu/glue.h"
#include "runtime/machine/color_lut.h"
#include "runtime/machine/vdp_render.h"

namespace kd2v {

// ---- The row rule -----------------------------------------------------------------

int world_row_rule(int native_w, int out_w, const GvdpCapturedRow* capture) {
  return native_w == NATIVE_W && out_w > CANVAS_MIN && out_w <= CANVAS_MAX && capture && capture->display_enabled &&
         world_scene_allows();
}

// ---- The capture ------------------------------------------------------------------

namespace {

constexpr uint16_t kLeftHud[4] = {0xE002, 0xE01C, 0x0008, 0x0070};
constexpr uint16_t kStandardHud[4] = {0xE036, 0xE004, 0x00D8, 0x0010};

int hud_words_are(const uint16_t (&words)[4]) {
  for (uint32_t i = 0; i < 4; ++i)
    if (ram_word(RAM_HUD_WORDS + 2 * i) != words[i]) return 0;
  return 1;
}

// The menu-style wide row of a line: the native row centred over the
// background, the widened menu, bio overlay and labels around it.
void build_wide_row(const GenesisVdp* machine, int line, const uint32_t* native, int out_w, uint32_t background,
                    bool bio) {
  uint32_t* row = wide_image[line];
  const int x0 = out_w / 2 - NATIVE_W / 2;
  centre_row(row, out_w, native, NATIVE_W, x0, background);
  kd2_wide_menu_row(machine, line, row, out_w, x0, 1);
  if (bio) kd2_bio_overlay_row(machine, line, row, out_w, x0);
  kd2_menu_labels_row(machine, line, row, out_w, x0);
  s.wide_valid[line] = 1;
}

// Only the native fallback frame reads the menu-style rows. A battle row
// with the producer ready leaves its own to be built when the frame falls
// back, from the VDP copy, which then still holds the row's VDP state: the
// copy is taken again only after a port event, and the rows left so far
// are built before that. With no creature bio showing at the row the bio
// overlay draws nothing there and is left out.
uint8_t wide_pending[NATIVE_H];
uint32_t pending_background[NATIVE_H];
bool any_pending;

// A new layout or a new camera: nothing learned or held still applies.
void drop_learned(void) {
  s.heal_pending = 0;
  s.have_k = 0;
  s.held_valid = 0;
}

}  // namespace

int hud_layout_step(void) {
  const uint32_t camera = ram_long(RAM_CAMERA);
  const int camera_moved = camera != s.prev_camera_long;
  s.prev_camera_long = camera;
  if (s.world_scene == 3) {
    const int left = hud_words_are(kLeftHud);
    if (left != s.hud_on_left || camera_moved) drop_learned();
    s.hud_on_left = left;
  } else if (s.hud_on_left) {
    s.hud_on_left = 0;
    drop_learned();
  }
  return s.hud_on_left || hud_words_are(kStandardHud);
}

void capture(const GenesisVdp* machine) {
  // The game's object list is half updated while its update routine runs.
  if (s.trace_enabled && s.producer_dirty_since_epoch)
    fprintf(stderr, "[kd2-video] capture during dirty producer epoch=%u pc=%06X\n", s.producer_epoch,
            g_cpu.pc & 0xFFFFFF);
  const int hud_known = hud_layout_step();
  build_pending_wide_rows();
  memcpy(ram, g_ram, sizeof ram);
  drop_kept_cells();
  memcpy(&snapshot, machine, sizeof snapshot);
  s.snapshot_seq = g_gvdp_event_seq;
  world_capture(hud_known);
  objects_capture();
}

void build_pending_wide_rows(void) {
  if (!any_pending) return;
  any_pending = false;
  for (int line = 0; line < NATIVE_H; ++line) {
    if (!wide_pending[line]) continue;
    wide_pending[line] = 0;
    build_wide_row(&snapshot, line, native_image[line], s.wide_w, pending_background[line], false);
  }
}

namespace {

// The work RAM the capture reads (offsets, end exclusive) and what a change
// there makes stale; the rest of the copy is never read.
struct Watched {
  uint32_t first, end, stale;
};
constexpr uint32_t CACHE_FIRST = 0x1BB2, CACHE_END = 0x20B4, RECORDS_FIRST = 0x5F88, RECORDS_END = 0x8F28;
constexpr Watched kWatched[] = {
    {CACHE_FIRST, CACHE_END, STALE_RECORDS},       // sprite-cache nodes and their head
    {0x2752, 0x2852, 0},                           // the game's sprite list (the ownership walk)
    {0x2A56, 0x2A62, STALE_WORLD},                 // camera pointer, HUD words, an x term
    {0x2A88, 0x2A8A, STALE_ACTORS | STALE_EFFECTS},  // HUD mode, the switches
    {0x2BF8, 0x2C0A, STALE_WORLD},                 // scroll words, position terms, fine position
    {0x2C0A, 0x440A, STALE_TERRAIN},               // cell definitions and quarters
    {0x5023, 0x5024, STALE_ACTORS},                // palette override
    {0x5066, 0x5467, STALE_ACTORS},                // overlay tables and their selector
    {RECORDS_FIRST, RECORDS_END, STALE_RECORDS},   // object records 1..254
    {0x9D3A, 0x9F7C, STALE_RANKS},                 // the draw list
    {0x9F7C, 0xACA2, STALE_TERRAIN},               // the map and its neighbours
    {0xBCE6, 0xC4E6, STALE_EFFECTS},               // effect attribute selectors
};

// The ids whose records changed, from the first differing byte on (the
// rest of the records skipped once they equal the copy); the copy takes
// those records alone.
void changed_records(uint32_t from, uint8_t* changed) {
  using namespace kd2obj;
  for (uint32_t id = (from - RAM_RECORDS) / RECORD_BYTES; id <= KD2_ACTOR_MAX; ++id) {
    const uint32_t at = RAM_RECORDS + RECORD_BYTES * id;
    if (memcmp(g_ram + at, ram + at, RECORD_BYTES) == 0) continue;
    changed[id] = 1;
    memcpy(ram + at, g_ram + at, RECORD_BYTES);
    const uint32_t next = at + RECORD_BYTES;
    if (next >= RECORDS_END || memcmp(g_ram + next, ram + next, RECORDS_END - next) == 0) return;
  }
}

// The first offset in [first, end) where live RAM and the copy differ (end
// when none), eight bytes a step.
uint32_t first_difference(uint32_t first, uint32_t end) {
  uint32_t at = first;
  for (; at + 8 <= end; at += 8) {
    uint64_t a, b;
    memcpy(&a, g_ram + at, 8);
    memcpy(&b, ram + at, 8);
    if (a != b) break;
  }
  for (; at < end && g_ram[at] == ram[at]; ++at) {
  }
  return at;
}

// The cache nodes that changed name their old and new objects; a changed
// head or link reorders the list: every actor then (STALE_ACTORS).
uint32_t changed_cache(uint8_t* changed) {
  using namespace kd2obj;
  if (memcmp(g_ram + RAM_CACHE_HEAD, ram + RAM_CACHE_HEAD, 2) != 0) return STALE_ACTORS;
  for (uint32_t node = RAM_CACHE_NODES; node < RAM_CACHE_HEAD; node += 32) {
    if (memcmp(g_ram + node, ram + node, 32) == 0) continue;
    if (memcmp(g_ram + node, ram + node, 2) != 0) return STALE_ACTORS;
    for (const uint8_t id : {g_ram[node + 10], ram[node + 10]})
      if (id >= 1 && id <= KD2_ACTOR_MAX) changed[id] = 1;
  }
  return STALE_RECORDS;
}

}  // namespace

int refresh_capture(const GenesisVdp* machine) {
  // The VDP's tables change only through its ports: the copy is refreshed
  // after a port event.
  int result = 0;
  if (g_gvdp_event_seq != s.snapshot_seq) {
    build_pending_wide_rows();
    memcpy(&snapshot, machine, sizeof snapshot);
    s.snapshot_seq = g_gvdp_event_seq;
    result = 1;
  }
  // The game changed data the capture read: the copy takes the changed
  // spans and what they feed is done again from this row.
  uint32_t stale = 0;
  bool copied = false;
  uint8_t changed[KD2_ACTOR_MAX + 1] = {};
  for (const Watched& w : kWatched) {
    if (memcmp(g_ram + w.first, ram + w.first, w.end - w.first) == 0) continue;
    copied = true;
    if (w.first == RECORDS_FIRST) {
      changed_records(first_difference(w.first, w.end), changed);
      stale |= STALE_RECORDS;
      continue;
    }
    if (w.first == CACHE_FIRST) {
      stale |= changed_cache(changed);
    } else {
      stale |= w.stale;
    }
    memcpy(ram + w.first, g_ram + w.first, w.end - w.first);
  }
  // The camera cell pair lies where the camera pointer points.
  const uint32_t pair = ram_long(RAM_CAMERA) & 0xFFFF;
  for (const uint32_t at : {pair, (pair + 1) & 0xFFFF}) {
    if (g_ram[at] == ram[at]) continue;
    ram[at] = g_ram[at];
    stale |= STALE_WORLD;
    copied = true;
  }
  if (!copied) return result;
  if (stale & STALE_TERRAIN) drop_kept_cells();
  if (stale & STALE_WORLD) world_capture(hud_layout_step());
  if (stale & ~STALE_TERRAIN) refresh_objects(stale, changed);
  return 2;
}

// ---- The probe and the title logo ----------------------------------------------------

namespace {

// A composed index's ARGB colour from the VDP's CRAM.
uint32_t index_colour(const GenesisVdp* vdp, uint8_t index) {
  if (index >= GVDP_INDEX_BLACK) return 0xFF000000u;
  const int table = index >= GVDP_INDEX_HIGHLIGHT ? GENESIS_DAC_HIGHLIGHT
                    : index >= GVDP_INDEX_SHADOW  ? GENESIS_DAC_SHADOW
                                                  : GENESIS_DAC_NORMAL;
  return genesis_dac_colors[table][genesis_dac_index(vdp->cram[index & 0x3F])];
}

GvdpCapturedRow planes_only;  // the title row without the logo's sprites

}  // namespace

int intro_probe(const GenesisVdp* machine) {
  if (++s.probe_frames % PROBE_EVERY != 0) return 0;
  char a[129], b[129];
  uint32_t columns = 0, rows = 0;
  kd2_wide_menu_occupancy(0, a, &columns, &rows);
  kd2_wide_menu_occupancy(1, b, &columns, &rows);
  fprintf(stderr, "[kd2-introprobe] size=%dx%d hsA=%d hsB=%d vsA=%d vsB=%d hmode=%d\n A:%s\n B:%s\n", int(columns),
          int(rows), line_hscroll(machine, 0, PROBE_LINE), line_hscroll(machine, 1, PROBE_LINE),
          int(machine->vsram[0] & 0x3FF), int(machine->vsram[1] & 0x3FF), int(machine->regs[11] & 3), a, b);
  s.rejected = 1;
  return 1;
}

int remove_title_logo(const GenesisVdp* machine, const GvdpCapturedRow* capture, uint32_t* native) {
  const uint32_t first = capture->left_bar;
  if (first + NATIVE_W > GVDP_ROW_MAX) return 0;
  uint8_t logo[SPRITE_LINKS + 1] = {};
  for (uint32_t i = 20; i <= 27; ++i) logo[i + 1] = uint8_t(kd2_wide_menu_title_logo_sprite(machine, i));
  int any = 0;
  for (uint32_t x = 0; x < NATIVE_W && !any; ++x) {
    const uint8_t owner = capture->sprite_owner[first + x];
    any = owner <= SPRITE_LINKS && logo[owner];
  }
  if (!any) return 0;
  memcpy(&planes_only, capture, sizeof planes_only);
  for (uint32_t x = 0; x < NATIVE_W; ++x) {
    const uint32_t p = first + x;
    const uint8_t owner = capture->sprite_owner[p];
    if (owner > SPRITE_LINKS || !logo[owner]) continue;
    planes_only.sprite_color[p] = planes_only.sprite_opaque[p] = planes_only.sprite_priority[p] = 0;
    planes_only.sprite_owner[p] = planes_only.shadow_ops[p] = planes_only.highlight_ops[p] = 0;
  }
  uint8_t index[GVDP_ROW_MAX];
  gvdp_compose_captured(&planes_only, index);
  for (uint32_t x = 0; x < NATIVE_W; ++x) {
    const uint8_t owner = capture->sprite_owner[first + x];
    if (owner <= SPRITE_LINKS && logo[owner]) native[x] = index_colour(machine, index[first + x]);
  }
  return 1;
}

// ---- The row ----------------------------------------------------------------------

namespace {

// Line 0 of a native-width frame: the wide rows, the title sky and the
// widened menu's and labels' frames start again.
void begin_wide_frame(const GenesisVdp* machine, int native_w, int out_w) {
  memset(s.wide_valid, 0, sizeof s.wide_valid);
  s.wide_w = out_w;
  s.title_sky = native_w == NATIVE_W ? kd2_video_title_active(machine) : 0;
  if (s.title_sky) s.sky_base = normal_colour(machine->cram[20]);
  kd2_wide_menu_set_sprite_gate(s.title_sky);
  kd2_wide_menu_frame(machine);
  kd2_menu_labels_frame(machine);
}

// A row that is not composed as a battle row.
void other_row(const GenesisVdp* machine, int line, int native_w, const uint32_t* native, uint32_t* out, int out_w) {
  s.frame_reasons |= REASON_NOT_WORLD;
  s.rejected = 1;
  if (line >= 0 && line < NATIVE_H && s.wide_valid[line] && out_w == s.wide_w) {
    memcpy(out, wide_image[line], size_t(out_w) * 4);
    return;
  }
  if (out_w < native_w) {
    fill(out, out_w, s.background);
    return;
  }
  const int x0 = (out_w - native_w) / 2;
  centre_row(out, out_w, native, native_w, x0, s.background);
  if (native_w == NATIVE_W) {
    kd2_bio_overlay_row(machine, line, out, out_w, x0);
    kd2_menu_labels_row(machine, line, out, out_w, x0);
  }
}

}  // namespace

void scanline(const GenesisVdp* machine, int line, int native_w, uint32_t* out, int out_w,
              const uint32_t* (*fetch)(void*), void* context, const GvdpCapturedRow* rec) {
  if (!machine || !out || !fetch || out_w <= 0 || out_w > CANVAS_MAX || native_w <= 0 || native_w > CANVAS_MAX) return;
  s.background = normal_colour(machine->cram[machine->regs[7] & 0x3F]);
  const int world = world_row_rule(native_w, out_w, rec);
  if (line == 0)
    for (uint32_t& b : line_background) b = s.background;
  if (line >= 0 && line < NATIVE_H) line_background[line] = s.background;
  if (line == 0) {
    s.frame_rows = 1;
    s.ready = s.rejected = 0;
    s.frame_reasons = 0;
    memset(s.native_valid, 0, sizeof s.native_valid);
    memset(hud_edges, 0, sizeof hud_edges);
    memset(wide_pending, 0, sizeof wide_pending);
    any_pending = false;
    for (int i = 0; i < FRAME_COPY_BYTES; ++i) s.frame_copy[i] = g_ram[(RAM_CAMERA + uint32_t(i)) & 0xFFFF];
    if (world) capture(machine);
  }
  const uint32_t* native = fetch(context);
  if (!native) return;
  bool defer_wide = false;
  if (native_w == NATIVE_W) {
    const int stored = line >= 0 && line < NATIVE_H;
    if (stored) {
      memcpy(native_image[line], native, NATIVE_W * 4);
      s.native_valid[line] = 1;
    }
    if (line == 0) begin_wide_frame(machine, native_w, out_w);
    // The title logo's parked sprites leave the stored row: the widened
    // menu draws the logo itself.
    if (stored && s.world_scene == 0 && rec && rec->display_enabled && kd2_video_title_active(machine) &&
        kd2_wide_menu_parked_title_logo(machine) && remove_title_logo(machine, rec, native_image[line]))
      native = native_image[line];
    if (out_w > CANVAS_MIN && out_w == s.wide_w && line >= 0 && line < NATIVE_H) {
      if (world && s.ready && !s.rejected && !kd2_bio_overlay_active())
        defer_wide = true;
      else
        build_wide_row(machine, line, native, out_w, s.background, true);
    }
  } else if (line == 0) {
    begin_wide_frame(machine, native_w, out_w);
  }
  if (line == PROBE_LINE && s.trace_enabled == 2 && s.world_scene != 1 && s.world_scene != 3) intro_probe(machine);
  if (!world) return other_row(machine, line, native_w, native, out, out_w);
  if (s.ready) {
    refresh_capture(machine);
    if (defer_wide) {
      wide_pending[line] = 1;
      pending_background[line] = s.background;
      any_pending = true;
    }
    ownership_walk();
    if (s.ready && !s.rejected) return world_row(line, out_w, rec, out);
  }
  s.rejected = 1;
  centre_row(out, out_w, native, NATIVE_W, (out_w - NATIVE_W) / 2, s.background);
}

}  // namespace kd2v

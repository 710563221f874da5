// Game 2's video producer: the module state and the functions its files and
// tests share. Everything is file-scope and fixed in size (no allocation
// after start), main thread only, and lives for the whole run; nothing of it
// is saved in state files.
//
// Functions, by file (besides those of kd2_video.h):
//   kd2_video.cpp           normal_colour, line_hscroll, backdrop_of, RAM words, row
//                           fills, the scene rule, the table's entries
//   kd2_video_rows.cpp      scanline, world_row_rule, capture, refresh_capture (the
//                           work RAM the capture reads), build_pending_wide_rows,
//                           hud_layout_step
//   kd2_video_world.cpp     the capture's camera and correction, its actors
//                           and effects (refresh_objects), terrain_pixel,
//                           the healing search, the mismatch trace
//   kd2_world_rows.cpp      host_drawn_build, host_marker_at, ownership_walk,
//                           owner_kind, world_row
//   kd2_margins.cpp         treat_margins: the screens recognised in a fallback
//                           frame and their margin treatments
#pragma once

#include <cstdint>

#include "games/kd2/kd2_actors.h"
#include "games/kd2/kd2_effects.h"
#include "games/kd2/kd2_world.h"
#include "runtime/host/runner_present.h"
#include "runtime/machine/vdp.h"

struct GvdpCapturedRow;

namespace kd2v {

enum : int32_t {
  NATIVE_W = 320,
  NATIVE_H = 224,
  CANVAS_MIN = 320,
  CANVAS_MAX = 768,
  HELD_ROWS = 480,
  HELD_REPEATS = 5,    // re-presentations of the held frame in a row
  TRACE_LINES = 32,    // fallback lines a run
  TOTALS_EVERY = 600,  // frames between totals lines
  HUD_W = 104,
  HUD_EDGE_ROWS = 16,
  FRAME_COPY_BYTES = 12,  // RAM from the camera pointer on, compared while paused
  SPRITE_LINKS = 80,      // VDP sprite table entries (H40)
  PROBE_LINE = 100,       // the line the plane occupancy probe runs on
  PROBE_EVERY = 30,       // frames of other screens between probes
  BAND_W = 216,           // the native world band's width
};

// Fallback reasons (frame_reasons).
enum : uint32_t {
  REASON_CAMERA = 0x01,     // camera, terrain plane or HUD layout unknown
  REASON_OBJECTS = 0x02,    // the object draw list is malformed
  REASON_UNUSED = 0x04,
  REASON_SPRITES = 0x08,    // a sprite link chain is broken
  REASON_TERRAIN = 0x10,    // the predicted terrain disagrees
  REASON_NOT_WORLD = 0x20,  // a row was not a world row
};

// Work-RAM offsets the producer reads (guest $FF0000 + offset, big-endian).
enum : uint32_t {
  RAM_MODAL = 0x0286,      // byte: bit 7 and bit 3 are the modal bits
  RAM_PAUSE_A = 0x006C,    // word: 0 while the pause screen shows ...
  RAM_PAUSE_B = 0x006E,    // word: ... and this $442C
  PAUSE_MARK = 0x442C,
  RAM_CAMERA = 0x2A56,     // long: pointer to the camera cell pair
  RAM_HUD_WORDS = 0x2A5A,  // four words naming the HUD layout
  RAM_SCROLL_X = 0x2BF8,
  RAM_SCROLL_Y = 0x2BFA,
  MODAL_BITS = 0x88,
};

struct State {
  VaskViewport view = {1, 398, 0};  // on, at the fixed width 398
  // Scene flags, set by the observer.
  int32_t world_scene;  // 0 none, 1 battle, 2 demo battle, 3 second entry
  int32_t briefing_scene;
  int32_t results_scene;
  int32_t pause_active;
  int32_t actor_effect_active;
  int32_t title_sky;
  uint32_t producer_dirty_since_epoch;
  uint32_t producer_epoch;
  // The frame being built.
  int32_t ready;
  int32_t rejected;
  uint32_t frame_reasons;
  uint32_t background;  // normal colour of the current row's backdrop
  uint32_t sky_base;    // title sky colour (CRAM entry 20)
  int32_t wide_w;
  int32_t frame_rows;  // 1 once the producer saw line 0 of the frame being built
  uint8_t native_valid[NATIVE_H];
  uint8_t wide_valid[NATIVE_H];
  uint8_t frame_copy[FRAME_COPY_BYTES];  // RAM from $FF2A56 at the frame's first row
  uint32_t snapshot_seq;  // the VDP port event count when snapshot was copied
  // The held frame.
  int32_t held_w, held_h, held_valid, held_misses;
  int32_t prev_modal;
  // HUD layout and the camera pointer of the previous capture.
  int32_t hud_on_left;
  uint32_t prev_camera_long;
  // Player options.
  int32_t visor_offset;
  int32_t free_hud;
  // Camera and scroll correction.
  Kd2Camera camera;
  int32_t off_x, off_y;
  int32_t model_x, model_y;
  int32_t disp_x, disp_y;
  int32_t plane_w, plane_h;
  int32_t kx, ky, have_k;
  int32_t heal_pending, heal_dx, heal_dy;
  int32_t world_is_a;
  uint32_t trace_mismatches;  // terrain mismatches that rejected a frame
  // Frames of other screens.
  int32_t dialogue_hold;
  uint32_t actor_count, effect_count;
  uint32_t undecoded;  // active objects of the capture the host could not decode
  // Diagnostics.
  int32_t trace_enabled;  // 0 off, 1 on, 2 with a line per frame
  uint32_t trace_frames;
  uint32_t trace_seen;
  int64_t trace_signature;
  int32_t trace_budget;
  int32_t trace_accepted_once;
  uint32_t trace_ok_frames;
  uint32_t trace_fallback_frames;
  uint32_t trace_reasons[6];
  uint32_t probe_frames;  // frames of other screens that reached the probe line
};

extern State s;
// Per-frame copies and images.
extern GenesisVdp snapshot;                         // the VDP state at the capture
extern uint8_t ram[65536];                          // work RAM at the capture
extern uint32_t native_image[NATIVE_H][NATIVE_W];   // stored native rows
extern uint32_t wide_image[NATIVE_H][CANVAS_MAX];   // composed wide rows
extern uint32_t held[HELD_ROWS][CANVAS_MAX];        // the last accepted frame
extern uint8_t hud_edges[HUD_EDGE_ROWS][HUD_W];     // HUD rows repeated outside the picture
extern uint32_t line_background[NATIVE_H];          // each line's backdrop colour this frame
extern Kd2ActorSet actors;                          // the capture's actors in drawing order
extern Kd2Effect effects[KD2_EFFECT_MAX];           // the capture's effects in drawing order (effect_count)

// ---- kd2_video.cpp --------------------------------------------------------

// A CRAM word's normal ARGB colour.
uint32_t normal_colour(uint16_t cram);
// The horizontal scroll of plane 0 (A) or 1 (B) on a line (register 11's
// mode: whole screen, 8-line strips, lines; mode 1 repeats the first 8).
int32_t line_hscroll(const GenesisVdp* vdp, int plane, int line);
// The big-endian word / long of live work RAM at offset.
uint32_t ram_word(uint32_t offset);
uint32_t ram_long(uint32_t offset);
// The backdrop colour of a canvas row's game line this frame: the line's
// own, line 0's above the picture and line 223's below it.
uint32_t backdrop_of(int line);
// count pixels of colour (none for count 0 or less).
void fill(uint32_t* row, int count, uint32_t colour);
// A row of width pixels: native_w native pixels at x0 (0 <= x0, x0 +
// native_w <= width), colour on both sides.
void centre_row(uint32_t* row, int width, const uint32_t* native, int native_w, int x0, uint32_t colour);
// The scene rule shared by raster_enabled and the world-row test, for world
// scenes 1..3 (0 otherwise).
int world_scene_allows(void);

// ---- kd2_video_rows.cpp ---------------------------------------------------

void scanline(const GenesisVdp* machine, int line, int native_w, uint32_t* out, int out_w,
              const uint32_t* (*fetch)(void*), void* context, const GvdpCapturedRow* capture);
// 1 when the row is a battle row the producer composes.
int world_row_rule(int native_w, int out_w, const GvdpCapturedRow* capture);
// The line-0 capture of a world row: HUD layout, world, the RAM and VDP copies.
void capture(const GenesisVdp* machine);
// Builds the menu-style wide rows that battle rows left for a fallback
// (before the VDP copy changes, and before the fallback frame reads them).
void build_pending_wide_rows(void);
// A ready world row's refresh: 2 after a new capture (live RAM differs from
// the copy), 1 after the VDP copy was taken again (a port event since the
// last), 0 when nothing changed.
int refresh_capture(const GenesisVdp* machine);
// The plane occupancy probe on the probe line of a frame that is not a
// battle frame: every 30th such frame it prints the probe and forces the
// frame back to the native picture (1 then).
int intro_probe(const GenesisVdp* machine);
// A title row's native pixels without the title logo's sprites: the columns
// the logo's sprites own recomposed from the planes alone. 1 when a column
// changed.
int remove_title_logo(const GenesisVdp* machine, const GvdpCapturedRow* capture, uint32_t* native);
// The HUD layout at the capture, from live RAM: 1 when a layout is known.
// Entering or leaving the left layout, or a new camera pointer within world
// scene 3, drops the held frame and the learned correction.
int hud_layout_step(void);

// ---- kd2_video_world.cpp ------------------------------------------------------

// The capture's camera and correction (after the HUD layout step and the RAM
// and VDP copies, which it reads): ready, or reason $01 with offsets 0.
void world_capture(int hud_known);
// The capture's actors and effects (after world_capture): a malformed draw
// list sets reason $02 and clears ready.
void objects_capture(void);
// What a change of the capture's RAM makes stale (refresh_objects).
enum : uint32_t {
  STALE_WORLD = 0x01,    // camera, scroll or HUD words: camera and correction, every actor
  STALE_TERRAIN = 0x02,  // map, cell definitions, quarters: the kept cells
  STALE_ACTORS = 0x04,   // every actor decoded again
  STALE_RECORDS = 0x08,  // the actors flagged by id decoded again
  STALE_RANKS = 0x10,    // the draw list: ranks and order
  STALE_EFFECTS = 0x20,  // the effects collected again
};
// The capture brought up to date after the RAM copy changed: what stale
// names is done again (changed: the ids whose records or cache nodes
// changed, for STALE_RECORDS).
void refresh_objects(uint32_t stale, const uint8_t changed[KD2_ACTOR_MAX + 1]);
// The producer's images as a world context (its RAM and VDP copies).
Kd2WorldContext world_context(void);
// Plane size in pixels of a register-16 size code: 256, 512, 0, 1024.
int32_t plane_size(uint32_t code);
// v wrapped into -n/2 .. n/2 - 1 (n > 0).
int32_t wrap(int32_t v, int32_t n);
// Where the HUD plane's pixel has priority and a colour it hides the terrain.
inline bool hud_hides(uint8_t hud) { return (hud & 0x80) && (hud & 0x0F); }
// The predicted terrain at a native screen position under the offsets.
uint8_t terrain_pixel(const Kd2WorldContext* context, int32_t x, int32_t y);
// terrain_pixel of count consecutive columns from first_x on one row, into
// out (a cell's tile words looked up once; on the producer's RAM copy, once
// a capture).
void terrain_row(const Kd2WorldContext* context, int32_t first_x, int32_t y, int count, uint8_t* out);
// Forgets the map cells' tile words terrain_row keeps between rows (the RAM
// copy changed).
void drop_kept_cells(void);
// The healing search on a captured row: trials around the current offsets
// (restored afterwards), stopping at the second that agrees; exactly one
// schedules its offsets as a heal. The number of agreeing trials (0..2).
int heal_search(int line, const GvdpCapturedRow* capture);
// A terrain mismatch found at native column x of a world row: counted and
// traced when it rejects the frame, the healing search run when no heal is
// pending, then reason $10. shift is the row's world shift.
void terrain_mismatch(int line, int x, uint8_t predicted, uint8_t native, int32_t shift,
                      const GvdpCapturedRow* capture);

// ---- kd2_world_rows.cpp -------------------------------------------------------

// Ownership of each sprite link of the last walk: 0 unowned, 1 world, 2 HUD,
// 3 drawn by the host or blank.
extern uint8_t owner_kind[SPRITE_LINKS];
// What the host draws itself this frame, from the capture's actors: the
// body tiles of the actors it decoded, and its markers by tile and screen
// position. A VDP sprite is left to the host only when it is one of those.
void host_drawn_build(void);
// 1 when the host draws a marker of the tile (low 11 bits) at the sprite
// table's x (9 bits) and y (10 bits).
int host_marker_at(uint32_t tile, uint32_t table_x, uint32_t table_y);
extern uint8_t host_body[0x800];
// The walk over the snapshot's sprite table from link 0: owner_kind rebuilt;
// a link above 79, a repeated link or an 80th step sets reason $08.
void ownership_walk(void);
// One world row of the given width (capture null outside the picture: nothing
// verified, the HUD edges repeated).
void world_row(int line, int width, const GvdpCapturedRow* capture, uint32_t* out);

// ---- kd2_margins.cpp -----------------------------------------------------------

// The treatment the last fallback frame ended in (margin_treatment).
enum : int {
  MARGIN_NONE = 0,   // left as rebuilt
  MARGIN_FADE = 1,
  MARGIN_MODE = 10,  // widened-menu rows in mode k: MARGIN_MODE + k (1..5)
  MARGIN_SOLID = 20,
  MARGIN_TILED_64,
  MARGIN_TILED_112,
  MARGIN_MIRRORED,
  MARGIN_FRAMED,
  MARGIN_SKY,
  MARGIN_KEPT,  // the content check kept the composed margins
};

// The side margins (and bands) of a native fallback frame: the screen's
// treatment chosen and drawn.
void treat_margins(const GenesisVdp* machine, uint32_t* pixels, int pitch, int width, int height, int top);
int margin_treatment(void);
// Both margins filled with each row's backdrop (backdrop_of its line, the
// picture at top), the picture's outer 16 columns on each side blended
// towards it.
void fade_menu_edges(uint32_t* pixels, int pitch, int width, int height, int top);
// Widened-menu rows in the given margin mode; mode 4 then mirrors the
// margins.
void fill_menu_margins(const GenesisVdp* machine, uint32_t* pixels, int pitch, int width, int height, int top,
                       uint32_t mode);
// The signatures, on the stored native rows, the VDP state and live RAM.
int sig_full_plane(const GenesisVdp* machine);
int sig_checker(const GenesisVdp* machine, uint32_t base);
int sig_dialogue_box(void);
int sig_briefing(const GenesisVdp* machine);
int sig_framed_menu(const GenesisVdp* machine);
int sig_solid_edges(void);
int sig_pattern_112(void);
int sig_bands(void);
int sig_plain(void);
int sig_results_tiled(void);

}  // namespace kd2v

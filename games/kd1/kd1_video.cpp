// Game 1's video table and wide producer: the viewport, the canvas geometry,
// the routing of each native row (widened world, map overlay, scene rows
// with their overlays, the centred native fall-back), the frame and bottom
// snapshots, the actor cache, the canvas rows outside the native band, and
// the observers and setters the adapter calls.
//
// The snapshots bind the rows outside the native band to the picture of the
// frame that produced rows 0 and 223. Guest RAM is only ever copied: the
// field layout's scroll rewrite works on the copy.
//
// Sections: state; helpers; actor preparation; table entries; canvas rows;
// setters and observers; the table.
#include "games/kd1/kd1_video.h"

#include <cstring>

#include "games/kd1/kd1_effects.h"
#include "games/kd1/kd1_layout.h"
#include "games/kd1/kd1_scenes.h"
#include "games/kd1/kd1_title_art.h"
#include "games/kd1/kd1_title_menu.h"
#include "games/kd1/kd1_video_internal.h"
#include "runtime/cpu/glue.h"
#include "runtime/host/game_video.h"
#include "runtime/machine/vdp_render.h"

using namespace kd1::video;
using namespace kd1::video::wide;

namespace {

// ---- State ----------------------------------------------------------------------

Producer s_producer;

// Guest PCs the producer's own flags follow.
enum : uint32_t {
  // These are matched exactly in kd1_video_observe, so a flag changes only when the guest reaches
  // precisely that address.
  PC_NO_SCENE = 0x001950,
  PC_FIELD_RESUME = 0x001C04,
  PC_FIELD_SPAWN_1 = 0x001B38,
  PC_FIELD_SPAWN_2 = 0x001B42,
  PC_BATTLE = 0x001C40,
  PC_BATTLE_END = 0x001C44,
  PC_MAP_OPEN = 0x019980,
  PC_MAP_CLOSE = 0x01B040,
  PC_BACKDROP_SCENE = 0x01C5A4,
};

// ---- Helpers --------------------------------------------------------------------

uint32_t backdrop_argb(const GenesisVdp* vdp) { return cram_argb(vdp->cram[vdp->regs[7] & 0x3F], GENESIS_DAC_NORMAL); }

// Big-endian word. Both offsets wrap at 64 KiB, so a read at 0xFFFF takes its low byte from offset
// 0.
uint32_t ram16(const uint8_t* ram, uint32_t off) { return (uint32_t)ram[off & 0xFFFF] << 8 | ram[(off + 1) & 0xFFFF]; }

// Stores the low 16 bits big-endian, so -256 becomes FF 00. Unlike ram16 it does not wrap the
// offset, which must stay at or below 0xFFFE.
void put16(uint8_t* ram, uint32_t off, int32_t v) {
  ram[off] = (uint8_t)((uint32_t)v >> 8);
  ram[off + 1] = (uint8_t)v;
}

// Remainder in 0..m-1 for negative v too, where plain % would keep the sign: mod(-3, 16) is 13.
// Needs m > 0.
int32_t mod(int32_t v, int32_t m) { return ((v % m) + m) % m; }

// Scroll table at $D000 and plane B at $E000: the field's VDP layout.
bool field_layout(const GenesisVdp* vdp) { return (vdp->regs[13] & 0x3F) == 0x34 && (vdp->regs[4] & 7) == 7; }

// The native row at column (canvas_w - native_w) / 2 over the backdrop, only
// what fits of it (a row one pixel narrower than the native one gets 319).
void fall_back(const uint32_t* native, int native_w, uint32_t* out, int canvas_w, uint32_t backdrop) {
  // The whole row is filled first, so the early return below still leaves a complete backdrop row.
  for (int i = 0; i < canvas_w; ++i) out[i] = backdrop;
  if (!native || native_w <= 0 || canvas_w < native_w - 1) return;
  // The division truncates toward zero: a 319-column canvas gives 0 and the clip below drops the
  // last native column, while 400 columns give 40.
  const int at = (canvas_w - native_w) / 2;
  const int first = at < 0 ? -at : 0;
  int n = native_w - first;
  if (at + first + n > canvas_w) n = canvas_w - at - first;
  if (n > 0) std::memcpy(out + at + first, native + first, (size_t)n * 4);
}

// The field layout's scroll words, rewritten in the RAM copy: the world
// position the camera and the live view's plane offsets give.
void rewrite_field_scroll(uint8_t* ram) {
  // The camera words are signed. Without the int16_t cast a camera just left of zero would read as
  // about 65535.
  const int32_t cam_x = (int16_t)ram16(ram, RAM_CAMERA_X), cam_y = (int16_t)ram16(ram, RAM_CAMERA_Y);
  const int32_t column = ram[RAM_FIELD_COLUMN], row = ram[RAM_FIELD_ROW];
  // Biasing by half the period before mod and subtracting it afterwards wraps X into -256..255 and
  // Y into -128..127. With camera, column and row all 0, X is 336 - 256 = 80 and Y is 144 - 128 =
  // 16.
  put16(ram, RAM_WORLD_X, mod(cam_x + 8 * column + 336, 512) - 256);
  put16(ram, RAM_WORLD_Y, mod(8 * row + 16 - cam_y + 128, 256) - 128);
}

// Line 0: the frame snapshot (and on the widened-world path the RAM copy,
// the visor layout and the actor list).
void take_frame_snapshot(Producer& p, const GenesisVdp* vdp, uint32_t backdrop, bool world, int canvas_w) {
  // The VDP state and flags are copied because kd1_video_observe may change the live flags before
  // canvas_complete draws the rows above the native band.
  std::memcpy(&p.frame_vdp, vdp, sizeof p.frame_vdp);
  p.frame_background = backdrop;
  p.frame_scene = kd1_scenes_kind();
  p.frame_map_overlay = p.map_overlay;
  p.frame_spawn = p.intro_spawn;
  p.frame_spell = p.spell_effect;
  p.frame_fullplane = p.fullplane_effect;
  // Both are cleared before the early return, so a frame off the widened-world path cannot reuse
  // the previous frame's world or bottom snapshot.
  p.frame_world = 0;
  p.bottom_valid = 0;
  if (!world) return;
  // The order matters: prepare_actors reads frame_visor and compares the world position in
  // frame_ram, so the layout, the RAM copy and the scroll rewrite must all come first.
  kd1_visor_layout(canvas_w, p.visor_offset_tiles, &p.frame_visor);
  std::memcpy(p.frame_ram, g_ram, RAM_SIZE);
  if (field_layout(&p.frame_vdp)) rewrite_field_scroll(p.frame_ram);
  prepare_actors(p, canvas_w);
  // Read after prepare_actors, which sets center_supported when it rebuilds the list; on a cache
  // hit the earlier value carries over.
  p.frame_world = p.center_supported;
}

void take_bottom_snapshot(Producer& p, const GenesisVdp* vdp) {
  std::memcpy(&p.bottom_vdp, vdp, sizeof p.bottom_vdp);
  p.bottom_spawn = p.intro_spawn;
  p.bottom_spell = p.spell_effect;
  p.bottom_fullplane = p.fullplane_effect;
  p.bottom_valid = 1;
}

int effects_of(uint32_t spell, uint32_t fullplane) { return spell || fullplane ? 1 : 0; }

// ---- Table entries ----------------------------------------------------------------

int configure(const char* mode) { return vask_viewport_configure(&s_producer.viewport, mode); }

int is_enabled(void) { return s_producer.viewport.enabled; }

int width(int window_w, int window_h, int, int native_h) {
  return vask_viewport_width(&s_producer.viewport, window_w, window_h, native_h);
}

// Mirrors the scene test in scanline: the widened world needs a captured raster row, so capture is
// requested just where that path can run.
int raster_enabled(const GenesisVdp*) {
  const Producer& p = s_producer;
  return (p.battle || kd1_scenes_kind() == KD1_SCENE_FIELD) && !p.map_overlay ? 1 : 0;
}

// Returns the integer scale, or 0 when the geometry is refused. A refusal leaves the stored canvas
// size, the outputs and the actor cache untouched.
int canvas_geometry(int window_w, int window_h, int native_w, int native_h, int* out_w, int* out_h) {
  Producer& p = s_producer;
  if (!p.viewport.enabled || native_w != NATIVE_W || native_h != NATIVE_H) return 0;
  const int w = vask_viewport_width(&p.viewport, window_w, window_h, NATIVE_H);
  if (window_w <= 0 || window_h <= 0 || w <= 0 || !out_w || !out_h) return 0;
  // The largest whole scale at which both 224 lines and the viewport width w fit. For a 1920 x
  // 1080 window and w = 400 both quotients are 4.
  int scale = window_h / NATIVE_H < window_w / w ? window_h / NATIVE_H : window_w / w;
  if (scale < 1) scale = 1;
  // Rounded up so that the scaled canvas covers the window with no uncovered strip: at scale 4,
  // 1920 x 1080 gives 480 x 270, and a width of 1366 at scale 3 gives 456, or 1368 pixels.
  int cw = (window_w + scale - 1) / scale, ch = (window_h + scale - 1) / scale;
  if (cw < w) cw = w;
  int top;
  // Reached only when the scale was raised to 1 for a window under 224 lines high; the canvas then
  // keeps the full native height with no rows above it.
  if (ch < NATIVE_H) {
    ch = NATIVE_H;
    top = 0;
    if (cw > CANVAS_MAX_W) return 0;
  } else {
    if (cw > CANVAS_MAX_W || ch > CANVAS_MAX_H) return 0;
    // Centres the native band. 270 rows give 23 above and 23 below; with 271 the odd row goes
    // below.
    top = ch / 2 - NATIVE_H / 2;
  }
  // The actor rectangle depends on canvas_height and canvas_top, but prepare_actors checks only
  // the width, so a height change has to drop the cache here.
  if (ch != p.canvas_height) p.actor_cache_valid = 0;
  p.canvas_height = ch;
  p.canvas_top = top;
  kd1_title_art_geometry(ch, top, NATIVE_H);
  *out_w = cw;
  *out_h = ch;
  return scale;
}

// Plane-B background of the map overlay, 16 x 16 pixels repeated.
uint32_t map_background(const GenesisVdp* vdp, int32_t x, int32_t y) {
  // Canvas rows and columns outside the native picture have negative or large coordinates; mod
  // folds them into the 16 x 16 pattern without a seam at 0.
  return kd1_scenes_background(vdp, mod(x, 16), mod(y, 16));
}

void scanline(const GenesisVdp* vdp, int line, int native_w, uint32_t* out, int canvas_w, GameVideoRowFetch fetch,
              void* fetch_context, const GvdpCapturedRow* raster) {
  // The native row first, once, whatever the row becomes.
  const uint32_t* native = fetch ? fetch(fetch_context) : nullptr;
  if (!vdp || !out || canvas_w <= 0) return;
  Producer& p = s_producer;
  const uint32_t backdrop = backdrop_argb(vdp);
  const bool wide = native_w == NATIVE_W && canvas_w >= NATIVE_W && native;
  const uint32_t scene = kd1_scenes_kind();
  // A capture of the plain 320-column row (game 1 asks for no widescreen columns).
  const bool raster_ok = raster && raster->display_enabled && raster->row_width == (uint32_t)NATIVE_W &&
                         raster->left_bar == 0;
  const bool world = wide && canvas_w <= CANVAS_MAX_W && (p.battle || scene == KD1_SCENE_FIELD) &&
                     !p.map_overlay && raster_ok && (p.center_supported || line == 0);
  if (line == 0) take_frame_snapshot(p, vdp, backdrop, world, canvas_w);

  if (world && p.center_supported) {
    world_row(p, vdp, line, canvas_w, raster, effects_of(p.spell_effect, p.fullplane_effect), p.fullplane_effect,
              scene == KD1_SCENE_FIELD, (int)p.intro_spawn, out);
    if (line == NATIVE_H - 1) take_bottom_snapshot(p, vdp);
    return;
  }
  if (wide && canvas_w <= CANVAS_MAX_W && p.map_overlay) {
    // Native column of canvas column 0: a 400-column canvas starts at -40, which puts native
    // column 0 at canvas column 40.
    const int32_t x0 = NATIVE_W / 2 - canvas_w / 2;
    for (int i = 0; i < canvas_w; ++i) out[i] = map_background(vdp, x0 + i, line);
    kd1_menu_layout_map_row(line, native, out, out, canvas_w);
    return;
  }
  // A non-zero result means the scene row was drawn. The overlays then work on it in place: the
  // host item recolours text by comparing pixels with exact palette colours, so it has to run
  // before the fade can alter them.
  if (kd1_scenes_row(vdp, line, native, native_w, out, canvas_w)) {
    const int32_t left = (canvas_w - NATIVE_W) / 2;
    kd1_menu_layout_row(scene, line, native, out, canvas_w);
    kd1_title_art_row(vdp, line, out, canvas_w, left, (int)p.title_english);
    // A selection of -1 means no host item.
    if (p.title_menu_selection >= 0 && kd1_title_art_identified(vdp))
      kd1_title_menu_art_row(vdp, line, out, canvas_w, left, p.title_menu_selection, (int)p.title_menu_modal,
                             kd1_title_art_background_pixel);
    kd1_intro_fade_row(out, canvas_w, native_w, line, p.viewport.enabled, kd1_intro_fade_active(), backdrop);
    return;
  }
  fall_back(native, native_w, out, canvas_w, backdrop);
}

// ---- Canvas rows --------------------------------------------------------------------

void canvas_complete(const GenesisVdp*, uint32_t* pixels, int pitch, int canvas_w, int canvas_h, int top, int rows) {
  // Fills only the rows outside the native band, from the snapshots rather than the live VDP. The
  // pitch counts pixels here, not bytes.
  Producer& p = s_producer;
  if (!pixels || canvas_w < NATIVE_W || canvas_w > CANVAS_MAX_W || canvas_h < 1 || canvas_h > CANVAS_MAX_H ||
      pitch < canvas_w || top < 0 || rows < 0 || top + rows > canvas_h)
    return;
  const int32_t x0 = NATIVE_W / 2 - canvas_w / 2;
  for (int r = 0; r < canvas_h; ++r) {
    if (r >= top && r < top + rows) continue;
    uint32_t* row = pixels + (size_t)r * (size_t)pitch;
    const int32_t d = r - top;
    if (p.frame_world) {
      const bool below = r >= top + rows && p.bottom_valid;
      if (below)
        world_row(p, &p.bottom_vdp, d, canvas_w, nullptr, effects_of(p.bottom_spell, p.bottom_fullplane),
                  p.bottom_fullplane, p.frame_scene == KD1_SCENE_FIELD, (int)p.bottom_spawn, row);
      else
        world_row(p, &p.frame_vdp, d, canvas_w, nullptr, effects_of(p.frame_spell, p.frame_fullplane),
                  p.frame_fullplane, p.frame_scene == KD1_SCENE_FIELD, (int)p.frame_spawn, row);
      continue;
    }
    const uint32_t s = p.frame_scene;
    for (int i = 0; i < canvas_w; ++i) {
      // The map overlay wins over the scene kind, as in scanline. The range test depends on the
      // scene constants from KD1_SCENE_BACKDROP to KD1_SCENE_MENU_NAV staying contiguous.
      if (p.frame_map_overlay)
        row[i] = map_background(&p.frame_vdp, x0 + i, d);
      else if ((s >= KD1_SCENE_BACKDROP && s <= KD1_SCENE_MENU_NAV) || s == KD1_SCENE_PLANE_B)
        row[i] = kd1_scenes_background_for(s, &p.frame_vdp, x0 + i, d);
      else
        row[i] = p.frame_background;
    }
    if (s == KD1_SCENE_TITLE)
      kd1_title_art_row(&p.frame_vdp, d, row, canvas_w, canvas_w / 2 - NATIVE_W / 2, (int)p.title_english);
  }
}

// ---- The table ------------------------------------------------------------------------

GameVideo make_table(void) {
  // Zero-initialised, so any table entry not assigned below stays null or 0.
  GameVideo v = {};
  v.configure = configure;
  v.enabled = is_enabled;
  v.width = width;
  v.raster_enabled = raster_enabled;
  v.scanline = scanline;
  v.allow_integer_scale = 1;
  v.canvas_geometry = canvas_geometry;
  v.canvas_complete = canvas_complete;
  return v;
}

}  // namespace

// ---- Actor preparation --------------------------------------------------------------

namespace kd1::video {

Producer& producer(void) { return s_producer; }

// Rebuilds the visible actor list and its frames unless the canvas width, the four bytes at
// RAM_WORLD_X and the actor key bytes all match the last build. Anything else that affects the
// result must clear actor_cache_valid, as canvas_geometry does for the height.
void prepare_actors(Producer& p, int32_t canvas_w) {
  if (p.actor_cache_valid && p.actor_cache_width == canvas_w &&
      std::memcmp(p.frame_ram + RAM_WORLD_X, p.actor_ram + RAM_WORLD_X, 4) == 0 &&
      std::memcmp(p.frame_ram + RAM_ACTORS, p.actor_ram + RAM_ACTORS, ACTOR_KEY_BYTES) == 0)
    return;
  std::memcpy(p.actor_ram, p.frame_ram, RAM_SIZE);
  p.actor_cache_width = canvas_w;
  p.actor_cache_valid = 1;
  ++p.rebuilds;
  const WorldSource src = {g_rom, ROM_BYTES, p.frame_ram, RAM_SIZE, p.frame_vdp.vram, 0x10000};
  // Shifts the canvas into native coordinates with a 64-pixel margin on each side, so actors
  // partly off the edge are kept. With native_left 40, canvas 400 x 270 and top 23, the rectangle
  // runs from (-104, -87) to (424, 311).
  const int32_t visor = p.frame_visor.native_left;
  p.count = kd1_visible_actors_rect(&src, -64 - visor, -64 - p.canvas_top, canvas_w - visor + 64,
                                    p.canvas_height - p.canvas_top + 64, p.actors);
  p.center_supported = 1;
  for (uint32_t i = 0; i < p.count; ++i) {
    // The id is the actor's slot in the guest table of 16-byte records, while i indexes the
    // compact visible list; frames and valid follow i.
    const uint32_t id = p.actors[i].id;
    p.valid[i] = (uint8_t)kd1_world_actor_frame(&src, p.frame_ram + RAM_ACTORS + 16 * id, id, &p.frames[i]);
  }
}

}  // namespace kd1::video

// ---- Setters and observers ------------------------------------------------------------

int32_t kd1_video_set_title_menu_selection(int32_t sel) {
  // Accepts the items 0..4 and the moves 16..19; anything else becomes -1, which turns the item
  // off. Only a move returns its native target, so 18 gives 2 while 4 gives -1.
  const bool keep = (sel >= 0 && sel <= 4) || (sel >= 16 && sel <= 19);
  s_producer.title_menu_selection = keep ? sel : -1;
  return sel >= 16 && sel <= 19 ? sel - 16 : -1;
}

void kd1_video_set_title_menu_modal(int modal) { s_producer.title_menu_modal = modal ? 1 : 0; }

void kd1_video_set_visor_offset_tiles(int32_t tiles) { s_producer.visor_offset_tiles = tiles; }

void kd1_video_set_english(int english) { s_producer.title_english = english ? 1 : 0; }

int kd1_video_english(void) { return (int)s_producer.title_english; }

int kd1_video_enhanced(void) { return s_producer.viewport.enabled; }

// Clears the state that follows the guest but keeps the settings: viewport, visor offset, language
// and the modal flag. The canvas returns to 224 rows until canvas_geometry runs again.
void kd1_video_reset(void) {
  Producer& p = s_producer;
  p.title_menu_selection = -1;
  p.intro_spawn = p.battle = p.map_overlay = p.spell_effect = p.fullplane_effect = 0;
  p.frame_world = p.frame_spawn = p.frame_spell = p.frame_fullplane = p.frame_map_overlay = 0;
  p.count = 0;
  p.center_supported = 0;
  p.actor_cache_valid = 0;
  p.actor_cache_width = 0;
  p.bottom_valid = p.bottom_spawn = p.bottom_spell = p.bottom_fullplane = 0;
  p.canvas_height = NATIVE_H;
  p.canvas_top = 0;
  kd1_visor_layout(NATIVE_W, p.visor_offset_tiles, &p.frame_visor);
  kd1_scenes_reset();
  kd1_intro_fade_reset();
  kd1_hazard_effects_reset(&p.hazards);
}

// Advances the flags from the guest's program counter. Every path passes the PC to the hazard
// tracker, so a new case must do so too.
void kd1_video_observe(uint32_t pc) {
  Producer& p = s_producer;
  kd1_scenes_observe(pc);
  kd1_intro_fade_observe(pc);
  switch (pc) {
    case PC_NO_SCENE:
    case PC_BACKDROP_SCENE:
      if (pc == PC_NO_SCENE) p.intro_spawn = 0;
      kd1_hazard_effects_observe(&p.hazards, pc);
      // The reset follows the observe, so whatever that call recorded for this PC does not outlast
      // it.
      kd1_hazard_effects_reset(&p.hazards);
      break;
    case PC_FIELD_RESUME:
      p.intro_spawn = 0;
      kd1_hazard_effects_observe(&p.hazards, pc);
      break;
    case PC_FIELD_SPAWN_1:
    case PC_FIELD_SPAWN_2:
      p.intro_spawn = 1;
      // A field spawn also ends the map overlay, even if PC_MAP_CLOSE was not seen.
      p.map_overlay = 0;
      kd1_hazard_effects_observe(&p.hazards, pc);
      break;
    case PC_BATTLE:
      p.intro_spawn = 0;
      // Stays set until PC_BATTLE_END or a reset, and selects the widened world whatever the scene
      // kind.
      p.battle = 1;
      kd1_hazard_effects_observe(&p.hazards, pc);
      break;
    case PC_BATTLE_END:
      p.battle = 0;
      kd1_hazard_effects_observe(&p.hazards, pc);
      kd1_hazard_effects_reset(&p.hazards);
      break;
    case PC_MAP_OPEN:
    case PC_MAP_CLOSE:
      p.map_overlay = pc == PC_MAP_OPEN ? 1 : 0;
      kd1_hazard_effects_observe(&p.hazards, pc);
      break;
    default:
      kd1_hazard_effects_observe(&p.hazards, pc);
      break;
  }
  // Derived after the switch so that both reflect this PC's hazard update. The mask keeps bits 0
  // and 2, so fullplane_effect can be 0, 1, 4 or 5; effects_of reduces it to 0 or 1.
  p.spell_effect = (uint32_t)kd1_hazard_effects_screen_sprites(p.hazards);
  p.fullplane_effect = p.hazards & 5;
}

// Built during static initialisation; make_table stores only function addresses and a constant, so
// it does not depend on s_producer being set up.
const GameVideo kd1_video = make_table();

// Game 1's scene tracker and background readers: which screen runs (told by
// guest PCs), and the background plane (plane B) continued beyond the native
// 320 columns for the widened canvas. The readers take a VDP state (the
// machine's or a snapshot) and never write it.
//
// Pixel byte (one per plane pixel): bits 0-3 colour index (0 transparent),
// bits 4-5 palette line, bit 6 set when the colour index is not 0, bit 7 the
// tile's priority.
#pragma once

#include <cstdint>

struct GenesisVdp;

// Scene kinds.
enum : uint32_t {
  KD1_SCENE_NONE = 0,      // no widening scene
  KD1_SCENE_BACKDROP = 1,  // widened columns take the backdrop colour
  KD1_SCENE_TITLE = 2,     // the title screen
  KD1_SCENE_MENU = 3,      // menu with the repeated menu background
  KD1_SCENE_MENU_NAV = 4,  // the menu the level navigation waits for, same background
  KD1_SCENE_FIELD = 5,     // the field: the widened-world path
  KD1_SCENE_BATTLE = 6,
  KD1_SCENE_PLANE_B = 7,   // widened columns continue plane B
};

// ---- scene tracker ---------------------------------------------------------

// Kind 0.
void kd1_scenes_reset(void);
uint32_t kd1_scenes_kind(void);
// A guest PC is about to run; the scene's entry PCs set its kind, others
// change nothing.
void kd1_scenes_observe(uint32_t pc);

// ---- backgrounds (x relative to native column 0, y the native line) --------

// 1 with the plane-B source coordinate of canvas pixel (x, y) (both inside
// the plane); 0 when the plane size is invalid, interlace mode 2 is on or an
// argument is null.
int kd1_scenes_plane_b_coordinates(const GenesisVdp* vdp, int32_t x, int32_t y, int32_t* out_x, int32_t* out_y);
// Pixel byte of plane B at canvas pixel (x, y); 0 when invalid.
uint8_t kd1_scenes_plane_b(const GenesisVdp* vdp, int32_t x, int32_t y);
// Pixel byte of the menu screens' repeated background (kinds 3 and 4), drawn
// from plane B's first name-table row; 0 when invalid.
uint8_t kd1_scenes_menu_background_b(const GenesisVdp* vdp, int32_t x, int32_t y);
// ARGB of the background of scene `kind` at (x, y): the backdrop for kind 1,
// the menu background for kinds 3 and 4, plane B otherwise; shadowed in
// shadow/highlight mode where the pixel has no priority. 0 without a VDP.
uint32_t kd1_scenes_background_for(uint32_t kind, const GenesisVdp* vdp, int32_t x, int32_t y);
// The same for the current kind.
uint32_t kd1_scenes_background(const GenesisVdp* vdp, int32_t x, int32_t y);

// One canvas row of canvas_w ARGB pixels for kinds 1-4 and 7: the widened
// background, with the 320-pixel native ARGB row copied at column
// (canvas_w - 320) / 2 (only its first 312 pixels for kinds 3 and 4). 1 when
// it produced the row; 0 (out untouched) for other kinds, a native width
// other than 320, canvas_w < 320 or a null argument.
int kd1_scenes_row(const GenesisVdp* vdp, int32_t line, const uint32_t* native_row, int32_t native_w, uint32_t* out,
                   int32_t canvas_w);

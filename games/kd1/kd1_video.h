// Game 1's video table kd1_video and the wide producer's setters: the game's
// native 320 x 224 picture turned into a wider canvas (the background plane
// widened on title, menu and story screens; the world redrawn beyond the
// native columns on the field and in battle; the canvas rows above and below
// the native band filled the same way), falling back to the native row
// centred on a backdrop-coloured line whenever a row cannot be served.
//
// The observers run on the game fiber, the table's entries on the frame
// loop; the two never run at the same time. The producer never writes guest
// RAM or VDP state.
#pragma once

#include <cstdint>

struct GameVideo;

// The table: configure, enabled, width, raster_enabled, scanline, the
// integer-scale flag (1), canvas_geometry and canvas_complete.
extern const GameVideo kd1_video;

// Forgets every observation and both snapshots; the visor layout for 320
// columns (the game's entry, each start of the game fiber).
void kd1_video_reset(void);
// A watched guest PC is about to run: scene tracker, intro fade, then the
// producer's own flags and the hazard effects.
void kd1_video_observe(uint32_t pc);

// The host title menu's selection: kept when 0..4 or 16..19, else -1 (none).
// Returns sel - 16 for 16..19, else -1.
int32_t kd1_video_set_title_menu_selection(int32_t sel);
// 1 while the title menu's host modal is open.
void kd1_video_set_title_menu_modal(int modal);
// The visor offset in 8-pixel tiles (clamped per width where used).
void kd1_video_set_visor_offset_tiles(int32_t tiles);
// The run's language: 1 English, 0 the Japanese original.
void kd1_video_set_english(int english);
int kd1_video_english(void);
// 1 while the enhanced (wide) view is switched on.
int kd1_video_enhanced(void);

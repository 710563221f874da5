// The launcher's window layer over SDL2 and OpenGL: its own window with an
// OpenGL 3.3 core context, or a visit to a host's window and SDL renderer
// whose state is saved and put back; the metrics the screens lay out by;
// pictures as textures of either path; and the launcher's own list of open
// game controllers. Launcher thread only; the module's statics have no locks.
#pragma once

#include <SDL.h>

#include <cstdint>

// One launcher run's window, cleared before use.
struct LauncherPlatform {
  SDL_Window* window;
  SDL_GLContext gl_context;  // the own window's context; null when attached
  SDL_Renderer* renderer;    // the host's renderer when attached; picks the present and texture path
  bool attached;
  // The host renderer's state as it was at attach, put back at close.
  SDL_Texture* saved_target;
  SDL_Rect saved_viewport;
  SDL_Rect saved_clip;
  float saved_scale_x;
  float saved_scale_y;
  int saved_logical_w;
  int saved_logical_h;
  SDL_bool saved_clip_enabled;
  SDL_bool saved_integer_scale;
  uint8_t saved_color[4];  // R, G, B, A
  SDL_BlendMode saved_blend;
  int32_t logical_width;  // the size the UI is laid out in
  int32_t logical_height;
  int32_t drawable_width;  // pixels of the GL drawable or the renderer's output
  int32_t drawable_height;
  float ui_scale;           // how much the UI is enlarged
  float window_ratio;       // window width / logical width: window (mouse) to layout coordinates
  uint8_t close_requested;  // set by the screens
  // An attached window enlarged while the launcher shows: its size,
  // position and least size before, put back at close, and the size last
  // asked for (also its least size meanwhile).
  bool grown;
  SDL_Rect grown_from;
  int grown_from_min_w;
  int grown_from_min_h;
  int grow_w;
  int grow_h;
};

// A loaded picture; all zero is no texture.
struct LauncherTexture {
  uint64_t handle;  // GL texture name, or the SDL_Texture*
  int32_t width;
  int32_t height;
  SDL_Renderer* renderer;  // the SDL renderer it belongs to; null for a GL texture
};

// One game controller as launcher_input_poll lists it.
struct LauncherGamepadInfo {
  int32_t instance_id;  // SDL joystick instance id
  char name[64];
  char guid[40];  // SDL's GUID text
  int32_t gyro_valid;
  float gyro;  // rate about the z axis, when gyro_valid
};

enum : int { LAUNCHER_GAMEPAD_SLOTS = 8 };

// Opens the launcher's own resizable OpenGL window, centred, sized for the
// requested logical size (0 or less: no sizing) within the screen, and
// scaled for high-DPI displays or REZ_FORCE_SCALE. Hidden when REZ_SCRIPT is
// set and REZ_TEST_HIDDEN exists. A null or empty title is "Launcher". False
// with the failure on standard error; SDL is then shut down unless
// launcher_platform_set_quit_sdl(false) was called.
bool launcher_platform_open(LauncherPlatform* platform, const char* title, int width, int height);
// Draws into the host's window and renderer: false, and nothing touched,
// unless all three are given and the renderer is the window's own. Saves
// the renderer's state and resets it to the whole output.
bool launcher_platform_attach_sdl2(LauncherPlatform* platform, SDL_Window* window, SDL_Renderer* renderer);
// Enlarges an attached window smaller than min_w x min_h logical units to
// that size (never beyond its display's usable area, moved to stay on it),
// so that the launcher is laid out at full size rather than scaled down, and
// keeps it from being made smaller meanwhile; launcher_platform_close puts
// the window's size, position and least size back. Nothing
// for an own, fullscreen or maximised window. True when a size was asked for
// (the metrics are then refreshed).
bool launcher_platform_grow_attached(LauncherPlatform* platform, float min_w, float min_h);
// Makes the picture at path the window's icon; silent on any failure.
void launcher_platform_set_icon(LauncherPlatform* platform, const char* path);
// Logical size, drawable size, UI scale and ratio from the window as it is
// now; call after every size change. Nothing without a window.
void launcher_platform_refresh_metrics(LauncherPlatform* platform);
// The renderer's present when attached, else the GL buffer swap.
void launcher_platform_present(LauncherPlatform* platform);
// Ends a visit (every saved renderer setting put back; the host's window and
// renderer stay) or closes the own window; the record is cleared.
void launcher_platform_close(LauncherPlatform* platform);
// Whether closing the own window, or failing to open it, also shuts SDL
// down (initially true).
void launcher_platform_set_quit_sdl(bool quit);

// A PNG, JPEG or TGA file decoded to 8-bit RGBA (row after row, no padding),
// or null. The size goes to width and height when given. Release with
// launcher_image_free.
unsigned char* launcher_image_load_rgba(const char* path, int* width, int* height);
void launcher_image_free(unsigned char* pixels);

enum : int64_t { LAUNCHER_TEXTURE_MAX_PIXELS = 16777216 };

// The picture at path as a texture of the current SDL renderer (see
// launcher_texture_set_sdl_renderer), else of the current GL context. True
// when loaded; otherwise *texture is all zero: unreadable, more than
// LAUNCHER_TEXTURE_MAX_PIXELS pixels (refused from the file's header, before
// decoding), a side above GL_MAX_TEXTURE_SIZE (GL path), or the upload failed.
bool launcher_texture_load(LauncherTexture* texture, const char* path);
// As launcher_texture_load, with every pixel whose red, green and blue each
// lie within tolerance (negative: 0) of the top-left pixel's made fully
// transparent.
bool launcher_texture_load_colorkey(LauncherTexture* texture, const char* path, int tolerance);
// Destroys the SDL texture or deletes the GL texture; the handle (and
// renderer) cleared, the size kept. Safe on an empty texture.
void launcher_texture_free(LauncherTexture* texture);
// Later textures are SDL textures of renderer, or GL textures for null.
void launcher_texture_set_sdl_renderer(SDL_Renderer* renderer);

// Fills list with the game controllers SDL knows, at most capacity (capped
// at 8), opening new ones into the module's 8 slots (logged on standard
// error); a pad beyond the slots is listed without being opened. With
// want_gyro an open pad's gyroscope is switched on and read; without, off.
// Open pads no longer listed are closed. The number of entries.
int launcher_input_poll(LauncherGamepadInfo* list, int capacity, bool want_gyro);
// True for a pad that is not open, or with buttons 0-20 up and its six axes
// within -7999..7999.
bool launcher_input_gamepad_at_rest(int32_t instance_id);
// Bit i for each of buttons 0-20 held; 0 for a pad that is not open.
uint32_t launcher_input_gamepad_button_mask(int32_t instance_id);
// Closes every open pad, its gyroscope switched off first.
void launcher_input_shutdown(void);

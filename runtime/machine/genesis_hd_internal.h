// What only the HD OpenGL renderer's own files and its tests share: the
// renderer record with its GL entry-point table, the saved GL state, the
// texture storage rule, the target sizing, the shader texts, the capture PNG
// and the decimal switches.
#pragma once

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>

#include "runtime/machine/color_lut.h"
#include "runtime/machine/genesis_hd.h"

// The GL entry points, loaded by name through SDL from the renderer's context
// in this order: the first HD_GL_REQUIRED must all be there, the query ones
// may be missing. epoxy's header gives the types; its own dispatch is not
// used, so the names carry no gl prefix.
struct HdGl {
  PFNGLGETSTRINGPROC GetString;
  PFNGLGETINTEGERVPROC GetIntegerv;
  PFNGLGETBOOLEANVPROC GetBooleanv;
  PFNGLISENABLEDPROC IsEnabled;
  PFNGLGETERRORPROC GetError;
  PFNGLENABLEPROC Enable;
  PFNGLDISABLEPROC Disable;
  PFNGLVIEWPORTPROC Viewport;
  PFNGLSCISSORPROC Scissor;
  PFNGLCOLORMASKPROC ColorMask;
  PFNGLPIXELSTOREIPROC PixelStorei;
  PFNGLACTIVETEXTUREPROC ActiveTexture;
  PFNGLGENTEXTURESPROC GenTextures;
  PFNGLDELETETEXTURESPROC DeleteTextures;
  PFNGLBINDTEXTUREPROC BindTexture;
  PFNGLTEXPARAMETERIPROC TexParameteri;
  PFNGLTEXIMAGE2DPROC TexImage2D;
  PFNGLTEXSUBIMAGE2DPROC TexSubImage2D;
  PFNGLCREATESHADERPROC CreateShader;
  PFNGLSHADERSOURCEPROC ShaderSource;
  PFNGLCOMPILESHADERPROC CompileShader;
  PFNGLGETSHADERIVPROC GetShaderiv;
  PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog;
  PFNGLDELETESHADERPROC DeleteShader;
  PFNGLCREATEPROGRAMPROC CreateProgram;
  PFNGLATTACHSHADERPROC AttachShader;
  PFNGLLINKPROGRAMPROC LinkProgram;
  PFNGLBINDFRAGDATALOCATIONPROC BindFragDataLocation;
  PFNGLGETPROGRAMIVPROC GetProgramiv;
  PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog;
  PFNGLUSEPROGRAMPROC UseProgram;
  PFNGLDELETEPROGRAMPROC DeleteProgram;
  PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation;
  PFNGLUNIFORM1IPROC Uniform1i;
  PFNGLUNIFORM2IPROC Uniform2i;
  PFNGLGENVERTEXARRAYSPROC GenVertexArrays;
  PFNGLDELETEVERTEXARRAYSPROC DeleteVertexArrays;
  PFNGLBINDVERTEXARRAYPROC BindVertexArray;
  PFNGLBINDBUFFERPROC BindBuffer;
  PFNGLDRAWARRAYSPROC DrawArrays;
  PFNGLGENQUERIESPROC GenQueries;
  PFNGLDELETEQUERIESPROC DeleteQueries;
  PFNGLQUERYCOUNTERPROC QueryCounter;
  PFNGLGETQUERYOBJECTIVPROC GetQueryObjectiv;
  PFNGLGETQUERYOBJECTUI64VPROC GetQueryObjectui64v;
};

enum : uint32_t {
  HD_GL_ENTRY_POINTS = 45,
  HD_GL_REQUIRED = 40,
  HD_TEXTURES = 5,         // units: rows, spans, patterns, palettes, operators
  HD_TIMING_SETS = GENESIS_HD_TIMING_SETS,
  HD_TIMING_SAMPLES = 4096,
  HD_SCALE_MAX = 64,
  HD_TEXTURE_WORDS_MAX = 16777216,  // u32 words of one texture's CPU copy
};
static_assert(sizeof(HdGl) == HD_GL_ENTRY_POINTS * sizeof(void*));

// The entry points' names, in the table's order.
extern const char* const hd_gl_names[HD_GL_ENTRY_POINTS];

enum HdTextureUnit : uint32_t {
  HD_UNIT_ROWS = 0,
  HD_UNIT_SPANS = 1,
  HD_UNIT_PATTERNS = 2,
  HD_UNIT_PALETTES = 3,
  HD_UNIT_OPERATORS = 4,
};

struct HdGpuTexture {
  uint32_t name;    // GL texture name
  uint32_t* copy;   // CPU copy of the whole texture, equal to what was last uploaded
  uint32_t width, height, components;  // components 4 RGBA32UI, 1 R32UI
};

// GL state saved and restored around every use of GL.
struct HdGlState {
  GLint program, active_texture, vertex_array, unpack_buffer;
  GLint viewport[4], scissor[4];
  GLint textures[HD_TEXTURES];  // the 2D texture bound to units 0-4
  GLint unpack[6];              // alignment, row length, skip pixels, skip rows, swap bytes, LSB first
  GLboolean colour_mask[4];
  GLboolean enabled[8];         // blend, scissor, depth, stencil, cull, dither, sRGB, rasterizer discard
};

struct GenesisHdGpu {
  SDL_Renderer* renderer;
  void* context;        // the GL context current at creation
  SDL_Texture* target;  // the HD picture
  HdGl gl;
  uint32_t program;
  uint32_t vertex_array;
  uint32_t queries[3 * HD_TIMING_SETS];  // per set: before uploads, before draw, after draw
  uint32_t set_pending[HD_TIMING_SETS];
  uint32_t draw_counter;
  uint64_t set_frame[HD_TIMING_SETS];
  uint64_t set_upload_bytes[HD_TIMING_SETS];
  uint64_t set_cpu_ticks[HD_TIMING_SETS];
  uint32_t set_scale[HD_TIMING_SETS], set_width[HD_TIMING_SETS], set_height[HD_TIMING_SETS];
  HdGpuTexture textures[HD_TEXTURES];
  uint32_t max_texture_size;
  uint32_t target_width, target_height;
  uint32_t requested_width, requested_height;
  uint32_t fallback;
  uint32_t timestamps;
  uint32_t picture_valid;
  uint32_t lut_applied;
  uint64_t picture_serial;
  ColorLut lut_copy;
  uint8_t pattern_known[65536];
  uint8_t palette_known[1024];
  HdGpuMetrics stats;
  HdTimingSample recent[HD_TIMING_SETS];  // sample n at n % HD_TIMING_SETS
  HdTimingSample* samples;  // [HD_TIMING_SAMPLES], only with GENESIS_HD_TIMINGS at creation
  uint32_t sample_count;
};

// ---- genesis_hd.cpp -----------------------------------------------------------

// The target size for a requested size: both sides halved together (rounding
// up) while the larger exceeds max_texture or the picture exceeds 512 MiB.
void hd_target_fit(uint32_t requested_w, uint32_t requested_h, uint32_t max_texture, uint32_t* w,
                   uint32_t* h);
// Makes sure the texture of `unit` holds `texels` texels of `components` at
// `width` (0: 1024), by the storage rule (a power-of-two height, never
// shrinking, at most HD_TEXTURE_WORDS_MAX words). 1, or 0 when the limits or
// memory do not allow it.
int hd_texture_storage(GenesisHdGpu* gpu, uint32_t unit, uint32_t texels, uint32_t components,
                       uint32_t width);
// Saves and restores the GL state the renderer touches.
void hd_gl_save(const HdGl& gl, HdGlState* state);
void hd_gl_restore(const HdGl& gl, const HdGlState& state);

// ---- genesis_hd_shaders.cpp ---------------------------------------------------

extern const char hd_vertex_source[];
extern const char hd_fragment_source[];

// ---- genesis_hd_files.cpp -----------------------------------------------------

// 1 and *value when text is non-empty and only decimal digits (leading zeros
// allowed); values past 2^32 - 1 stay at that. 0 otherwise (also for null).
int hd_decimal(const char* text, uint32_t* value);
// The PNG file of w x h ARGB pixels (rows pitch pixels apart) as RGB, with
// stored deflate blocks, into a new buffer of *size bytes (free it with
// free()); null when memory runs out.
uint8_t* hd_png_encode(const uint32_t* pixels, uint32_t w, uint32_t h, size_t pitch, size_t* size);
// Writes that PNG to path through the atomic file replace: a complete file
// or none. 1, or 0 after printing why.
int hd_png_write(const char* path, const uint32_t* pixels, uint32_t w, uint32_t h, size_t pitch);

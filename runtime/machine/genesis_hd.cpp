// HD OpenGL renderer: scale and renderer choice, creation with its checks,
// the job textures and their uploads, drawing a frame into the render target,
// GPU timing, verification against the reference renderer with the capture,
// readback, and destruction with the timings file.
//
// Sections: entry points and switches; renderer choice; GL state; creation;
// textures and uploads; timing; target; verification; drawing; readback,
// invalidation, metrics; destruction.
#include "runtime/machine/genesis_hd.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/machine/genesis_hd_internal.h"
#include "runtime/machine/vdp_hd.h"

// ---- entry points and switches ------------------------------------------------

const char* const hd_gl_names[HD_GL_ENTRY_POINTS] = {
    "glGetString", "glGetIntegerv", "glGetBooleanv", "glIsEnabled", "glGetError", "glEnable",
    "glDisable", "glViewport", "glScissor", "glColorMask", "glPixelStorei", "glActiveTexture",
    "glGenTextures", "glDeleteTextures", "glBindTexture", "glTexParameteri", "glTexImage2D",
    "glTexSubImage2D", "glCreateShader", "glShaderSource", "glCompileShader", "glGetShaderiv",
    "glGetShaderInfoLog", "glDeleteShader", "glCreateProgram", "glAttachShader", "glLinkProgram",
    "glBindFragDataLocation", "glGetProgramiv", "glGetProgramInfoLog", "glUseProgram",
    "glDeleteProgram", "glGetUniformLocation", "glUniform1i", "glUniform2i", "glGenVertexArrays",
    "glDeleteVertexArrays", "glBindVertexArray", "glBindBuffer", "glDrawArrays",
    // optional: GPU timestamps
    "glGenQueries", "glDeleteQueries", "glQueryCounter", "glGetQueryObjectiv",
    "glGetQueryObjectui64v"};

namespace {

// The index is the texture unit: genesis_hd_gpu_render points the sampler named at entry u to unit
// u, so this order has to agree with the HD_UNIT_ values the uploads use.
const char* const kSamplerNames[HD_TEXTURES] = {"rows_tex", "spans_tex", "patterns_tex", "palettes_tex",
                                                "operators_tex"};

// Texels fill rows of this width in order, so texel i sits at column i % 1024 of row i / 1024.
// genesis_hd_gpu_create refuses a driver whose largest texture is smaller than this.
constexpr uint32_t kTextureWidth = 1024;
// One palette per texture row: upload_sources flags changed rows by palette id but addresses the
// copy at id * HD_PALETTE_COLOURS. The two agree only while this width equals HD_PALETTE_COLOURS.
constexpr uint32_t kPaletteTextureWidth = 256;
constexpr uint64_t kTargetBytesMax = 0x20000000;  // 512 MiB
// Upper bound for operator word indices; frame_drawable holds op_first against it.
constexpr uint32_t kOperatorWordsMax = HD_ROWS_MAX * HD_OPERATOR_WORDS;

// The scale switch: digits only, 1 to 64.
int env_scale(uint32_t* value) {
  // The range test depends on the order of the && terms: *value is read only after hd_decimal has
  // reported success.
  return hd_decimal(getenv("GENESIS_INTERNAL_SCALE"), value) && *value >= 1 && *value <= HD_SCALE_MAX;
}

// Whether the OpenGL driver is to be asked for.
bool want_opengl(int scale) {
  // The mere presence of GENESIS_INTERNAL_SCALE counts, whatever it holds, so a scale of 1 set
  // there still asks for OpenGL. A driver named in SDL_RENDER_DRIVER wins over both conditions.
  return (scale > 1 || getenv("GENESIS_INTERNAL_SCALE") != nullptr) && getenv("SDL_RENDER_DRIVER") == nullptr;
}

}  // namespace

// A valid environment value beats the request. A request outside the range, such as 0 or 65,
// becomes 1 and is not clamped to the nearest limit.
int genesis_hd_scale(int requested) {
  uint32_t forced = 0;
  if (env_scale(&forced)) return (int)forced;
  return requested >= 1 && requested <= (int)HD_SCALE_MAX ? requested : 1;
}

// ---- renderer choice ------------------------------------------------------------

int genesis_hd_prefer_renderer(int scale) {
  // The hint goes in at default priority, so one already set at a higher priority stays in force;
  // SDL then refuses the change and the result is 0.
  if (!want_opengl(scale)) return 0;
  return SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "opengl", SDL_HINT_DEFAULT) == SDL_TRUE ? 1 : 0;
}

// Tries OpenGL under a temporary driver hint, puts the hint back, and falls back to a plain
// SDL_CreateRenderer when OpenGL was not wanted or could not be created. The caller owns the
// renderer; null means that the last attempt failed too.
SDL_Renderer* genesis_hd_create_renderer(SDL_Window* window, uint32_t flags, int scale) {
  const char* hint = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  char* saved = nullptr;
  if (hint) {
    // SDL frees the old hint string when the hint is replaced, so the pointer from SDL_GetHint
    // would dangle by the time it is needed for restoring.
    saved = static_cast<char*>(std::malloc(std::strlen(hint) + 1));
    // Without a copy the hint could not be put back, so the OpenGL preference is dropped and the
    // hint stays untouched.
    if (!saved) return SDL_CreateRenderer(window, -1, flags);
    std::strcpy(saved, hint);
  }
  SDL_Renderer* renderer = nullptr;
  if (want_opengl(scale) && SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "opengl", SDL_HINT_DEFAULT)) {
    renderer = SDL_CreateRenderer(window, -1, flags);
    // Put back whether or not creation worked, so that renderers created later, including the
    // second attempt below, see the hint the program had before.
    if (saved)
      SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, saved, SDL_HINT_DEFAULT);
    else
      SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
  }
  std::free(saved);
  if (renderer) return renderer;
  return SDL_CreateRenderer(window, -1, flags);
}

// ---- GL state --------------------------------------------------------------------

namespace {

// The order matters to genesis_hd_gpu_render: entry 0, the alignment, is set to 1 there, and
// entries 1 to 5 are set to 0 in a loop. HdGlState::unpack uses the same indices.
const GLenum kUnpackNames[6] = {GL_UNPACK_ALIGNMENT,   GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_PIXELS,
                                GL_UNPACK_SKIP_ROWS,   GL_UNPACK_SWAP_BYTES, GL_UNPACK_LSB_FIRST};
// Switched off as a group for the draw. HdGlState::enabled is indexed like this array, so an entry
// added here needs room there and new bounds in the save and restore loops.
const GLenum kCapabilities[8] = {GL_BLEND,      GL_SCISSOR_TEST, GL_DEPTH_TEST,         GL_STENCIL_TEST,
                                 GL_CULL_FACE,  GL_DITHER,       GL_FRAMEBUFFER_SRGB,   GL_RASTERIZER_DISCARD};

}  // namespace

// Records the GL state that creation and drawing alter. The context is shared with SDL's renderer,
// which remembers what it last set and does not query it again, so a change left behind would
// spoil SDL's own later drawing. Pair each call with hd_gl_restore in the same context.
void hd_gl_save(const HdGl& gl, HdGlState* s) {
  gl.GetIntegerv(GL_CURRENT_PROGRAM, &s->program);
  gl.GetIntegerv(GL_ACTIVE_TEXTURE, &s->active_texture);
  gl.GetIntegerv(GL_VERTEX_ARRAY_BINDING, &s->vertex_array);
  gl.GetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &s->unpack_buffer);
  gl.GetIntegerv(GL_VIEWPORT, s->viewport);
  gl.GetIntegerv(GL_SCISSOR_BOX, s->scissor);
  // GL_TEXTURE_BINDING_2D answers for the active unit, so the loop has to switch units. That is
  // why the active unit was read before it and is set again after it.
  for (uint32_t u = 0; u < HD_TEXTURES; ++u) {
    gl.ActiveTexture(GL_TEXTURE0 + u);
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &s->textures[u]);
  }
  gl.ActiveTexture((GLenum)s->active_texture);
  for (int i = 0; i < 6; ++i) gl.GetIntegerv(kUnpackNames[i], &s->unpack[i]);
  gl.GetBooleanv(GL_COLOR_WRITEMASK, s->colour_mask);
  for (int i = 0; i < 8; ++i) s->enabled[i] = gl.IsEnabled(kCapabilities[i]);
}

// Puts back what hd_gl_save recorded. It is used on the failure paths as well as after a good
// draw, so it must not depend on how far the work between got.
void hd_gl_restore(const HdGl& gl, const HdGlState& s) {
  for (int i = 7; i >= 0; --i) {
    if (s.enabled[i])
      gl.Enable(kCapabilities[i]);
    else
      gl.Disable(kCapabilities[i]);
  }
  gl.ColorMask(s.colour_mask[0], s.colour_mask[1], s.colour_mask[2], s.colour_mask[3]);
  for (int i = 5; i >= 0; --i) gl.PixelStorei(kUnpackNames[i], s.unpack[i]);
  // Binding acts on the active unit, so the saved active unit can be selected only once this loop
  // is done.
  for (uint32_t u = 0; u < HD_TEXTURES; ++u) {
    gl.ActiveTexture(GL_TEXTURE0 + u);
    gl.BindTexture(GL_TEXTURE_2D, (GLuint)s.textures[u]);
  }
  gl.ActiveTexture((GLenum)s.active_texture);
  gl.Scissor(s.scissor[0], s.scissor[1], s.scissor[2], s.scissor[3]);
  gl.Viewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
  gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, (GLuint)s.unpack_buffer);
  gl.BindVertexArray((GLuint)s.vertex_array);
  gl.UseProgram((GLuint)s.program);
}

// ---- creation ----------------------------------------------------------------------

namespace {

// A compiled shader, or 0 after printing its log.
GLuint compile(const HdGl& gl, GLenum type, const char* source) {
  // The caller owns the returned shader and deletes it. The null length array makes GL read the
  // source up to its terminating zero.
  GLuint shader = gl.CreateShader(type);
  if (!shader) return 0;
  gl.ShaderSource(shader, 1, &source, nullptr);
  gl.CompileShader(shader);
  GLint ok = 0;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  // Zero-filled so that the message still prints as an empty string if the driver writes no log.
  char log[2048] = {};
  gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
  fprintf(stderr, "[HD_GPU] shader failed: %s\n", log);
  gl.DeleteShader(shader);
  return 0;
}

// Returns a linked program owned by the caller, or 0. Both shaders are compiled before either
// result is looked at, so a run with errors in both prints both logs.
GLuint build_program(const HdGl& gl) {
  const GLuint vs = compile(gl, GL_VERTEX_SHADER, hd_vertex_source);
  const GLuint fs = compile(gl, GL_FRAGMENT_SHADER, hd_fragment_source);
  GLuint program = 0;
  if (vs && fs) {
    program = gl.CreateProgram();
    if (program) {
      gl.AttachShader(program, vs);
      gl.AttachShader(program, fs);
      // An output binding takes effect at the next link, so it has to come before LinkProgram.
      gl.BindFragDataLocation(program, 0, "result");
      gl.LinkProgram(program);
      GLint ok = 0;
      gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
      if (!ok) {
        char log[2048] = {};
        gl.GetProgramInfoLog(program, sizeof log, nullptr, log);
        fprintf(stderr, "[HD_GPU] link failed: %s\n", log);
        gl.DeleteProgram(program);
        program = 0;
      }
    }
  }
  // Done on success too: a shader still attached to a program is merely marked for deletion and
  // goes away together with the program.
  if (vs) gl.DeleteShader(vs);
  if (fs) gl.DeleteShader(fs);
  return program;
}

}  // namespace

// Builds the renderer object, or returns null when SDL's renderer is not OpenGL with target
// textures, an entry point or limit falls short, or the program does not build. frame_texture must
// belong to renderer; it is bound briefly and not kept. Texture storage is not allocated here but
// by hd_texture_storage during drawing.
GenesisHdGpu* genesis_hd_gpu_create(SDL_Renderer* renderer, SDL_Texture* frame_texture) {
  if (!renderer || !frame_texture) return nullptr;
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return nullptr;
  if (std::strcmp(info.name, "opengl") != 0 || !(info.flags & SDL_RENDERER_TARGETTEXTURE)) return nullptr;
  // Binding the frame texture also makes the renderer's context current.
  if (SDL_GL_BindTexture(frame_texture, nullptr, nullptr) != 0) return nullptr;
  SDL_GL_UnbindTexture(frame_texture);

  // The zero fill is relied on: it means no texture copies, no known patterns or palettes, no
  // pending timings, no target and no fallback.
  GenesisHdGpu* gpu = static_cast<GenesisHdGpu*>(std::calloc(1, sizeof(GenesisHdGpu)));
  if (!gpu) return nullptr;
  gpu->renderer = renderer;
  // HdGl is filled as a plain array of pointers, so its members must stand in the order of
  // hd_gl_names. Names from index HD_GL_REQUIRED on may be missing and then stay null, which the
  // timestamp check below tests.
  char* table = reinterpret_cast<char*>(&gpu->gl);
  for (uint32_t i = 0; i < HD_GL_ENTRY_POINTS; ++i) {
    void* p = SDL_GL_GetProcAddress(hd_gl_names[i]);
    if (!p && i < HD_GL_REQUIRED) {
      std::free(gpu);
      return nullptr;
    }
    std::memcpy(table + i * sizeof(void*), &p, sizeof p);
  }
  // Kept so that genesis_hd_gpu_render and genesis_hd_gpu_destroy can tell whether the GL names
  // made here still belong to the current context.
  gpu->context = SDL_GL_GetCurrentContext();
  const HdGl& gl = gpu->gl;

  const char* version = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
  int major = 0, minor = 0;
  GLint max_texture = 0, units = 0;
  // The string must start with the number: "3.3.0 ..." gives 3 and 3, while "OpenGL ES 3.0"
  // matches nothing, leaves major at 0 and is turned down below.
  if (version && std::sscanf(version, "%d.%d", &major, &minor) == 2 && major >= 3) {
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
    gl.GetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
  }
  // 1024 is kTextureWidth, and one fragment shader reads HD_TEXTURES textures at once. No GL
  // object exists yet, so freeing the record is enough here.
  if (major < 3 || max_texture < 1024 || units < (GLint)HD_TEXTURES) {
    std::free(gpu);
    return nullptr;
  }
  gpu->max_texture_size = (uint32_t)max_texture;

  HdGlState saved;
  hd_gl_save(gl, &saved);
  gpu->program = build_program(gl);
  // GenTextures just reserves names; they get a size and contents in hd_texture_storage.
  if (gpu->program) {
    GLuint names[HD_TEXTURES] = {};
    gl.GenTextures(HD_TEXTURES, names);
    for (uint32_t u = 0; u < HD_TEXTURES; ++u) gpu->textures[u].name = names[u];
    gl.GenVertexArrays(1, &gpu->vertex_array);
  }
  hd_gl_restore(gl, saved);
  if (!gpu->program) {
    std::free(gpu);
    return nullptr;
  }

  const bool queries = gl.GenQueries && gl.DeleteQueries && gl.QueryCounter && gl.GetQueryObjectiv &&
                       gl.GetQueryObjectui64v;
  // A driver may hand out a function address without supporting the feature, so non-null pointers
  // are not enough. Timer queries are core from OpenGL 3.3 and need the extension before that.
  if (queries && (major > 3 || (major == 3 && minor > 2) || SDL_GL_ExtensionSupported("GL_ARB_timer_query"))) {
    gpu->timestamps = 1;
    // Three timestamps per set: before the uploads, between uploads and draw, and after the draw.
    gl.GenQueries(3 * HD_TIMING_SETS, gpu->queries);
  }
  gpu->stats.timestamps = gpu->timestamps;
  // A failed allocation leaves samples null, which just means that no timings file is written; the
  // running totals do not need it.
  if (getenv("GENESIS_HD_TIMINGS"))
    gpu->samples = static_cast<HdTimingSample*>(std::calloc(HD_TIMING_SAMPLES, sizeof(HdTimingSample)));
  fprintf(stderr, "[HD_GPU] backend=opengl version=%s max_texture=%u timestamps=%d\n", version,
          gpu->max_texture_size, (int)gpu->timestamps);
  return gpu;
}

// ---- textures and uploads ------------------------------------------------------------

namespace {

// Splits the traffic into source bytes (patterns and palettes, which tend to stay the same between
// frames) and job bytes (rows, spans and operators). Both parts add up to upload_bytes.
void count_upload(GenesisHdGpu* gpu, uint32_t unit, uint64_t bytes) {
  gpu->stats.upload_bytes += bytes;
  if (unit == HD_UNIT_PATTERNS || unit == HD_UNIT_PALETTES)
    gpu->stats.source_bytes += bytes;
  else
    gpu->stats.job_bytes += bytes;
}

// Integer formats hand the shader the exact 32-bit words, without conversion to floating point. A
// component count other than 4 is treated as 1.
void texture_formats(uint32_t components, GLint* internal, GLenum* format) {
  *internal = components == 4 ? GL_RGBA32UI : GL_R32UI;
  *format = components == 4 ? GL_RGBA_INTEGER : GL_RED_INTEGER;
}

// Whole texture rows [first, first + rows) from the CPU copy.
void upload_range(GenesisHdGpu* gpu, uint32_t unit, uint32_t first, uint32_t rows) {
  // Expects storage from hd_texture_storage and the tightly packed unpack state set in
  // genesis_hd_gpu_render. With four components a row is 1024 * 4 = 4096 words, or 16384 bytes.
  // The unit is left active with its texture bound.
  const HdGpuTexture& t = gpu->textures[unit];
  GLint internal;
  GLenum format;
  texture_formats(t.components, &internal, &format);
  gpu->gl.ActiveTexture(GL_TEXTURE0 + unit);
  gpu->gl.BindTexture(GL_TEXTURE_2D, t.name);
  const size_t row_words = (size_t)t.width * t.components;
  gpu->gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, (GLint)first, (GLsizei)t.width, (GLsizei)rows, format,
                        GL_UNSIGNED_INT, t.copy + first * row_words);
  count_upload(gpu, unit, (uint64_t)rows * row_words * 4);
}

// Uploads each maximal run of rows flagged in changed[0, rows).
void upload_changed(GenesisHdGpu* gpu, uint32_t unit, const uint8_t* changed, uint32_t rows) {
  // Joining neighbours saves GL calls: flags 0 1 1 0 1 give two uploads, rows 1-2 and row 4.
  uint32_t r = 0;
  while (r < rows) {
    if (!changed[r]) {
      ++r;
      continue;
    }
    uint32_t end = r + 1;
    while (end < rows && changed[end]) ++end;
    upload_range(gpu, unit, r, end - r);
    r = end;
  }
}

// Rows, spans or operators: the texture rows whose words changed.
int upload_jobs(GenesisHdGpu* gpu, uint32_t unit, const uint32_t* data, uint32_t words, uint32_t components) {
  // Compares the new words with the CPU copy row by row and sends runs of differing rows. For a
  // frame of 224 rows of 20 words, 4480 words make 1120 texels, which spread over two texture
  // rows, the second holding 384 words. Zero words upload nothing and still succeed.
  if (!hd_texture_storage(gpu, unit, (words + components - 1) / components, components, 0)) return 0;
  const HdGpuTexture& t = gpu->textures[unit];
  const uint32_t row_words = kTextureWidth * components;
  const uint32_t rows = (words + row_words - 1) / row_words;
  uint32_t run = 0, run_rows = 0;
  for (uint32_t r = 0; r < rows; ++r) {
    // The last row is usually partial. Comparing or copying a full row there would read past the
    // end of the source data.
    const uint32_t n = words - r * row_words < row_words ? words - r * row_words : row_words;
    uint32_t* copy = t.copy + (size_t)r * row_words;
    const bool changed = std::memcmp(copy, data + (size_t)r * row_words, (size_t)n * 4) != 0;
    if (changed) {
      std::memcpy(copy, data + (size_t)r * row_words, (size_t)n * 4);
      if (run_rows == 0) run = r;
      ++run_rows;
    } else if (run_rows) {
      upload_range(gpu, unit, run, run_rows);
      run_rows = 0;
    }
  }
  // A run that reaches the last row has no unchanged row after it to trigger its upload.
  if (run_rows) upload_range(gpu, unit, run, run_rows);
  return 1;
}

// The frame's pattern rows and palettes (through the colour table when one
// is applied) that the textures do not hold yet.
int upload_sources(GenesisHdGpu* gpu, const HdRasterHeader& h, const ColorLut* lut) {
  // Returns 0 when storage is refused or a listed id is out of range. The copies may then be ahead
  // of the textures, which does not matter because genesis_hd_gpu_render stops using the object
  // for good.
  if (!hd_texture_storage(gpu, HD_UNIT_PATTERNS, HD_PATTERNS, 1, kTextureWidth) ||
      !hd_texture_storage(gpu, HD_UNIT_PALETTES, HD_PALETTES * HD_PALETTE_COLOURS, 1, kPaletteTextureWidth))
    return 0;
  uint8_t pattern_rows[HD_PATTERNS / kTextureWidth] = {};
  uint8_t palette_rows[HD_PALETTES] = {};
  uint32_t* patterns = gpu->textures[HD_UNIT_PATTERNS].copy;
  for (uint32_t i = 0; i < h.pattern_count; ++i) {
    const uint32_t id = h.pattern_list[i];
    if (id >= HD_PATTERNS) return 0;
    // The known flag forces the first upload after creation or genesis_hd_gpu_invalidate, even for
    // a pattern that equals the zero-filled copy.
    if (gpu->pattern_known[id] && patterns[id] == h.patterns[id]) continue;
    patterns[id] = h.patterns[id];
    gpu->pattern_known[id] = 1;
    pattern_rows[id / kTextureWidth] = 1;
  }
  const bool mapped = lut && !lut->identity;
  for (uint32_t i = 0; i < h.palette_count; ++i) {
    const uint32_t id = h.palette_list[i];
    if (id >= HD_PALETTES) return 0;
    uint32_t colours[HD_PALETTE_COLOURS];
    const uint32_t* src = h.palettes[id];
    for (uint32_t c = 0; c < HD_PALETTE_COLOURS; ++c) {
      // The table index takes the low byte's level as its highest digit: levels 2, 3 and 5 for the
      // low, middle and high byte give 2 * 64 + 3 * 8 + 5 = 157. map_colour has to use the same
      // order, or verification would report differences.
      const uint32_t p = src[c];
      colours[c] = mapped ? lut->table[genesis_dac_inverse8[p & 0xFF] * 64 + genesis_dac_inverse8[(p >> 8) & 0xFF] * 8 +
                                       genesis_dac_inverse8[(p >> 16) & 0xFF]]
                          : p;
    }
    uint32_t* copy = gpu->textures[HD_UNIT_PALETTES].copy + (size_t)id * HD_PALETTE_COLOURS;
    // The comparison uses mapped colours, so a new colour table re-sends just the palettes whose
    // result really changes.
    if (gpu->palette_known[id] && std::memcmp(copy, colours, sizeof colours) == 0) continue;
    std::memcpy(copy, colours, sizeof colours);
    gpu->palette_known[id] = 1;
    palette_rows[id] = 1;
  }
  upload_changed(gpu, HD_UNIT_PATTERNS, pattern_rows, HD_PATTERNS / kTextureWidth);
  upload_changed(gpu, HD_UNIT_PALETTES, palette_rows, HD_PALETTES);
  return 1;
}

}  // namespace

// Makes sure the unit's texture and its CPU copy hold at least the given number of texels.
// Existing storage is kept when width and component count match and it is tall enough, so it does
// not shrink from frame to frame. Otherwise both are replaced and their contents lost. A width of
// 0 means kTextureWidth; 0 is returned when a limit or the allocation fails.
int hd_texture_storage(GenesisHdGpu* gpu, uint32_t unit, uint32_t texels, uint32_t components, uint32_t width) {
  if (width == 0) width = kTextureWidth;
  uint64_t height = 1;
  if (width >= texels) {
    if (gpu->max_texture_size < width) return 0;
  } else {
    height = 2;
    // Heights grow as powers of two so that a slowly growing list does not reallocate at each
    // step: 3000 texels at width 1024 pass height 2 (2048 texels) and get height 4. The products
    // are 64-bit, so they do not wrap before the doubling limit ends the loop.
    for (int doublings = 0; (uint64_t)width * height < texels; ++doublings) {
      if (doublings == 31) return 0;
      height <<= 1;
    }
    if (gpu->max_texture_size < (width > height ? width : height)) return 0;
    if ((uint64_t)components * width * height > HD_TEXTURE_WORDS_MAX) return 0;
  }
  HdGpuTexture& t = gpu->textures[unit];
  if (t.copy && t.width == width && t.components == components && t.height >= height) return 1;
  const size_t words = (size_t)components * width * height;
  // The new block is obtained before the old one is freed, so a failure leaves the previous
  // storage usable. It is zeroed because it also becomes the texture's first contents, which keeps
  // copy and texture equal for later comparisons.
  uint32_t* copy = static_cast<uint32_t*>(std::calloc(words, sizeof(uint32_t)));
  if (!copy) return 0;
  std::free(t.copy);
  t.copy = copy;
  t.width = width;
  t.height = (uint32_t)height;
  t.components = components;
  GLint internal;
  GLenum format;
  texture_formats(components, &internal, &format);
  const HdGl& gl = gpu->gl;
  gl.ActiveTexture(GL_TEXTURE0 + unit);
  gl.BindTexture(GL_TEXTURE_2D, t.name);
  // Integer textures must not be filtered, and GL's default minification filter expects mipmaps.
  // With either the texture would be incomplete and the shader could not read its words.
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl.TexImage2D(GL_TEXTURE_2D, 0, internal, (GLsizei)width, (GLsizei)height, 0, format, GL_UNSIGNED_INT, copy);
  count_upload(gpu, unit, (uint64_t)words * 4);
  return 1;
}

// ---- timing ------------------------------------------------------------------------------

namespace {

// Reads a pending set once its last timestamp is available.
void collect_query(GenesisHdGpu* gpu, uint32_t v) {
  // Does not wait for the GPU: a set that is not ready stays pending, and genesis_hd_gpu_render
  // then leaves that draw untimed instead of reusing queries still in flight.
  if (!gpu->set_pending[v]) return;
  const HdGl& gl = gpu->gl;
  const uint32_t* q = gpu->queries + 3 * v;
  GLint available = 0;
  gl.GetQueryObjectiv(q[2], GL_QUERY_RESULT_AVAILABLE, &available);
  if (!available) return;
  GLuint64 t[3] = {};
  for (int i = 0; i < 3; ++i) gl.GetQueryObjectui64v(q[i], GL_QUERY_RESULT, &t[i]);
  gpu->set_pending[v] = 0;
  // The differences below are unsigned, so timestamps out of order would turn into huge durations.
  // The set is dropped without being counted.
  if (t[0] > t[1] || t[1] > t[2]) return;
  const HdTimingSample sample{gpu->set_frame[v], t[1] - t[0],       t[2] - t[1],       gpu->set_upload_bytes[v],
                              gpu->set_cpu_ticks[v], gpu->set_scale[v], gpu->set_width[v], gpu->set_height[v]};
  // The slot comes from the count before it is raised, so sample n lies at n % HD_TIMING_SETS,
  // where genesis_hd_gpu_timing_sample looks for it.
  gpu->recent[gpu->stats.gpu_samples % HD_TIMING_SETS] = sample;
  gpu->stats.gpu_samples += 1;
  gpu->stats.gpu_upload_ns += sample.gpu_upload_ns;
  gpu->stats.gpu_draw_ns += sample.gpu_draw_ns;
  if (gpu->samples && gpu->sample_count < HD_TIMING_SAMPLES) gpu->samples[gpu->sample_count++] = sample;
}

}  // namespace

// ---- target ----------------------------------------------------------------------------

void hd_target_fit(uint32_t requested_w, uint32_t requested_h, uint32_t max_texture, uint32_t* w, uint32_t* h) {
  // Halves both sides until the target fits the texture limit and kTargetBytesMax. 320 x 224 at
  // scale 64 asks for 20480 x 14336; with a limit of 16384 it becomes 10240 x 7168, about 294 MB.
  // Rounding up keeps a side from reaching 0, but 1 halves to 1, so max_texture must be at least
  // 1.
  uint32_t tw = requested_w, th = requested_h;
  while ((tw > th ? tw : th) > max_texture || (uint64_t)tw * th * 4 > kTargetBytesMax) {
    tw = (tw + 1) / 2;
    th = (th + 1) / 2;
  }
  *w = tw;
  *h = th;
}

namespace {

// A target for scale x the frame size, kept while that stays the same. 0
// when not even 1 x 1 could be created.
int ensure_target(GenesisHdGpu* gpu, uint32_t scale, uint32_t width, uint32_t height) {
  // The test uses the requested size, not the allocated one. Otherwise a target that had to be
  // reduced would look wrong on the next frame and be created again.
  const uint32_t rw = scale * width, rh = scale * height;
  if (gpu->target && rw == gpu->requested_width && rh == gpu->requested_height) return 1;
  uint32_t w, h;
  hd_target_fit(rw, rh, gpu->max_texture_size, &w, &h);
  SDL_Texture* target;
  for (;;) {
    target = SDL_CreateTexture(gpu->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, (int)w, (int)h);
    if (target) break;
    if (w == 1 && h == 1) return 0;
    w = (w + 1) / 2;
    h = (h + 1) / 2;
  }
  // Without blending, copying the target to the window replaces pixels whatever their alpha is.
  SDL_SetTextureBlendMode(target, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(target, SDL_ScaleModeNearest);
  // The old target goes only after a new one exists. A texture pointer returned by an earlier
  // render is invalid from here on.
  if (gpu->target) SDL_DestroyTexture(gpu->target);
  gpu->target = target;
  gpu->target_width = w;
  gpu->target_height = h;
  gpu->requested_width = rw;
  gpu->requested_height = rh;
  // A new target has no defined contents, so the repeat check in genesis_hd_gpu_render must not
  // accept it as an already drawn frame.
  gpu->picture_valid = 0;
  const uint64_t bytes = (uint64_t)w * h * 4;
  gpu->stats.scale = scale;
  gpu->stats.target_width = w;
  gpu->stats.target_height = h;
  gpu->stats.target_bytes = bytes;
  fprintf(stderr, "[HD_GPU] target requested=%ux%u allocated=%ux%u scale=%u bytes=%llu admitted=%s\n", rw, rh, w,
          h, scale, (unsigned long long)bytes, (uint64_t)w * h == (uint64_t)rw * rh ? "full" : "reduced");
  return 1;
}

// ---- verification ---------------------------------------------------------------------

uint32_t map_colour(const ColorLut* lut, uint32_t p) {
  // Takes an ARGB pixel, and the index is the one upload_sources builds for palettes. The caller
  // has to rule out a null or identity table first.
  return lut->table[genesis_dac_inverse8[(p >> 16) & 0xFF] + genesis_dac_inverse8[(p >> 8) & 0xFF] * 8 +
                    genesis_dac_inverse8[p & 0xFF] * 64];
}

// GENESIS_HD_VERIFY_AT: the read-back picture against the reference renderer
// upscaled by nearest neighbour; GENESIS_HD_CAPTURE writes what was read.
void verify(GenesisHdGpu* gpu, const HdRasterHeader& h, const ColorLut* lut) {
  // frames_drawn is raised before this call, so 1 selects the first drawn frame. A repeated frame
  // answered from the existing target does not get here.
  uint32_t at = 0;
  if (!hd_decimal(getenv("GENESIS_HD_VERIFY_AT"), &at) || at != gpu->stats.frames_drawn) return;
  const uint32_t w = h.width, ht = h.height, tw = gpu->target_width, th = gpu->target_height;
  uint32_t* reference = static_cast<uint32_t*>(std::malloc((size_t)w * ht * 4));
  uint32_t* picture = static_cast<uint32_t*>(std::malloc((size_t)tw * th * 4));
  // The order of the terms matters: both buffers are tested before the reference renderer and the
  // readback write into them.
  if (!reference || !picture || !gvdp_hd_render_argb(&h, reference, (int)w) ||
      !genesis_hd_gpu_readback(gpu, picture, (size_t)tw * 4)) {
    fprintf(stderr, "[HD_VERIFY] failed to obtain qualification readback\n");
    std::free(reference);
    std::free(picture);
    return;
  }
  const bool mapped = lut && !lut->identity;
  uint64_t mismatches = 0;
  uint32_t fx = 0, fy = 0, fexpected = 0, factual = 0;
  for (uint32_t y = 0; y < th; ++y) {
    // Nearest neighbour by integer division: with 224 rows shown on 448, output row 5 reads
    // reference row 5 * 224 / 448 = 2. This also works for a reduced target that is no whole
    // multiple of the frame.
    const uint32_t* ref_row = reference + (size_t)((uint64_t)y * ht / th) * w;
    const uint32_t* row = picture + (size_t)y * tw;
    for (uint32_t x = 0; x < tw; ++x) {
      uint32_t expected = ref_row[(uint64_t)x * w / tw];
      if (mapped) expected = map_colour(lut, expected);
      if (expected == row[x]) continue;
      if (mismatches++ == 0) {
        fx = x;
        fy = y;
        fexpected = expected;
        factual = row[x];
      }
    }
  }
  fprintf(stderr,
          "[HD_VERIFY] frame=%llu serial=%llu output=%ux%u pixels=%llu mismatches=%llu first=%u,%u expected=%08x "
          "actual=%08x\n",
          (unsigned long long)gpu->stats.frames_drawn, (unsigned long long)h.serial, tw, th,
          (unsigned long long)tw * th, (unsigned long long)mismatches, fx, fy, fexpected, factual);
  const char* capture = getenv("GENESIS_HD_CAPTURE");
  // Written whether or not the pictures agree, so that a mismatch can be looked at.
  if (capture && capture[0]) hd_png_write(capture, picture, tw, th, tw);
  std::free(reference);
  std::free(picture);
}

// ---- drawing ----------------------------------------------------------------------------

// Drawing steps 1 and 2: the frame's limits, every row and every span. A
// frame that fails is declined alone.
bool frame_drawable(const HdRasterHeader& h) {
  // Checks the sizes, ids and list ranges that the uploads and the shader later index with, since
  // they do not check most of them again. A refused frame leaves fallback alone, so the next one
  // is tried as usual.
  if (!h.valid || h.width < 1 || h.width > HD_ROW_MAX || h.height < 1 || h.height > HD_ROWS_MAX) return false;
  if (h.rows_done != h.height || h.span_total > HD_FRAME_SPANS || h.pattern_count > HD_PATTERNS ||
      h.palette_count > HD_PALETTES)
    return false;
  const uint32_t w = h.width, total = h.span_total;
  // Written as a subtraction because first + count could wrap. With total 12, first 10 and a huge
  // count, 2 >= count is false and the list is refused.
  auto list_inside = [total](uint32_t first, uint32_t count) { return first <= total && total - first >= count; };
  for (uint32_t r = 0; r < h.height; ++r) {
    const HdRasterRow& row = h.rows[r];
    if (row.width != w || row.active_start > w || w - row.active_start < row.active_width) return false;
    if (row.palette >= HD_PALETTES || row.backdrop > 255 || row.outside > 255) return false;
    if (!list_inside(row.a_first, row.a_count) || !list_inside(row.b_first, row.b_count) ||
        !list_inside(row.s_first, row.s_count))
      return false;
    // The shader's sprite walk covers a whole recorded sprite list.
    if (row.s_count > HD_LAYER_SPANS) return false;
    // A row takes one operator word per eight pixels, rounded up: 320 pixels need 40 words, which
    // must end within the operator storage.
    if (row.op_first > kOperatorWordsMax - (w + 7) / 8) return false;
  }
  for (uint32_t i = 0; i < total; ++i) {
    const HdSpan& s = h.spans[i];
    const uint32_t count = hd_span_count(s);
    // A span is a piece of an eight-pixel pattern row: first 5 with count 3 ends exactly at 8, and
    // count 4 would run over.
    if (count < 1 || count > 8 || hd_span_first(s) + count > 8 || s.pattern >= HD_PATTERNS) return false;
    // A base of 240 plus the largest four-bit pixel, 15, gives 255, the last index of a 256-colour
    // palette.
    if (s.x >= w || w - s.x < count || hd_span_base(s) > 240) return false;
  }
  return true;
}

// Leaves GL and the render target as found and gives up for good.
SDL_Texture* fall_back(GenesisHdGpu* gpu, const HdGlState& saved, SDL_Texture* previous, uint64_t started) {
  // GL state goes back first because SDL_SetRenderTarget issues GL calls of its own. With fallback
  // set, later render calls return null at once.
  hd_gl_restore(gpu->gl, saved);
  SDL_SetRenderTarget(gpu->renderer, previous);
  gpu->stats.cpu_ticks += SDL_GetPerformanceCounter() - started;
  gpu->fallback = 1;
  return nullptr;
}

}  // namespace

// Draws one frame and returns the target texture, or null when the caller has to show the frame
// another way. The object keeps ownership of the texture. Some failures affect this call alone; a
// changed context, a failed upload, a GL error or a failed return to the previous target sets
// fallback for the rest of the object's life.
SDL_Texture* genesis_hd_gpu_render(GenesisHdGpu* gpu, const HdRasterHeader* header, int scale, const ColorLut* lut) {
  if (!gpu || gpu->fallback || scale < 1 || scale > (int)HD_SCALE_MAX || !header) return nullptr;
  const HdRasterHeader& h = *header;
  if (!frame_drawable(h)) return nullptr;
  // GL names mean nothing in another context, so neither drawing nor cleanup of GL objects can be
  // attempted here.
  if (SDL_GL_GetCurrentContext() != gpu->context) {
    gpu->fallback = 1;
    fprintf(stderr, "[HD_GPU] context changed; native fallback\n");
    return nullptr;
  }
  const uint64_t started = SDL_GetPerformanceCounter();
  const uint64_t uploaded_before = gpu->stats.upload_bytes;
  // Comes before hd_gl_save because creating a texture lets SDL change GL state, and the saved
  // state must be the one SDL expects to find.
  if (!ensure_target(gpu, (uint32_t)scale, h.width, h.height)) return nullptr;

  const uint32_t applied = lut && !lut->identity ? 1 : 0;
  // The same frame with the same colours is already in the target, so no work is needed. The table
  // contents are compared because the caller may change them behind the same pointer.
  if (gpu->picture_valid && gpu->picture_serial == h.serial && gpu->lut_applied == applied &&
      (!applied || (std::memcmp(lut->table, gpu->lut_copy.table, sizeof lut->table) == 0 &&
                    lut->identity == gpu->lut_copy.identity)))
    return gpu->target;

  SDL_Texture* previous = SDL_GetRenderTarget(gpu->renderer);
  if (SDL_SetRenderTarget(gpu->renderer, gpu->target) != 0) return nullptr;
  // SDL batches its commands. They have to be issued before direct GL calls, or they would run
  // later, out of order with this draw.
  if (SDL_RenderFlush(gpu->renderer) != 0) {
    SDL_SetRenderTarget(gpu->renderer, previous);
    return nullptr;
  }

  // Sets are used in rotation, so the one taken here is the oldest and the most likely to have
  // finished.
  const uint32_t v = gpu->draw_counter % HD_TIMING_SETS;
  gpu->draw_counter += 1;
  bool timed = false;
  if (gpu->timestamps) {
    collect_query(gpu, v);
    timed = !gpu->set_pending[v];
  }

  const HdGl& gl = gpu->gl;
  HdGlState saved;
  hd_gl_save(gl, &saved);
  // With an unpack buffer bound, GL would take the upload pointers as offsets into that buffer.
  gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (int i = 1; i < 6; ++i) gl.PixelStorei(kUnpackNames[i], 0);
  gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Each of these could alter or suppress the output, for example by blending, clipping or sRGB
  // conversion, and the picture has to match the reference exactly.
  for (GLenum cap : kCapabilities) gl.Disable(cap);
  const uint32_t* q = gpu->queries + 3 * v;
  if (timed) gl.QueryCounter(q[0], GL_TIMESTAMP);

  // Rows and spans are uploaded as raw words, with 20 and 4 words per record written into the
  // calls below. A change in either layout has to stop the build here.
  static_assert(sizeof(HdRasterRow) == 20 * sizeof(uint32_t) && sizeof(HdSpan) == 4 * sizeof(uint32_t));
  const bool uploaded =
      upload_jobs(gpu, HD_UNIT_ROWS, reinterpret_cast<const uint32_t*>(h.rows), h.height * 20, 4) &&
      upload_jobs(gpu, HD_UNIT_SPANS, reinterpret_cast<const uint32_t*>(h.spans), h.span_total * 4, 4) &&
      upload_jobs(gpu, HD_UNIT_OPERATORS, h.operators, h.height * HD_OPERATOR_WORDS, 1) &&
      upload_sources(gpu, h, lut);
  if (!uploaded) {
    // Not silent: the runner goes native for good from here.
    fprintf(stderr, "[HD_GPU] upload failed; native fallback\n");
    return fall_back(gpu, saved, previous, started);
  }

  gl.UseProgram(gpu->program);
  gl.BindVertexArray(gpu->vertex_array);
  // Bound again although the uploads bind too: a texture with nothing to send is not bound during
  // the upload step.
  for (uint32_t u = 0; u < HD_TEXTURES; ++u) {
    gl.ActiveTexture(GL_TEXTURE0 + u);
    gl.BindTexture(GL_TEXTURE_2D, gpu->textures[u].name);
    gl.Uniform1i(gl.GetUniformLocation(gpu->program, kSamplerNames[u]), (GLint)u);
  }
  gl.Uniform2i(gl.GetUniformLocation(gpu->program, "native_size"), (GLint)h.width, (GLint)h.height);
  gl.Uniform2i(gl.GetUniformLocation(gpu->program, "output_size"), (GLint)gpu->target_width,
               (GLint)gpu->target_height);
  gl.Viewport(0, 0, (GLsizei)gpu->target_width, (GLsizei)gpu->target_height);
  if (timed) gl.QueryCounter(q[1], GL_TIMESTAMP);
  // Three vertices without any vertex attributes set up here, so their positions come from the
  // shader. The vertex array is still needed, since a core profile does not draw without one.
  gl.DrawArrays(GL_TRIANGLES, 0, 3);
  if (timed) gl.QueryCounter(q[2], GL_TIMESTAMP);

  // GL keeps an error until it is asked for, so one raised by the uploads shows up here as well as
  // one from the draw.
  const GLenum error = gl.GetError();
  if (error != GL_NO_ERROR) {
    fprintf(stderr, "[HD_GPU] draw error=0x%x; native fallback\n", (unsigned)error);
    return fall_back(gpu, saved, previous, started);
  }
  // Restored before SDL is called again, for the same reason as in fall_back.
  hd_gl_restore(gl, saved);
  if (SDL_SetRenderTarget(gpu->renderer, previous) != 0) {
    gpu->stats.cpu_ticks += SDL_GetPerformanceCounter() - started;
    gpu->fallback = 1;
    return nullptr;
  }

  const uint64_t ticks = SDL_GetPerformanceCounter() - started;
  gpu->stats.cpu_ticks += ticks;
  // Marked valid only after everything succeeded, so a failed draw is not taken for a finished
  // picture. The table copy is refreshed just when one was applied; the repeat check reads it in
  // no other case.
  gpu->picture_valid = 1;
  gpu->picture_serial = h.serial;
  gpu->lut_applied = applied;
  if (applied) gpu->lut_copy = *lut;
  gpu->stats.frames_drawn += 1;
  if (timed) {
    // The timestamps arrive later, so the facts about this draw are parked with its set until
    // collect_query joins them.
    gpu->set_pending[v] = 1;
    gpu->set_frame[v] = h.serial;
    gpu->set_upload_bytes[v] = gpu->stats.upload_bytes - uploaded_before;
    gpu->set_cpu_ticks[v] = ticks;
    gpu->set_scale[v] = (uint32_t)scale;
    gpu->set_width[v] = gpu->target_width;
    gpu->set_height[v] = gpu->target_height;
  }
  // Runs after GL state and render target are back, because the readback goes through SDL.
  verify(gpu, h, lut);
  return gpu->target;
}

// ---- readback, invalidation, metrics ----------------------------------------------------

int genesis_hd_gpu_readback(GenesisHdGpu* gpu, void* pixels, size_t pitch) {
  // Writes target_height rows of ARGB pixels, pitch bytes apart. The upper limit on pitch exists
  // because SDL takes it as a signed int.
  if (!gpu || !gpu->renderer || !gpu->target || !pixels) return 0;
  if (pitch < (size_t)gpu->target_width * 4 || pitch >= 0x80000000u) return 0;
  SDL_Texture* previous = SDL_GetRenderTarget(gpu->renderer);
  if (SDL_SetRenderTarget(gpu->renderer, gpu->target) != 0) return 0;
  int ok = SDL_RenderReadPixels(gpu->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels, (int)pitch) == 0;
  // Reported as a failure even when the pixels were read, since the renderer now points at the
  // wrong target.
  if (SDL_SetRenderTarget(gpu->renderer, previous) != 0) ok = 0;
  return ok;
}

// Makes the next render send everything again, for use when texture contents may have been lost.
// Dropping the copies makes hd_texture_storage define the textures anew under their existing
// names. The program, the target and a set fallback are left as they are.
void genesis_hd_gpu_invalidate(GenesisHdGpu* gpu) {
  if (!gpu) return;
  gpu->picture_valid = 0;
  std::memset(gpu->pattern_known, 0, sizeof gpu->pattern_known);
  std::memset(gpu->palette_known, 0, sizeof gpu->palette_known);
  for (HdGpuTexture& t : gpu->textures) {
    std::free(t.copy);
    t.copy = nullptr;
    t.width = t.height = t.components = 0;
  }
}

void genesis_hd_gpu_metrics(const GenesisHdGpu* gpu, HdGpuMetrics* out) {
  if (!out) return;
  if (gpu)
    *out = gpu->stats;
  else
    *out = HdGpuMetrics{};
}

int genesis_hd_gpu_timing_sample(const GenesisHdGpu* gpu, uint64_t n, HdTimingSample* out) {
  if (!gpu || !out) return 0;
  const uint64_t taken = gpu->stats.gpu_samples;
  // Only the last HD_TIMING_SETS samples are still in the ring. Testing n >= taken first keeps the
  // subtraction from wrapping.
  if (n >= taken || taken - n > HD_TIMING_SETS) return 0;
  *out = gpu->recent[n % HD_TIMING_SETS];
  return 1;
}

// ---- destruction ---------------------------------------------------------------------------

void genesis_hd_gpu_destroy(GenesisHdGpu* gpu) {
  // Call it while the SDL renderer still exists, since the target is destroyed through SDL. Null
  // is ignored.
  if (!gpu) return;
  const HdGl& gl = gpu->gl;
  // In another context these names could belong to someone else's objects, so they are left alone
  // and just the host memory is released.
  if (SDL_GL_GetCurrentContext() == gpu->context) {
    if (gpu->timestamps) {
      // Last chance to pick up finished timings before the queries go. Sets the GPU has not
      // completed are dropped, as collect_query does not wait.
      for (uint32_t v = 0; v < HD_TIMING_SETS; ++v) collect_query(gpu, v);
      gl.DeleteQueries(3 * HD_TIMING_SETS, gpu->queries);
    }
    for (const HdGpuTexture& t : gpu->textures) gl.DeleteTextures(1, &t.name);
    gl.DeleteVertexArrays(1, &gpu->vertex_array);
    gl.DeleteProgram(gpu->program);
  }
  const char* timings = getenv("GENESIS_HD_TIMINGS");
  // The variable must have been set at creation as well, because that is when samples is
  // allocated. Once the buffer was full, later samples went into the totals but not into this
  // file.
  if (timings && timings[0] && gpu->samples) {
    if (FILE* f = fopen(timings, "wb")) {
      fputs("frame,scale,width,height,gpu_upload_ns,gpu_draw_ns,upload_bytes,cpu_prepare_ticks\n", f);
      for (uint32_t i = 0; i < gpu->sample_count; ++i) {
        const HdTimingSample& s = gpu->samples[i];
        fprintf(f, "%llu,%u,%u,%u,%llu,%llu,%llu,%llu\n", (unsigned long long)s.frame, s.scale, s.width, s.height,
                (unsigned long long)s.gpu_upload_ns, (unsigned long long)s.gpu_draw_ns,
                (unsigned long long)s.upload_bytes, (unsigned long long)s.cpu_ticks);
      }
      fclose(f);
    }
  }
  const HdGpuMetrics& m = gpu->stats;
  fprintf(stderr,
          "[HD_GPU] frames=%llu upload_bytes=%llu source_bytes=%llu job_bytes=%llu gpu_samples=%llu "
          "gpu_upload_ns=%llu gpu_draw_ns=%llu cpu_ticks=%llu target=%ux%u bytes=%llu\n",
          (unsigned long long)m.frames_drawn, (unsigned long long)m.upload_bytes, (unsigned long long)m.source_bytes,
          (unsigned long long)m.job_bytes, (unsigned long long)m.gpu_samples, (unsigned long long)m.gpu_upload_ns,
          (unsigned long long)m.gpu_draw_ns, (unsigned long long)m.cpu_ticks, gpu->target_width,
          gpu->target_height, (unsigned long long)m.target_bytes);
  if (gpu->target) SDL_DestroyTexture(gpu->target);
  for (HdGpuTexture& t : gpu->textures) std::free(t.copy);
  std::free(gpu->samples);
  std::free(gpu);
}

// Pictures for the launcher: PNG, JPEG and TGA files decoded by stb_image,
// and textures of the current SDL renderer or of the current GL context.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "launcher/core/launcher_platform.h"
#include "platform/files.h"

// Three formats, decoded from memory, every function file-local.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

// Picks the path for later loads only. Each SDL texture carries its own renderer, so changing this
// does not affect how existing ones are freed. The renderer is borrowed, not owned.
SDL_Renderer* s_sdl_renderer = nullptr;

// The GL entry points, loaded by name through SDL from the current context;
// epoxy's header gives the types.
struct TextureGl {
  PFNGLGETINTEGERVPROC GetIntegerv;
  PFNGLGETERRORPROC GetError;
  PFNGLGENTEXTURESPROC GenTextures;
  PFNGLDELETETEXTURESPROC DeleteTextures;
  PFNGLBINDTEXTUREPROC BindTexture;
  PFNGLPIXELSTOREIPROC PixelStorei;
  PFNGLTEXPARAMETERIPROC TexParameteri;
  PFNGLTEXIMAGE2DPROC TexImage2D;
};

template <typename T>
bool load(T* fn, const char* name) {
  *fn = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
  return *fn != nullptr;
}

// The entry points, or null without a current context.
const TextureGl* texture_gl() {
  // The table is filled once and then reused, but the context is checked on every call. If a name
  // is missing the chain stops, loaded stays false and the next call tries again, so a partly
  // filled table is never handed out.
  static TextureGl gl;
  static bool loaded = false;
  if (!SDL_GL_GetCurrentContext()) return nullptr;
  if (!loaded) {
    loaded = load(&gl.GetIntegerv, "glGetIntegerv") && load(&gl.GetError, "glGetError") &&
             load(&gl.GenTextures, "glGenTextures") && load(&gl.DeleteTextures, "glDeleteTextures") &&
             load(&gl.BindTexture, "glBindTexture") && load(&gl.PixelStorei, "glPixelStorei") &&
             load(&gl.TexParameteri, "glTexParameteri") && load(&gl.TexImage2D, "glTexImage2D");
  }
  return loaded ? &gl : nullptr;
}

bool read_file(const char* path, std::vector<uint8_t>* bytes) {
  // stb_image takes the length as an int, hence the upper limit; an empty file is refused as well.
  return path && path[0] && platform_file_read_all(path, bytes) && !bytes->empty() &&
         bytes->size() <= size_t(INT32_MAX);
}

// Clears the alpha of every pixel within tolerance of the top-left colour.
void apply_colour_key(unsigned char* px, int w, int h, int tolerance) {
  // Reads pixel 0 without a check, so the picture must have at least one pixel; texture_load makes
  // sure of that.
  const int kr = px[0], kg = px[1], kb = px[2];
  const size_t n = size_t(w) * size_t(h);
  for (size_t i = 0; i < n; ++i) {
    unsigned char* q = px + 4 * i;
    // The largest single channel difference counts, not the sum. With key 255, 0, 255 and
    // tolerance 10, the pixel 250, 8, 255 differs by 8 and turns transparent, while 255, 11, 255
    // differs by 11 and stays.
    const int d = std::max({std::abs(q[0] - kr), std::abs(q[1] - kg), std::abs(q[2] - kb)});
    if (d <= tolerance) q[3] = 0;
  }
}

bool upload_gl(const TextureGl& gl, LauncherTexture* t, const unsigned char* px, int w, int h) {
  // Empties errors left by earlier GL calls, so that the check after the upload speaks for this
  // texture alone. The limit of 16 ends the loop if GL keeps reporting an error.
  for (int i = 0; i < 16 && gl.GetError() != GL_NO_ERROR; ++i) {
  }
  GLuint name = 0;
  gl.GenTextures(1, &name);
  if (name == 0) return false;
  gl.BindTexture(GL_TEXTURE_2D, name);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // GL's default minifying filter expects mipmaps. Only level 0 is uploaded, so without this line
  // the texture would be incomplete and could not be sampled properly.
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  const bool ok = gl.GetError() == GL_NO_ERROR;
  // On return no 2D texture is bound on the active unit, whatever was bound before, and the unpack
  // alignment stays 1.
  gl.BindTexture(GL_TEXTURE_2D, 0);
  if (!ok) {
    gl.DeleteTextures(1, &name);
    return false;
  }
  *t = LauncherTexture{name, w, h, nullptr};
  return true;
}

bool upload_sdl(SDL_Renderer* r, LauncherTexture* t, const unsigned char* px, int w, int h) {
  // RGBA32 names the byte order R, G, B, A in memory (ABGR8888 on little-endian machines).
  SDL_Texture* tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!tex) return false;
  // The pitch is in bytes, four per pixel. If any of the three calls fails the texture is
  // destroyed, and *t is not written.
  if (SDL_UpdateTexture(tex, nullptr, px, 4 * w) != 0 || SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND) != 0 ||
      SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear) != 0) {
    SDL_DestroyTexture(tex);
    return false;
  }
  *t = LauncherTexture{uint64_t(reinterpret_cast<uintptr_t>(tex)), w, h, r};
  return true;
}

// tolerance < 0: no colour key.
bool texture_load(LauncherTexture* t, const char* path, int tolerance) {
  // The record is zeroed first and the upload functions write it only on success, so every later
  // failure leaves it empty. A texture it still held would be lost, so free that before loading
  // again.
  if (!t) return false;
  *t = LauncherTexture{};
  std::vector<uint8_t> bytes;
  if (!read_file(path, &bytes)) return false;
  // The header alone decides whether the picture may be decoded at all.
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels) || w < 1 || h < 1) return false;
  // Multiplied in 64 bits, as two large sides could overflow an int. 4096 x 4096 is exactly the
  // limit and passes; 4097 x 4096 is refused.
  if (int64_t(w) * int64_t(h) > LAUNCHER_TEXTURE_MAX_PIXELS) return false;
  SDL_Renderer* renderer = s_sdl_renderer;
  const TextureGl* gl = nullptr;
  if (!renderer) {
    // The context and its size limit are checked before decoding, so a picture that cannot be
    // uploaded costs no decoding work.
    gl = texture_gl();
    if (!gl) return false;
    GLint max_side = 0;
    gl->GetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
    if (std::max(w, h) > max_side) return false;
  }
  int dw = 0, dh = 0;
  // The final 4 asks for RGBA output whatever the file holds; channels receives the file's own
  // count and is not used further.
  unsigned char* px = stbi_load_from_memory(bytes.data(), int(bytes.size()), &dw, &dh, &channels, 4);
  if (!px) return false;
  // The limits above were checked against the header's size, so a decoded size that differs is
  // refused.
  bool ok = dw == w && dh == h;
  if (ok) {
    if (tolerance >= 0) apply_colour_key(px, w, h, tolerance);
    ok = renderer ? upload_sdl(renderer, t, px, w, h) : upload_gl(*gl, t, px, w, h);
  }
  // Both upload paths have copied the pixels by now, so they are released on success and failure
  // alike.
  stbi_image_free(px);
  return ok;
}

}  // namespace

unsigned char* launcher_image_load_rgba(const char* path, int* width, int* height) {
  std::vector<uint8_t> bytes;
  if (!read_file(path, &bytes)) return nullptr;
  int w = 0, h = 0, channels = 0;
  unsigned char* px = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4);
  if (!px) return nullptr;
  // The sizes are written only on success; after a failure the caller's variables keep their old
  // values.
  if (width) *width = w;
  if (height) *height = h;
  return px;
}

void launcher_image_free(unsigned char* pixels) { stbi_image_free(pixels); }

bool launcher_texture_load(LauncherTexture* texture, const char* path) { return texture_load(texture, path, -1); }

bool launcher_texture_load_colorkey(LauncherTexture* texture, const char* path, int tolerance) {
  // Raised to 0 because texture_load takes a negative tolerance as no colour key; 0 still clears
  // exact matches.
  return texture_load(texture, path, std::max(tolerance, 0));
}

void launcher_texture_free(LauncherTexture* t) {
  if (!t || !t->handle) return;
  // The texture's own renderer decides, not the current setting. Destroying an SDL renderer also
  // destroys its textures, so free them before it goes; a GL texture needs its own context current
  // here.
  if (t->renderer) {
    SDL_DestroyTexture(reinterpret_cast<SDL_Texture*>(uintptr_t(t->handle)));
    t->renderer = nullptr;
  } else if (const TextureGl* gl = texture_gl()) {
    const GLuint name = GLuint(t->handle);
    gl->DeleteTextures(1, &name);
  }
  t->handle = 0;
}

void launcher_texture_set_sdl_renderer(SDL_Renderer* renderer) { s_sdl_renderer = renderer; }

// A counting texture layer and a present counter wrapped around the real
// ones at link time (the program links with --wrap for the four symbols, see
// backend.cmake). Include in one source file of a test program.
#pragma once

#include <functional>

#include "launcher/core/launcher_platform.h"

namespace {
int g_live_textures = 0;
int g_loaded_textures = 0;
int g_presents = 0;
std::function<void(int)> g_on_present;  // called with the present's number
}  // namespace

#define VASK_MANGLED(name) __asm__(name)
bool real_texture_load(LauncherTexture*, const char*) VASK_MANGLED("__real__Z21launcher_texture_loadP15LauncherTexturePKc");
bool real_texture_load_colorkey(LauncherTexture*, const char*, int)
    VASK_MANGLED("__real__Z30launcher_texture_load_colorkeyP15LauncherTexturePKci");
void real_texture_free(LauncherTexture*) VASK_MANGLED("__real__Z21launcher_texture_freeP15LauncherTexture");
void real_platform_present(LauncherPlatform*) VASK_MANGLED("__real__Z25launcher_platform_presentP16LauncherPlatform");

bool wrap_texture_load(LauncherTexture* texture, const char* path)
    VASK_MANGLED("__wrap__Z21launcher_texture_loadP15LauncherTexturePKc");
bool wrap_texture_load_colorkey(LauncherTexture* texture, const char* path, int tolerance)
    VASK_MANGLED("__wrap__Z30launcher_texture_load_colorkeyP15LauncherTexturePKci");
void wrap_texture_free(LauncherTexture* texture) VASK_MANGLED("__wrap__Z21launcher_texture_freeP15LauncherTexture");
void wrap_platform_present(LauncherPlatform* platform)
    VASK_MANGLED("__wrap__Z25launcher_platform_presentP16LauncherPlatform");

bool wrap_texture_load(LauncherTexture* texture, const char* path) {
  const bool ok = real_texture_load(texture, path);
  if (texture && texture->handle) ++g_live_textures, ++g_loaded_textures;
  return ok;
}
bool wrap_texture_load_colorkey(LauncherTexture* texture, const char* path, int tolerance) {
  const bool ok = real_texture_load_colorkey(texture, path, tolerance);
  if (texture && texture->handle) ++g_live_textures, ++g_loaded_textures;
  return ok;
}
void wrap_texture_free(LauncherTexture* texture) {
  if (texture && texture->handle) --g_live_textures;
  real_texture_free(texture);
}
void wrap_platform_present(LauncherPlatform* platform) {
  ++g_presents;
  if (g_on_present) g_on_present(g_presents);
  real_platform_present(platform);
}


// The run's shared pictures: where each comes from, the pad picture's colour
// key, and their release.
#include <cstdio>
#include <string>

#include "launcher/core/launcher_profiles.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/launcher_backend_internal.h"
#include "launcher/screens/launcher_backend_state.h"

// Defines the state a launcher run shares with its screens and fills and empties the picture part
// of it. backend_load_pictures picks a file for each picture from the model's own paths, then the
// profile, then a stock name, and leaves optional pictures untouched when nothing names them.
// backend_release_pictures frees the textures and zeroes them, so a later run starts from empty
// ones. The pad flags here are set and read by the event routing.
LauncherGamepadInfo g_pads[LAUNCHER_GAMEPAD_SLOTS];
int g_pad_count = 0;
bool s_pad_nav_armed = false;
bool s_escape_back = false;
bool s_capture_pad_held = false;

LauncherTexture g_boxart;
LauncherTexture g_pad;
LauncherTexture g_pad_analog;
LauncherTexture g_pad_digital;
LauncherTexture g_brand;
LauncherTexture g_wordmark;
LauncherTexture g_cart[5];
LauncherTexture g_tpak;
LauncherTexture g_verdict_ok;
LauncherTexture g_verdict_warn;
LauncherTexture g_verdict_bad;
LauncherTexture g_verdict_none;
LauncherTexture g_memcard;

// Index i here is the file for g_cart[i], so the two orders must stay in step.
const char* const kCartFiles[5] = {"cart_empty.tga", "cart_red.tga", "cart_blue.tga", "cart_yellow.tga",
                                   "cart_green.tga"};

ArtworkCache g_artwork;

namespace {

bool has_text(const char* text) { return text && *text; }

// "assets/img/" + name, resolved.
std::string img(const char* name) { return asset((std::string("assets/img/") + name).c_str()); }

void load(LauncherTexture* texture, const std::string& path) { launcher_texture_load(texture, path.c_str()); }

}  // namespace

void backend_load_pad_picture(LauncherTexture* texture, const char* path) {
  // Zeroed, and counted by got: a missing or truncated file fails the full-header test below and
  // takes the colour-key path.
  unsigned char header[18] = {};
  size_t got = 0;
  if (FILE* f = std::fopen(path, "rb")) {
    got = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
  }
  // Byte 16 of a TGA header is the bits per pixel. At 32 the file brings its own alpha and needs
  // no key; a 24-bit file is keyed.
  if (got == sizeof header && header[16] == 32)
    launcher_texture_load(texture, path);
  else
    launcher_texture_load_colorkey(texture, path, 24);
}

void backend_load_pictures(const LauncherModel* model) {
  const LauncherSystemProfile* profile = model->profile;

  load(&g_boxart, asset(has_text(model->boxart_path) ? model->boxart_path : "assets/img/boxart.tga"));

  const char* pad = profile && has_text(profile->pad_image) ? profile->pad_image : "pad.tga";
  backend_load_pad_picture(&g_pad, img(pad).c_str());
  if (profile && has_text(profile->pad_image_analog)) load(&g_pad_analog, img(profile->pad_image_analog));
  if (profile && has_text(profile->pad_image_digital)) load(&g_pad_digital, img(profile->pad_image_digital));

  // A host's brand picture stands alone: neither the stock fallback nor the profile's wordmark is
  // loaded beside it.
  const bool host_brand = has_text(model->brand_path);
  load(&g_brand, asset(host_brand ? model->brand_path : "assets/img/brand_game.tga"));
  if (!host_brand) {
    // A zero handle means brand_game.tga did not load, so the second load overwrites no live
    // texture.
    if (!g_brand.handle)
      load(&g_brand, img(profile && has_text(profile->brand_image) ? profile->brand_image : "brand_mark.tga"));
    if (profile && has_text(profile->wordmark_image)) load(&g_wordmark, img(profile->wordmark_image));
  }

  // Without a pak port the cartridge and tpak pictures stay empty.
  if (launcher_model_pak_ports(model) >= 1) {
    for (int i = 0; i < 5; ++i) load(&g_cart[i], img(kCartFiles[i]));
    load(&g_tpak, img("tpak_empty.tga"));
  }

  load(&g_verdict_ok, img("verdict_ok.tga"));
  load(&g_verdict_warn, img("verdict_warn.tga"));
  load(&g_verdict_bad, img("verdict_bad.tga"));
  load(&g_verdict_none, img("verdict_none.tga"));
  load(&g_memcard, img("memcard.tga"));

  if (!ferrox_emoji_flags_load(img("flags.png").c_str()))
    std::fprintf(stderr, "[fui] no flag sheet at assets/img/flags.png; flags fall back to the emoji provider\n");
}

void backend_release_pictures() {
  // Freed before the cache is reset, since the reset drops the vector holding the handles.
  for (LauncherTexture& t : g_artwork.textures) launcher_texture_free(&t);
  g_artwork = ArtworkCache{};
  // Listed by hand: a picture added above must be added here too, or it outlives the run.
  LauncherTexture* const all[] = {&g_boxart,     &g_pad,          &g_pad_analog,  &g_pad_digital,  &g_brand,
                                  &g_verdict_ok, &g_verdict_warn, &g_verdict_bad, &g_verdict_none, &g_memcard,
                                  &g_wordmark,   &g_cart[0],      &g_cart[1],     &g_cart[2],      &g_cart[3],
                                  &g_cart[4],    &g_tpak};
  for (LauncherTexture* t : all) {
    launcher_texture_free(t);
    *t = LauncherTexture{};
  }
}

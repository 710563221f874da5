// The emoji module's answers in a build without an emoji renderer or flag sheet.
#include <cstdlib>

#include "launcher/screens/fui_look.h"

void ferrox_emoji_free(EmojiBitmap* bitmap) {
  if (!bitmap) return;
  std::free(bitmap->pixels);
  bitmap->pixels = nullptr;
  bitmap->width = bitmap->height = 0;
}

const char* ferrox_emoji_backend_name() { return "none"; }

bool ferrox_emoji_flags_available() { return false; }

// Stand-in until the flag sheet exists: no sheet loads.
bool ferrox_emoji_flags_load(const char*) { return false; }

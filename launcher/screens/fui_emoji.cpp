// The emoji module's answers in a build without an emoji renderer or flag sheet.
#include <cstdio>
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

bool ferrox_emoji_backend_available() { return false; }

bool ferrox_emoji_flags_has(char, char) { return false; }

// Stand-in until the sprite cache rewrites text: the text as it is.
void emoji_display(const char* text, char* out, size_t capacity) {
  if (!out || capacity == 0) return;
  std::snprintf(out, capacity, "%s", text ? text : "");
}

// Stand-in until the sprite cache rewrites text: the text as it is.
void emoji_restore(const char* display, char* out) {
  if (out) std::snprintf(out, 1024, "%s", display ? display : "");
}

// Stand-in until the sprite cache rewrites text: nothing changes.
int emoji_input_callback(ImGuiInputTextCallbackData*) { return 0; }

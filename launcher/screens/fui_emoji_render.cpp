// Emoji rendering; kept apart so that a program may bring its own renderer.
#include "launcher/screens/fui_look.h"

bool ferrox_emoji_render(const char* sequence, size_t length, int px, EmojiBitmap* out) {
  if (out) *out = EmojiBitmap{};
  (void)sequence;
  (void)length;
  (void)px;
  return false;
}

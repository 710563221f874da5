// The emoji renderer the screens use: the flag sheet, else FreeType. Kept
// alone in its file so that a program may bring its own.
#include "launcher/screens/fui_look.h"

bool ferrox_emoji_render(const char* sequence, size_t length, int px, EmojiBitmap* out) {
  if (!out) return false;
  *out = EmojiBitmap{};
  if (!sequence || length == 0 || px <= 0) return false;
  char first = 0, second = 0;
  if (ferrox_emoji_flags_code(sequence, length, &first, &second) && ferrox_emoji_flags_has(first, second) &&
      ferrox_emoji_flags_render(first, second, px, out))
    return true;
  if (!ferrox_emoji_backend_available()) return false;
  return ferrox_emoji_render_freetype(sequence, length, px, out);
}

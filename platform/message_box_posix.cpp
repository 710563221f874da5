#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

static bool boxes_off() {
  const char* v = std::getenv("VASK_NO_MESSAGE_BOX");
  return v && v[0] && v[0] != '0';
}

void platform_message_box(const char* title, const char* text, PlatformMessageKind kind) {
  if (!text) text = "";
  const size_t n = std::strlen(text);
  std::fputs(text, stderr);
  if (n == 0 || text[n - 1] != '\n') std::fputc('\n', stderr);
  std::fflush(stderr);
  if (boxes_off()) return;
  // SDL needs no initialisation for this box; without a display it fails and
  // the text above is all there is.
  const Uint32 flags = kind == PLATFORM_MESSAGE_ERROR  ? SDL_MESSAGEBOX_ERROR
                      : kind == PLATFORM_MESSAGE_INFO ? SDL_MESSAGEBOX_INFORMATION
                                                      : 0;
  SDL_ShowSimpleMessageBox(flags, title ? title : "", text, nullptr);
}

#include "platform/message_box.h"

#include <SDL.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/process.h"

static void end_by_signal(int signal_number) {
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

static bool boxes_off() {
  const char* v = std::getenv("VASK_NO_MESSAGE_BOX");
  return platform_flag_value(v);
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
  // The box runs a loop of its own that never sees the quit event SDL's
  // handler makes of SIGTERM or SIGINT: while it is up those signals end the
  // process as they would without SDL.
  struct sigaction end = {}, old_term = {}, old_int = {};
  end.sa_handler = end_by_signal;
  sigemptyset(&end.sa_mask);
  sigaction(SIGTERM, &end, &old_term);
  sigaction(SIGINT, &end, &old_int);
  SDL_ShowSimpleMessageBox(flags, title ? title : "", text, nullptr);
  sigaction(SIGTERM, &old_term, nullptr);
  sigaction(SIGINT, &old_int, nullptr);
}

int platform_message_boxes_off(void) { return boxes_off() ? 1 : 0; }

// Stand-in until the memory-card manager exists: no service, no window; the
// close guard settles at once while no draft is dirty.
#include "launcher/screens/card_manager_ui.h"

namespace card_manager_ui {

cardview::View cards[2];
std::string notice;
Guard guard;
bool open = false;
bool exit_ready = false;
Picker picker;

void draw(LauncherModel*) {}

void shutdown() {
  cards[0] = cardview::View{};
  cards[1] = cardview::View{};
  notice.clear();
  guard = Guard{};
  open = false;
  exit_ready = false;
  picker = Picker{};
}

void continue_guard() {
  if (guard.kind != 3 && guard.kind != 4) return;
  for (int slot = 0; slot < 2; ++slot)
    if (cards[slot].dirty) {
      guard.slot = slot;
      return;
    }
  exit_ready = guard.kind == 4;
  open = false;
  guard.kind = 0;
}

}  // namespace card_manager_ui

namespace cardpicker {

Result choose(const Request&, DialogFn, ErrorFn) { return Result{}; }

}  // namespace cardpicker

// The memory-card manager: the copies of the two card slots the host's card
// service reports, the held-back action of its unsaved-changes question, the
// pending file dialog, and the window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "launcher/core/launcher_model.h"

namespace cardview {

// The manager's copy of one slot.
struct View {
  std::filesystem::path path;
  bool read_only = false;
  std::string unavailable;
  int32_t selected = -1;
  uint64_t revision = 0;
  bool loaded = false;
  bool dirty = false;
  bool writable = false;
};

}  // namespace cardview

namespace cardpicker {

// 0 open a card image, 1 save the card as, 2 export a save, 3 import a save.
typedef int32_t Kind;

struct Request {
  Kind kind = 0;
  std::filesystem::path start;
};

struct Result {
  std::filesystem::path path;  // empty: cancelled or failed
  std::string error;           // empty unless the dialog failed
};

typedef int (*DialogFn)(void* record);
typedef unsigned long (*ErrorFn)();

// Shows the dialog of the request's kind.
Result choose(const Request& request, DialogFn dialog_override, ErrorFn error);

}  // namespace cardpicker

namespace card_manager_ui {

// The action the unsaved-changes question holds back: kind 0 none, 1 open
// another card file, 2 read the card again, 3 close the manager, 4 close
// the launcher.
struct Guard {
  int32_t kind = 0;
  int32_t slot = 0;
  std::filesystem::path path;
  std::function<void()> follow_up;
  bool shown = false;
};

// The file dialog asked for during a frame, shown after it.
struct Picker {
  bool pending = false;
  cardpicker::Request request;
  std::function<void(const std::filesystem::path&)> callback;
};

extern cardview::View cards[2];
extern std::string notice;
extern Guard guard;
extern bool open;
extern bool exit_ready;
extern Picker picker;

// The manager window over the launcher while open.
void draw(LauncherModel* model);
// Ends the service and resets every state.
void shutdown();
// Carries out or re-arms the held-back action.
void continue_guard();

}  // namespace card_manager_ui

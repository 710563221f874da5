// Shared pieces of the pickers' tests: a headless browser driven through Dear ImGui's own input (mouse
// position, buttons, typed characters, Enter).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "imgui.h"
#include "imgui_internal.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/screens/fui_pickers.h"
#include "tests/launcher/screens_test_support.h"

// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

// Records what a completion was called with.
struct Answers {
  std::vector<std::string> paths;  // "(none)" for a cancel
  PickCompletion take() {
    return [this](const char* path) { paths.push_back(path ? path : "(none)"); };
  }
};

// The browser in a full-display window, frame by frame.
class BrowserDriver : public ImguiContext {
 protected:
  void SetUp() override {
    ImguiContext::SetUp();
    ImGui::GetIO().DisplaySize = ImVec2(900.0f, 720.0f);
    screens_apply(&theme_, 1.0f);
    ui_pick_shutdown();
  }
  void TearDown() override {
    ui_pick_shutdown();
    ImguiContext::TearDown();
  }
  // One frame; input runs before it starts.
  void step(const std::function<void(ImGuiIO&)>& input = nullptr) {
    ImGuiIO& io = ImGui::GetIO();
    if (input) input(io);
    frame([&] {
      ids_["Up"] = ImGui::GetID("Up");
      ids_["Home"] = ImGui::GetID("Home");
      ids_["Cancel"] = ImGui::GetID("Cancel");
      for (const char* label : {"Use this folder", "Save here", "Overwrite", "Use selected file"})
        ids_[label] = ImGui::GetID(label);
      ids_["folder"] = ImGui::GetID("##builtin_picker_directory");
      ids_["selected"] = ImGui::GetID("##builtin_picker_selected");
      draw_builtin_rom_picker_contents(nullptr, &theme_, false);
    });
  }
  void mouse(float x, float y) {
    step([&](ImGuiIO& io) { fui_imgui_mouse_pos(io, x, y); });
  }
  ImGuiID hovered() const { return ImGui::GetCurrentContext()->HoveredId; }
  // The height at which the named item is under the mouse at x; -1 when none.
  float find(const char* name, float x) {
    step();
    const ImGuiID id = ids_.at(name);
    for (float y = 0.0f; y < ImGui::GetIO().DisplaySize.y; y += 3.0f) {
      mouse(x, y);
      if (hovered() == id) return y;
    }
    return -1.0f;
  }
  void click_at(float x, float y) {
    mouse(x, y);
    step([](ImGuiIO& io) { fui_imgui_mouse_button(io, 0, true); });
    step([](ImGuiIO& io) { fui_imgui_mouse_button(io, 0, false); });
    step();
  }
  // Clicks the named item found at x; false when it is not there.
  bool click(const char* name, float x) {
    const float y = find(name, x);
    if (y < 0.0f) return false;
    click_at(x, y + 4.0f);
    return true;
  }
  // Buttons by their left edge: Up and the action at the window's padding,
  // Home and Cancel one button width and a spacing to the right.
  float left_x() const { return ImGui::GetStyle().WindowPadding.x + 20.0f; }
  float home_x() const { return ImGui::GetStyle().WindowPadding.x + 82.0f + ImGui::GetStyle().ItemSpacing.x + 20.0f; }
  float cancel_x() const {
    return ImGui::GetStyle().WindowPadding.x + 180.0f + ImGui::GetStyle().ItemSpacing.x + 20.0f;
  }
  // The rows of the listing, top to bottom: the height of each at x.
  std::vector<float> rows(float x) {
    std::vector<float> out;
    ImGuiID last = 0;
    for (float y = 0.0f; y < ImGui::GetIO().DisplaySize.y; y += 2.0f) {
      mouse(x, y);
      const ImGuiWindow* w = ImGui::GetCurrentContext()->HoveredWindow;
      const bool in_list = w && strstr(w->Name, "builtin_picker_entries");
      if (in_list && hovered() && hovered() != last) out.push_back(y + 3.0f);
      last = in_list ? hovered() : 0;
    }
    return out;
  }
  void type(const char* text) {
    step([&](ImGuiIO& io) { io.AddInputCharactersUTF8(text); });
    step();
  }
  void enter() {
    step([](ImGuiIO& io) { fui_imgui_key_event(io, FUI_IMGUI_KEY_ENTER, true); });
    step([](ImGuiIO& io) { fui_imgui_key_event(io, FUI_IMGUI_KEY_ENTER, false); });
  }
  std::map<std::string, ImGuiID> ids_;
};

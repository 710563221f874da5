// Shared by the audio and input panel tests: a headless frame that draws a
// panel, a sweep of the mouse over a child window that maps each hovered
// item to where it was found, and clicks.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "imgui.h"
#include "imgui_internal.h"
#include "launcher/core/fui_imgui_compat.h"
#include "tests/launcher/screens_test_support.h"

// The active window whose name ends in "/ID_xxxxxxxx".
inline ImGuiWindow* panel_child(const char* id) {
  const std::string part = std::string("/") + id + "_";
  for (ImGuiWindow* w : GImGui->Windows) {
    if (!w->WasActive) continue;
    const char* at = std::strstr(w->Name, part.c_str());
    if (at && !std::strchr(at + 1, '/')) return w;
  }
  return nullptr;
}

// The id of an item labelled label under the scopes, in window.
inline ImGuiID panel_item(const ImGuiWindow* window, std::initializer_list<const char*> scopes, const char* label) {
  ImGuiID seed = window ? window->ID : 0;
  for (const char* s : scopes) seed = ImHashStr(s, 0, seed);
  return ImHashStr(label, 0, seed);
}

class PanelContext : public ImguiContext {
 protected:
  struct Found {
    ImVec2 min{1e9f, 1e9f}, max{-1e9f, -1e9f};
    bool disabled = false;
    ImVec2 centre() const { return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f); }
  };
  void SetUp() override {
    ImguiContext::SetUp();
    screens_apply(&theme_, 1.0f);
    ImGui::GetIO().DisplaySize = ImVec2(640.0f, 700.0f);
    frame([] {});
  }
  void draw(int frames = 1) {
    for (int i = 0; i < frames; ++i) frame(body_);
  }
  // Every item the mouse finds over window (or the region given), by id.
  std::map<ImGuiID, Found> sweep(const char* window_id, float step = 3.0f) {
    draw(3);
    std::map<ImGuiID, Found> found;
    const ImGuiWindow* w = panel_child(window_id);
    if (!w) return found;
    const ImVec2 top = w->Pos, size = w->Size;
    for (float y = top.y + 1.0f; y < top.y + size.y - 1.0f; y += step)
      for (float x = top.x + 1.0f; x < top.x + size.x - 1.0f; x += step) {
        fui_imgui_mouse_pos(ImGui::GetIO(), x, y);
        draw(1);
        const ImGuiID id = GImGui->HoveredId;
        if (!id) continue;
        Found& f = found[id];
        f.min = ImVec2(std::min(f.min.x, x), std::min(f.min.y, y));
        f.max = ImVec2(std::max(f.max.x, x), std::max(f.max.y, y));
        f.disabled = GImGui->HoveredIdDisabled;
      }
    fui_imgui_mouse_pos(ImGui::GetIO(), -100.0f, -100.0f);
    draw(1);
    return found;
  }
  void click(ImVec2 at) {
    ImGuiIO& io = ImGui::GetIO();
    fui_imgui_mouse_pos(io, at.x, at.y);
    draw(1);
    fui_imgui_mouse_button(io, 0, true);
    draw(1);
    fui_imgui_mouse_button(io, 0, false);
    draw(1);
    fui_imgui_mouse_pos(io, -100.0f, -100.0f);
    draw(1);
  }
  std::function<void()> body_ = [] {};
};

// A headless Dear ImGui context with the launcher's fonts for the screens' tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "imgui.h"
#include "launcher/core/launcher_theme.h"
#include "launcher/screens/fui_look.h"

inline std::string screens_font(const char* name) { return asset((std::string("assets/fonts/") + name).c_str()); }
inline std::string screens_base_font() { return screens_font("LatoLatin-Regular.ttf"); }
inline std::string screens_japanese_font() { return screens_font("NotoSansJP-Subset.ttf"); }
inline std::string screens_symbol_font() { return screens_font("NotoSansSymbols2-Regular.ttf"); }

inline void screens_apply(const LauncherTheme* theme, float scale) {
  apply_scale(theme, scale, screens_base_font().c_str(), screens_japanese_font().c_str(),
              screens_symbol_font().c_str(), "");
}

class ImguiContext : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(800.0f, 600.0f);
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    launcher_theme_vask(&theme_);
    g_th = &theme_;
  }
  void TearDown() override {
    g_th = nullptr;
    ImGui::DestroyContext(ctx_);
  }
  // One frame with a borderless full-display window; body draws inside it.
  template <class Body>
  void frame(Body body) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("screen", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    body();
    ImGui::End();
    ImGui::Render();
  }
  ImGuiContext* ctx_ = nullptr;
  LauncherTheme theme_{};
};

# The hardware panels (system and BIOS, transfer paks, solar sensor, online
# identity) on a headless Dear ImGui context against the model; buttons,
# fields, captions, pick requests and the text log across tooltips recorded
# through linker wraps.
vask_gtest(launcher_hardware_panels_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hardware_panels_test.cpp
  LIBS vask_launcher_screens SDL2::SDL2
  LABELS launcher)
vask_launcher_fonts(launcher_hardware_panels_test NO_INSTALL)
target_link_options(launcher_hardware_panels_test PRIVATE
  "LINKER:--wrap=_ZN5ImGui6ButtonEPKcRK6ImVec2"
  "LINKER:--wrap=_ZN5ImGui10SelectableEPKcbiRK6ImVec2"
  "LINKER:--wrap=_ZN5ImGui9InputTextEPKcPcmiPFiP26ImGuiInputTextCallbackDataEPv"
  "LINKER:--wrap=_ZN5ImGui17InputTextWithHintEPKcS1_PcmiPFiP26ImGuiInputTextCallbackDataEPv"
  "LINKER:--wrap=_ZN5ImGui10EndTooltipEv"
  "LINKER:--wrap=_ZN5ImGui8EndComboEv"
  "LINKER:--wrap=_Z15eyebrow_trackedPKc"
  "LINKER:--wrap=_Z7ui_pickP13LauncherModel11PickRequest"
  "LINKER:--wrap=_Z12ui_pick_fileP13LauncherModelPKcSt6vectorINSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESaIS9_EES2_St8functionIFvS2_EE")

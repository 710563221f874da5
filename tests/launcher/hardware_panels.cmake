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

# The panels in the tests' launcher host under the test display (skipped
# without one), shot and probed by pixel.
if(TARGET fui_host)
  set(_hardware_window_env LIBGL_ALWAYS_SOFTWARE=1)
  if(VASK_SANITIZE)
    list(APPEND _hardware_window_env ASAN_OPTIONS=detect_leaks=0)
  endif()
  vask_gtest(launcher_hardware_panels_window_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/hardware_panels_window_test.cpp
    LIBS vask_launcher
    LABELS launcher
    ENV ${_hardware_window_env})
  add_dependencies(launcher_hardware_panels_window_test fui_host)
  target_compile_definitions(launcher_hardware_panels_window_test PRIVATE VASK_FUI_HOST="$<TARGET_FILE:fui_host>"
    VASK_HARDWARE_WINDOW_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/hardware_window_shots")
  set_tests_properties(launcher_hardware_panels_window_test PROPERTIES RESOURCE_LOCK x_display)
endif()

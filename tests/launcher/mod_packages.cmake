# The packages page, the author links, the ROM patch panel and the mod
# resources in process over the tests' package provider (the pickers, the
# URL opener and the drawn items recorded through linker wraps).
vask_gtest(launcher_mod_packages_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mod_packages_test.cpp ${CMAKE_CURRENT_LIST_DIR}/mod_packages_fake.cpp
  LIBS vask_launcher_screens SDL2::SDL2
  LABELS launcher)
vask_launcher_fonts(launcher_mod_packages_test NO_INSTALL)
target_link_options(launcher_mod_packages_test PRIVATE
  "LINKER:--wrap=_Z7ui_pickP13LauncherModel11PickRequest"
  "LINKER:--wrap=SDL_OpenURL"
  "LINKER:--wrap=_ZN5ImGui6ButtonEPKcRK6ImVec2"
  "LINKER:--wrap=_ZN5ImGui10SelectableEPKcbiRK6ImVec2"
  "LINKER:--wrap=_ZN5ImGui8CheckboxEPKcPb"
  "LINKER:--wrap=_ZN5ImGui10BeginComboEPKcS1_i")

# fui_host --provider packages and --rom-patch on the mods view under the
# test display (skipped without one).
if(TARGET fui_host)
  target_sources(fui_host PRIVATE ${CMAKE_CURRENT_LIST_DIR}/mod_packages_fake.cpp)
  set(_mod_packages_window_env LIBGL_ALWAYS_SOFTWARE=1)
  if(VASK_SANITIZE)
    list(APPEND _mod_packages_window_env ASAN_OPTIONS=detect_leaks=0)
  endif()
  vask_gtest(launcher_mod_packages_window_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/mod_packages_window_test.cpp
    LIBS vask_launcher
    LABELS launcher
    ENV ${_mod_packages_window_env})
  add_dependencies(launcher_mod_packages_window_test fui_host)
  target_compile_definitions(launcher_mod_packages_window_test PRIVATE VASK_FUI_HOST="$<TARGET_FILE:fui_host>"
    VASK_MOD_PACKAGES_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/mod_packages_shots")
  set_tests_properties(launcher_mod_packages_window_test PROPERTIES RESOURCE_LOCK x_display)
endif()

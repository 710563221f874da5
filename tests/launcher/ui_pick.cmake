# The file and folder pickers: the built-in browser driven through Dear
# ImGui's input on a headless context, and ui_pick over stand-in dialog
# programs on a private PATH (polled while frames go on through SDL's
# software renderer).
vask_gtest(launcher_ui_pick_browser_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_pick_browser_test.cpp
  LIBS vask_launcher_screens SDL2::SDL2
  LABELS launcher)
vask_launcher_fonts(launcher_ui_pick_browser_test NO_INSTALL)

set(_ui_pick_frames ${CMAKE_CURRENT_BINARY_DIR}/ui_pick_frames)
vask_gtest(launcher_ui_pick_dialog_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_pick_dialog_test.cpp
  LIBS vask_launcher_screens SDL2::SDL2
  LABELS launcher)
vask_launcher_fonts(launcher_ui_pick_dialog_test NO_INSTALL)
foreach(_t launcher_ui_pick_browser_test launcher_ui_pick_dialog_test)
  target_compile_definitions(${_t} PRIVATE VASK_UI_PICK_SHOT_DIR="${_ui_pick_frames}")
endforeach()

# fui_host --pick under the test display (skipped without a display).
set(_ui_pick_host_env LIBGL_ALWAYS_SOFTWARE=1)
if(VASK_SANITIZE)
  list(APPEND _ui_pick_host_env ASAN_OPTIONS=detect_leaks=0)
endif()
vask_gtest(launcher_ui_pick_host_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_pick_host_test.cpp
  LIBS vask_launcher
  LABELS launcher
  ENV ${_ui_pick_host_env})
add_dependencies(launcher_ui_pick_host_test fui_host)
target_compile_definitions(launcher_ui_pick_host_test PRIVATE VASK_FUI_HOST="$<TARGET_FILE:fui_host>")
set_tests_properties(launcher_ui_pick_host_test PROPERTIES RESOURCE_LOCK x_display)

# The controller configuration view over a real model against a recording
# fake of the binding store and of the pad's rest test (linker --wrap),
# headless and through SDL's software renderer.
set(_controller_view_wraps
  _Z22launcher_binds_refreshP13LauncherModel
  _Z29launcher_binds_refresh_cameraP13LauncherModel
  _Z27launcher_binds_reset_playerP13LauncherModeli
  _Z36launcher_model_reset_player_bindingsP13LauncherModeli
  _Z30launcher_binds_set_button_slotP13LauncherModeliiii
  _Z34launcher_binds_rename_snes_gamepadP13LauncherModeliPKc
  _Z33launcher_binds_rename_n64_gamepadP13LauncherModeliPKc
  _Z33launcher_binds_rename_psx_gamepadP13LauncherModeliPKc
  _Z30launcher_input_gamepad_at_resti)
vask_gtest(launcher_controller_view_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/controller_view_test.cpp
  LIBS vask_launcher_screens SDL2::SDL2
  LABELS launcher)
foreach(_w ${_controller_view_wraps})
  target_link_options(launcher_controller_view_test PRIVATE "LINKER:--wrap=${_w}")
endforeach()
target_compile_definitions(launcher_controller_view_test PRIVATE
  VASK_CONTROLLER_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/controller_view_frames")
vask_launcher_fonts(launcher_controller_view_test NO_INSTALL)

# The controller view in the test cartridge's launcher and in the tests'
# launcher host under the test display (skipped without one), shot and
# probed by pixel.
if(TARGET fui_host AND TARGET TestcartAOT)
  set(_controller_window_env LIBGL_ALWAYS_SOFTWARE=1)
  if(VASK_SANITIZE)
    list(APPEND _controller_window_env ASAN_OPTIONS=detect_leaks=0)
  endif()
  vask_gtest(launcher_controller_view_window_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/controller_view_window_test.cpp
    LIBS vask_launcher
    LABELS launcher
    ENV ${_controller_window_env})
  add_dependencies(launcher_controller_view_window_test fui_host TestcartAOT)
  target_compile_definitions(launcher_controller_view_window_test PRIVATE VASK_FUI_HOST="$<TARGET_FILE:fui_host>"
    VASK_TESTCART="$<TARGET_FILE:TestcartAOT>"
    VASK_CONTROLLER_WINDOW_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/controller_window_shots")
  set_tests_properties(launcher_controller_view_window_test PROPERTIES RESOURCE_LOCK x_display)
endif()

# The press that ends a binding capture, in the tests' launcher host under
# the test display (skipped without one): where the focus is after it and
# what the next press does, read from the host's focus log and its shots.
if(TARGET fui_host)
  set(_capture_ends_env LIBGL_ALWAYS_SOFTWARE=1)
  if(VASK_SANITIZE)
    list(APPEND _capture_ends_env ASAN_OPTIONS=detect_leaks=0)
  endif()
  vask_gtest(launcher_capture_ends_window_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_ends_window_test.cpp
    LIBS vask_launcher
    LABELS launcher
    ENV ${_capture_ends_env})
  add_dependencies(launcher_capture_ends_window_test fui_host)
  target_compile_definitions(launcher_capture_ends_window_test PRIVATE VASK_FUI_HOST="$<TARGET_FILE:fui_host>"
    VASK_CAPTURE_ENDS_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/capture_ends_shots")
  set_tests_properties(launcher_capture_ends_window_test PROPERTIES RESOURCE_LOCK x_display)
endif()

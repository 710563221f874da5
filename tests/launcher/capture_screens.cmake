# The binding capture over a real model against a recording fake of the
# binding store, the model's capture operations and the gamepads (linker
# --wrap), the pad-code texts and the shortcut screens, headless and
# through SDL's software renderer.
set(_capture_screens_wraps
  _Z25launcher_binds_set_buttonP13LauncherModeliii
  _Z30launcher_binds_set_button_slotP13LauncherModeliiii
  _Z24launcher_binds_set_fieldP13LauncherModeliiiii
  _Z34launcher_binds_set_pad_button_slotP13LauncherModeliiiiii
  _Z29launcher_binds_set_assist_keyP13LauncherModelii
  _Z25launcher_binds_set_hotkeyP13LauncherModeliij
  _Z25launcher_binds_set_cameraP13LauncherModelii
  _Z31launcher_model_set_captured_keyP13LauncherModeli
  _Z31launcher_model_set_captured_padP13LauncherModeli
  _Z30launcher_model_map_all_advanceP13LauncherModel
  _Z29launcher_model_cancel_captureP13LauncherModel
  _Z32launcher_model_cancel_hk_captureP13LauncherModel
  _Z36launcher_model_cancel_camera_captureP13LauncherModel
  _Z30launcher_input_gamepad_at_resti
  _Z34launcher_input_gamepad_button_maski)
vask_gtest(launcher_capture_screens_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_screens_test.cpp
  LIBS vask_launcher_screens SDL2::SDL2
  LABELS launcher)
foreach(_w ${_capture_screens_wraps})
  target_link_options(launcher_capture_screens_test PRIVATE "LINKER:--wrap=${_w}")
endforeach()
target_compile_definitions(launcher_capture_screens_test PRIVATE
  VASK_CAPTURE_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/capture_screens_frames")
vask_launcher_fonts(launcher_capture_screens_test NO_INSTALL)

# Capture through the run loop under the test display: the test cartridge's
# program and the tests' launcher host with shortcut actions, its assist
# tools view read back from a scripted shot.
set(_capture_window_env LIBGL_ALWAYS_SOFTWARE=1)
if(VASK_SANITIZE)
  list(APPEND _capture_window_env ASAN_OPTIONS=detect_leaks=0)
endif()
find_package(ZLIB REQUIRED)
vask_gtest(launcher_capture_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_window_test.cpp
  LIBS vask_launcher ZLIB::ZLIB
  LABELS launcher
  ENV ${_capture_window_env})
add_dependencies(launcher_capture_window_test TestcartAOT fui_host)
target_compile_definitions(launcher_capture_window_test PRIVATE
  VASK_TESTCART="$<TARGET_FILE:TestcartAOT>"
  VASK_FUI_HOST="$<TARGET_FILE:fui_host>"
  VASK_TEST_WORK_DIR="${CMAKE_CURRENT_BINARY_DIR}/capture_work")
set_tests_properties(launcher_capture_window_test PROPERTIES RESOURCE_LOCK x_display)

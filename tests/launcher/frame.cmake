# The launcher's window frame: its layout rules and PLAY's reasons as
# tables, and draw_ui over SDL's software renderer driven by mouse input,
# with its pictures beside the test.
vask_gtest(launcher_frame_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_test.cpp ${CMAKE_CURRENT_LIST_DIR}/fake_features.cpp
  LIBS vask_launcher_screens SDL2::SDL2
  LABELS launcher)
vask_launcher_fonts(launcher_frame_test NO_INSTALL)
target_compile_definitions(launcher_frame_test PRIVATE VASK_FRAME_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/frame_shots")

# The frame in the tests' launcher host under the test display (declared
# once the host program exists; skipped without a display).
if(TARGET fui_host)
  set(_frame_window_env LIBGL_ALWAYS_SOFTWARE=1)
  if(VASK_SANITIZE)
    list(APPEND _frame_window_env ASAN_OPTIONS=detect_leaks=0)
  endif()
  vask_gtest(launcher_frame_window_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_window_test.cpp
    LIBS vask_launcher
    LABELS launcher
    ENV ${_frame_window_env})
  add_dependencies(launcher_frame_window_test fui_host)
  target_compile_definitions(launcher_frame_window_test PRIVATE VASK_FUI_HOST="$<TARGET_FILE:fui_host>"
    VASK_FRAME_WINDOW_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/frame_window_shots")
  set_tests_properties(launcher_frame_window_test PROPERTIES RESOURCE_LOCK x_display)
endif()

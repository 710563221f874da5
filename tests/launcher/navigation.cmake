# Every launcher view by keys and by the scripted pad in the tests' launcher
# host under the test display: each row reaches a control, presses it and
# reads the press back from what the host prints.
if(TARGET fui_host)
  set(_navigation_window_env LIBGL_ALWAYS_SOFTWARE=1)
  if(VASK_SANITIZE)
    list(APPEND _navigation_window_env ASAN_OPTIONS=detect_leaks=0)
  endif()
  vask_gtest(launcher_navigation_window_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/navigation_window_test.cpp
    LIBS vask_launcher
    LABELS launcher
    ENV ${_navigation_window_env})
  add_dependencies(launcher_navigation_window_test fui_host)
  target_compile_definitions(launcher_navigation_window_test PRIVATE VASK_FUI_HOST="$<TARGET_FILE:fui_host>"
    VASK_NAVIGATION_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/navigation_shots")
  set_tests_properties(launcher_navigation_window_test PROPERTIES RESOURCE_LOCK x_display)
endif()

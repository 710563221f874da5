# The panel registry, the input-source list and the controller card on a
# headless Dear ImGui context.
vask_gtest(launcher_dashboard_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dashboard_test.cpp
  LIBS vask_launcher_screens SDL2::SDL2
  LABELS launcher)
vask_launcher_fonts(launcher_dashboard_test NO_INSTALL)

# The dashboard in the tests' launcher host under the test display.
if(TARGET fui_host)
  set(_dashboard_window_env LIBGL_ALWAYS_SOFTWARE=1)
  if(VASK_SANITIZE)
    list(APPEND _dashboard_window_env ASAN_OPTIONS=detect_leaks=0)
  endif()
  vask_gtest(launcher_dashboard_window_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/dashboard_window_test.cpp
    LIBS vask_launcher
    LABELS launcher
    ENV ${_dashboard_window_env})
  add_dependencies(launcher_dashboard_window_test fui_host)
  target_compile_definitions(launcher_dashboard_window_test PRIVATE VASK_FUI_HOST="$<TARGET_FILE:fui_host>"
    VASK_DASHBOARD_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/dashboard_shots")
  set_tests_properties(launcher_dashboard_window_test PROPERTIES RESOURCE_LOCK x_display)
endif()

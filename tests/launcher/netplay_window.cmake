# The netplay pages in the tests' launcher host under the test display, over
# the fake netplay client (skipped without a display).
if(TARGET fui_host)
  set(_netplay_window_env LIBGL_ALWAYS_SOFTWARE=1)
  if(VASK_SANITIZE)
    list(APPEND _netplay_window_env ASAN_OPTIONS=detect_leaks=0)
  endif()
  vask_gtest(launcher_netplay_window_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/netplay_window_test.cpp
    LIBS vask_launcher
    LABELS launcher
    ENV ${_netplay_window_env})
  add_dependencies(launcher_netplay_window_test fui_host)
  target_compile_definitions(launcher_netplay_window_test PRIVATE VASK_FUI_HOST="$<TARGET_FILE:fui_host>"
    VASK_NETPLAY_WINDOW_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/netplay_window_shots"
    VASK_CART_IMAGE="${CMAKE_BINARY_DIR}/tests/cart/e2e/game.bin")
  set_tests_properties(launcher_netplay_window_test PROPERTIES RESOURCE_LOCK x_display)
endif()

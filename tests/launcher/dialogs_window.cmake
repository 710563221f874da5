# The launcher's dialogs by mouse, keys and the scripted pad in the tests'
# launcher host under the test display: one question at a time in the
# netplay room, Escape and B as each dialog's cancel, and the disabled
# PLAY's reason on a real pointer's hover.
if(TARGET fui_host)
  set(_dialogs_window_env LIBGL_ALWAYS_SOFTWARE=1)
  if(VASK_SANITIZE)
    list(APPEND _dialogs_window_env ASAN_OPTIONS=detect_leaks=0)
  endif()
  vask_gtest(launcher_dialogs_window_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialogs_window_test.cpp ${CMAKE_CURRENT_LIST_DIR}/fake_cards.cpp
    LIBS vask_launcher
    LABELS launcher
    ENV ${_dialogs_window_env})
  add_dependencies(launcher_dialogs_window_test fui_host)
  target_compile_definitions(launcher_dialogs_window_test PRIVATE VASK_FUI_HOST="$<TARGET_FILE:fui_host>"
    VASK_CART_IMAGE="${CMAKE_BINARY_DIR}/tests/cart/e2e/game.bin")
  set_tests_properties(launcher_dialogs_window_test PROPERTIES RESOURCE_LOCK x_display)
endif()

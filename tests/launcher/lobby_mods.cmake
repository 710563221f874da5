# The lobby's mods and mod files over the fake netplay client and the tests'
# recording feature provider, in process; and fui_host's "room-mods" room
# under the test display (skipped without one).
vask_gtest(launcher_lobby_mods_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lobby_mods_test.cpp ${CMAKE_CURRENT_LIST_DIR}/fake_features.cpp
  LIBS vask_launcher_screens vask_fake_netplay SDL2::SDL2
  LABELS launcher)
vask_launcher_fonts(launcher_lobby_mods_test NO_INSTALL)

if(TARGET fui_host)
  set(_lobby_mods_window_env LIBGL_ALWAYS_SOFTWARE=1)
  if(VASK_SANITIZE)
    list(APPEND _lobby_mods_window_env ASAN_OPTIONS=detect_leaks=0)
  endif()
  vask_gtest(launcher_lobby_mods_window_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/lobby_mods_window_test.cpp
    LIBS vask_launcher
    LABELS launcher
    ENV ${_lobby_mods_window_env})
  add_dependencies(launcher_lobby_mods_window_test fui_host)
  if(TARGET vask_e2e_image)
    add_dependencies(launcher_lobby_mods_window_test vask_e2e_image)
  endif()
  target_compile_definitions(launcher_lobby_mods_window_test PRIVATE VASK_FUI_HOST="$<TARGET_FILE:fui_host>"
    VASK_LOBBY_MODS_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/lobby_mods_shots"
    VASK_CART_IMAGE="${CMAKE_BINARY_DIR}/tests/cart/e2e/game.bin")
  set_tests_properties(launcher_lobby_mods_window_test PROPERTIES RESOURCE_LOCK x_display)
endif()

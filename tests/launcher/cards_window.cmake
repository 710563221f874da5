# The memory-card manager's window over SDL's software renderer against the
# tests' card service, its file dialogs as tables and over a stand-in
# zenity, with its pictures beside the test.
vask_gtest(launcher_cards_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cards_window_test.cpp ${CMAKE_CURRENT_LIST_DIR}/fake_cards.cpp
  LIBS vask_launcher_screens SDL2::SDL2
  LABELS launcher)
vask_launcher_fonts(launcher_cards_window_test NO_INSTALL)
target_compile_definitions(launcher_cards_window_test PRIVATE VASK_CARDS_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/cards_shots")

# fui_host --cards DIR --open-cards --card-export under the test display,
# answered by a stand-in zenity (skipped without a display).
if(TARGET fui_host)
  set(_cards_window_host_env LIBGL_ALWAYS_SOFTWARE=1)
  if(VASK_SANITIZE)
    list(APPEND _cards_window_host_env ASAN_OPTIONS=detect_leaks=0)
  endif()
  vask_gtest(launcher_cards_window_host_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/cards_window_host_test.cpp ${CMAKE_CURRENT_LIST_DIR}/fake_cards.cpp
    LIBS SDL2::SDL2
    LABELS launcher
    ENV ${_cards_window_host_env})
  add_dependencies(launcher_cards_window_host_test fui_host)
  target_compile_definitions(launcher_cards_window_host_test PRIVATE VASK_FUI_HOST="$<TARGET_FILE:fui_host>")
  set_tests_properties(launcher_cards_window_host_test PROPERTIES RESOURCE_LOCK x_display)
endif()

# The memory-card manager against the tests' card service (fake_cards.*):
# the records' layout, the opening, requests, re-reads and their checks, the
# held-back actions and the prompts' revision checks.
vask_gtest(launcher_cards_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cards_test.cpp ${CMAKE_CURRENT_LIST_DIR}/fake_cards.cpp
  LIBS vask_launcher_screens
  LABELS launcher)

# The manager inside the run loop on SDL's dummy driver: a launcher close
# held back by dirty drafts (the present counter of backend_counting.h).
vask_gtest(launcher_cards_loop_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cards_loop_test.cpp ${CMAKE_CURRENT_LIST_DIR}/fake_cards.cpp
  LIBS vask_launcher_screens
  LABELS launcher)
target_link_options(launcher_cards_loop_test PRIVATE
  "LINKER:--wrap=_Z21launcher_texture_loadP15LauncherTexturePKc"
  "LINKER:--wrap=_Z30launcher_texture_load_colorkeyP15LauncherTexturePKci"
  "LINKER:--wrap=_Z21launcher_texture_freeP15LauncherTexture"
  "LINKER:--wrap=_Z25launcher_platform_presentP16LauncherPlatform")
vask_launcher_fonts(launcher_cards_loop_test NO_INSTALL)

# fui_host --cards DIR --open-cards under the test display (skipped without one).
set(_cards_host_env LIBGL_ALWAYS_SOFTWARE=1)
if(VASK_SANITIZE)
  list(APPEND _cards_host_env ASAN_OPTIONS=detect_leaks=0)
endif()
vask_gtest(launcher_cards_host_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cards_host_test.cpp ${CMAKE_CURRENT_LIST_DIR}/fake_cards.cpp
  LIBS SDL2::SDL2
  LABELS launcher
  ENV ${_cards_host_env})
add_dependencies(launcher_cards_host_test fui_host)
target_compile_definitions(launcher_cards_host_test PRIVATE VASK_FUI_HOST="$<TARGET_FILE:fui_host>")
set_tests_properties(launcher_cards_host_test PROPERTIES RESOURCE_LOCK x_display)

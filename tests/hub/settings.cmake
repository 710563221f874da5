# The hub's settings run over a stand-in launcher with a real settings.ini,
# the patch notices, the pad navigation and an SDL virtual controller's menu
# bits (hub_settings_test).
vask_gtest(hub_settings_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp
  LIBS vask_hub_settings vask_hub_revisions_fixture
  LABELS hub)

# The same with the real launcher under the test display, each run a child
# process of the test (hub_settings_window_test).
set(_settings_window_env LIBGL_ALWAYS_SOFTWARE=1)
if(VASK_SANITIZE)
  list(APPEND _settings_window_env ASAN_OPTIONS=detect_leaks=0)
endif()
vask_gtest(hub_settings_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_window_test.cpp
  LIBS vask_hub_settings vask_hub_revisions_fixture
  LABELS hub
  ENV ${_settings_window_env})
vask_launcher_fonts(hub_settings_window_test NO_INSTALL)
set_tests_properties(hub_settings_window_test PROPERTIES RESOURCE_LOCK x_display)

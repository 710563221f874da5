# Command line, environment, start-up up to the settings, the settings file
# and the input map's tables.
vask_gtest(host_settings_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/host_options_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/app_config_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/host_startup_test.cpp
  LIBS vask_host vask_sound vask_state vask_platform
  LABELS host)
target_compile_definitions(host_settings_test PRIVATE
  VASK_HOST_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures"
  VASK_RUN_SCRIPT="${PROJECT_SOURCE_DIR}/scripts/run")

# Start-up decisions: window size, the menu catalogue, debug.ini, ROM read.
vask_gtest(host_plan_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/host_plan_test.cpp
  LABELS host)
vask_link_runtime(host_plan_test vask_host vask_launcher vask_platform)

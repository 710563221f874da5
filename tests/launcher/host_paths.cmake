# The entry's host paths: the netplay launch hand-off in child processes with
# a fake client table, and the SNES host settings file as a table of ini
# texts, its opens seen through the file layer.
vask_gtest(launcher_handoff_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/handoff_test.cpp
  LIBS vask_launcher
  LABELS launcher)
vask_gtest(launcher_snes_settings_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/snes_settings_test.cpp
  LIBS vask_launcher
  LABELS launcher)
target_link_options(launcher_snes_settings_test PRIVATE
  -Wl,--wrap=_Z26platform_file_open_regularPKcPm)
target_link_options(launcher_handoff_test PRIVATE -Wl,--wrap=fsync)

# The launcher model's settings operations: every option row, the renderer
# choice, view mode and aspect, cycle label listing, view switching,
# restoring defaults and the mod that forces vsync off.
vask_gtest(launcher_settings_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp
  LIBS vask_launcher
  LABELS launcher)

# The console peripherals and per-game options over synthetic hosts built
# with launcher_model_init: one table of offers, counts and operations, the
# card, save and binding files in a temporary working folder.
vask_gtest(launcher_peripherals_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/peripherals_test.cpp
  LIBS vask_launcher
  LABELS launcher)
target_link_options(launcher_peripherals_test PRIVATE -Wl,--wrap=fsync)

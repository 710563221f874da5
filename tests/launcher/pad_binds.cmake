# The gamepad mapping stores' input.ini: a table of files, remembered
# controllers, a fifth spec, a read fault injected through the file layer,
# killed writers.
vask_gtest(launcher_pad_binds_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pad_binds_test.cpp
  LIBS vask_launcher_binds
  LABELS launcher)
target_link_options(launcher_pad_binds_test PRIVATE
  -Wl,--wrap=_Z22platform_file_read_allPKcPSt6vectorIhSaIhEE)

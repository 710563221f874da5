# The Genesis lines of the runner's settings.ini: the runner's own writer and
# reader around the changes, a table of files, the snapshot, a read fault
# injected through the file layer, killed writers.
vask_gtest(launcher_genesis_binds_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/genesis_binds_test.cpp
  LIBS vask_launcher_binds vask_host
  LABELS launcher)
target_link_options(launcher_genesis_binds_test PRIVATE
  -Wl,--wrap=_Z22platform_file_read_allPKcPSt6vectorIhSaIhEE)

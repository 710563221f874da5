# The host configuration file: the key writer as a table of texts, a read
# fault injected through the file layer, a folder that cannot be synced
# (fsync wrapped), killed writers, [KeyMap] and the SNES pad map.
vask_gtest(launcher_ini_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/launcher_ini_test.cpp
  LIBS vask_launcher_binds
  LABELS launcher)
target_link_options(launcher_ini_test PRIVATE
  -Wl,--wrap=_Z22platform_file_read_allPKcPSt6vectorIhSaIhEE -Wl,--wrap=fsync)

# The NES keybinds.ini: a table of files, single-line changes, a read fault
# injected through the file layer, killed writers.
vask_gtest(launcher_nes_binds_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/nes_binds_test.cpp
  LIBS vask_launcher_binds
  LABELS launcher)
target_compile_definitions(launcher_nes_binds_test PRIVATE
  VASK_BINDS_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/binds_fixtures")
target_link_options(launcher_nes_binds_test PRIVATE
  -Wl,--wrap=_Z22platform_file_read_allPKcPSt6vectorIhSaIhEE)

# The Game Boy lines of runtime_prefs.ini: a table of files, rewrites that
# keep the other preferences, a read fault injected through the file layer,
# killed writers.
vask_gtest(launcher_gb_binds_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gb_binds_test.cpp
  LIBS vask_launcher_binds
  LABELS launcher)
target_link_options(launcher_gb_binds_test PRIVATE
  -Wl,--wrap=_Z22platform_file_read_allPKcPSt6vectorIhSaIhEE)

# The INI key writer against every reader of the files it changes: one table
# of hand-edited file shapes by reader, a change always reading back.
vask_gtest(launcher_ini_agreement_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ini_agreement_test.cpp
  LIBS vask_launcher
  LABELS launcher)

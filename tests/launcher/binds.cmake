# The binding files in temporary folders: the generic keybinds.ini against a
# hand-written default file and a table of files.
vask_gtest(launcher_keybinds_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/keybinds_test.cpp
  LIBS vask_launcher_binds
  LABELS launcher)
target_compile_definitions(launcher_keybinds_test PRIVATE
  VASK_BINDS_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/binds_fixtures")

# The memory-card image, byte by byte; faults injected into the file layer
# after the card was created, a format dying at each write in a child, and
# formats killed at random.
vask_gtest(launcher_memcard_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/memcard_test.cpp
  LIBS vask_launcher_binds
  LABELS launcher)
target_link_options(launcher_memcard_test PRIVATE
  -Wl,--wrap=_Z23platform_file_write_alliPKvm
  -Wl,--wrap=_Z18platform_file_synci
  -Wl,--wrap=_Z19platform_file_closei)

# The PlayStation keybinds.ini: a table of files, a foreign file kept aside
# (its copies refused through the file layer), killed writers.
vask_gtest(launcher_psx_binds_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/psx_binds_test.cpp
  LIBS vask_launcher_binds
  LABELS launcher)
target_compile_definitions(launcher_psx_binds_test PRIVATE
  VASK_BINDS_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/binds_fixtures")
target_link_options(launcher_psx_binds_test PRIVATE -Wl,--wrap=_Z30platform_file_create_exclusivePKc)

# The Nintendo 64 input.cfg: a table of lines, labels, unbound slots kept,
# killed writers.
vask_gtest(launcher_n64_binds_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/n64_binds_test.cpp
  LIBS vask_launcher_binds
  LABELS launcher)
target_compile_definitions(launcher_n64_binds_test PRIVATE
  VASK_BINDS_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/binds_fixtures")

# Two launchers writing one binding file (a forked child as the first): each
# whole-file writer keeps the other program's change.
vask_gtest(launcher_binds_two_programs_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/binds_two_programs_test.cpp
  LIBS vask_launcher_binds
  LABELS launcher)

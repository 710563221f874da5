# The binding files in temporary folders: the generic keybinds.ini against a
# hand-written default file and a table of files.
vask_gtest(launcher_keybinds_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/keybinds_test.cpp
  LIBS vask_launcher_binds
  LABELS launcher)
target_compile_definitions(launcher_keybinds_test PRIVATE
  VASK_BINDS_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/binds_fixtures")

# The memory-card image, byte by byte; faults injected into the file layer
# after the card was created.
vask_gtest(launcher_memcard_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/memcard_test.cpp
  LIBS vask_launcher_binds
  LABELS launcher)
target_link_options(launcher_memcard_test PRIVATE
  -Wl,--wrap=_Z23platform_file_write_alliPKvm
  -Wl,--wrap=_Z18platform_file_synci
  -Wl,--wrap=_Z19platform_file_closei)

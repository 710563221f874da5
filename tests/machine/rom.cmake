# ROM image reads and the ROM file loader.
vask_gtest(rom_image_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rom_image_test.cpp
  LIBS vask_machine
  LABELS machine)

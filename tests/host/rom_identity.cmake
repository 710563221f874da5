vask_gtest(host_rom_identity_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rom_identity_test.cpp
  LIBS vask_host z
  LABELS host)

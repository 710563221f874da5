# The launcher's checksums against the published vectors and Debian's tools;
# two threads computing CRCs (also under ThreadSanitizer).
vask_gtest(launcher_checksums_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/checksums_test.cpp
  LIBS vask_launcher
  LABELS launcher tsan)
add_dependencies(tsan_tests launcher_checksums_test)

# The IPS, IPS32 and BPS appliers on patches of the tests' own making.
vask_gtest(launcher_rom_patch_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rom_patch_test.cpp
  LIBS vask_launcher
  LABELS launcher)

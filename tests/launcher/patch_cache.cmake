# The patched-ROM cache, the MSU-1 patch and the game-password record over
# synthetic hosts, with ROMs and patches of the tests' own making in a
# temporary folder.
vask_gtest(launcher_patch_cache_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/patch_cache_test.cpp
  LIBS vask_launcher
  LABELS launcher)
target_link_options(launcher_patch_cache_test PRIVATE -Wl,--wrap=fsync)

# Choosing the ROM, discs and BIOS from host records through the set-up, in
# a temporary working folder: ROM texts and statuses, the host's loader and
# lock, SBI files, disc sets, the disc check, the BIOS flows over recording
# checks, and the gates of PLAY, the setup and the Mods view as one table.
vask_gtest(launcher_media_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/media_test.cpp
  LIBS vask_launcher
  LABELS launcher)

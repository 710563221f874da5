# The host records named field by field, their sizes, and the model's set-up
# from them; the system profiles and their choice.
vask_gtest(launcher_records_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/records_test.cpp
  LIBS vask_launcher
  LABELS launcher)
vask_gtest(launcher_model_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/model_test.cpp
  LIBS vask_launcher
  LABELS launcher)
# ROM identification over a table of host expectations, known dumps and file
# bytes (digests against Debian's tools); the disc set; the remembered media
# in a temporary working folder with a fake program folder; the file helpers
# and the import with its ".bak", failures and children killed mid-import.
vask_gtest(launcher_rom_media_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rom_media_test.cpp
  LIBS vask_launcher
  LABELS launcher)
# The whole set-up from host records: repairs by offers, the remembered ROM in
# a temporary working folder, the start page and the netplay entries asked.
vask_gtest(launcher_setup_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/setup_test.cpp
  LIBS vask_launcher
  LABELS launcher)
target_link_options(launcher_rom_media_test PRIVATE -Wl,--wrap=fsync)

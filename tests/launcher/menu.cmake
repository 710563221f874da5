# The in-game menu's model over fake catalogues, and the standard catalogue.
vask_gtest(launcher_menu_model_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_model_test.cpp
  LIBS vask_launcher
  LABELS launcher)
vask_gtest(launcher_menu_catalogue_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_catalogue_test.cpp
  LIBS vask_launcher
  LABELS launcher)

# The launcher's checksums against sha256sum.
vask_gtest(launcher_checksums_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/checksums_test.cpp
  LIBS vask_launcher
  LABELS launcher)

# The in-game menu's open state and confirmation rule.
vask_gtest(launcher_runtime_ui_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/runtime_ui_test.cpp
  LIBS vask_launcher
  LABELS launcher)

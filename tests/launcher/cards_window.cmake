# The memory-card manager's window over SDL's software renderer against the
# tests' card service, its file dialogs as tables and over a stand-in
# zenity, with its pictures beside the test.
vask_gtest(launcher_cards_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cards_window_test.cpp ${CMAKE_CURRENT_LIST_DIR}/fake_cards.cpp
  LIBS vask_launcher_screens SDL2::SDL2
  LABELS launcher)
vask_launcher_fonts(launcher_cards_window_test NO_INSTALL)
target_compile_definitions(launcher_cards_window_test PRIVATE VASK_CARDS_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/cards_shots")

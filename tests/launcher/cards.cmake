# The memory-card manager against the tests' card service (fake_cards.*):
# the records' layout, the opening, requests, re-reads and their checks, the
# held-back actions and the prompts' revision checks.
vask_gtest(launcher_cards_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cards_test.cpp ${CMAKE_CURRENT_LIST_DIR}/fake_cards.cpp
  LIBS vask_launcher_screens
  LABELS launcher)

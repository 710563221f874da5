# The renderer across consecutive rows of one state: what a row may keep from
# the previous one (sprite chain, cleared buffers) against the scalar reference.
vask_gtest(render_rows_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_rows_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/render_reference.cpp
  LIBS vask_machine
  LABELS machine)

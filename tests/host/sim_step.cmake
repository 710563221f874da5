# The one-frame simulation step over recording fakes of everything it calls
# (the step's source alone, no runtime libraries).
vask_gtest(sim_step_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim_step_test.cpp ${PROJECT_SOURCE_DIR}/runtime/host/sim_step.cpp
  LABELS host)

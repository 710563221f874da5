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

# The binding model over every console profile, driven from host records in
# temporary working folders; whole-file stores and reads failed through the
# file layer.
vask_gtest(launcher_binds_model_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/binds_model_test.cpp
  LIBS vask_launcher vask_host
  LABELS launcher)
target_link_options(launcher_binds_model_test PRIVATE -Wl,--wrap=_Z26platform_atomic_file_storePKcPKvm
  -Wl,--wrap=_Z22platform_file_read_allPKcPSt6vectorIhSaIhEE)

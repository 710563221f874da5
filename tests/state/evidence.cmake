# The evidence files: evidence_probe drives the module from its command line;
# evidence_test runs it as child processes in temporary per-user folders.
add_executable(evidence_probe ${CMAKE_CURRENT_LIST_DIR}/evidence_probe.cpp)
target_include_directories(evidence_probe PRIVATE ${PROJECT_SOURCE_DIR})
vask_link_runtime(evidence_probe vask_state vask_host vask_platform)

vask_gtest(evidence_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/evidence_test.cpp
  LIBS vask_state vask_host vask_platform
  LABELS state)
target_compile_definitions(evidence_test PRIVATE EVIDENCE_PROBE="$<TARGET_FILE:evidence_probe>")
add_dependencies(evidence_test evidence_probe)

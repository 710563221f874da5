# The file layer: commit, replace, reads, folders and paths.
vask_gtest(platform_files_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/files_test.cpp
  LIBS vask_platform
  LABELS platform)

# The atomic replace: refusals, names of any bytes, modes kept, symbolic links
# written through, taken temporary names, a file-size limit, killed writers
# and the start-up sweep.
vask_gtest(platform_atomic_file_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/atomic_file_test.cpp
  LIBS vask_platform
  LABELS platform)

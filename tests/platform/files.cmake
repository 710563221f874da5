# The file layer: commit, replace, reads, folders and paths.
vask_gtest(platform_files_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/files_test.cpp
  LIBS vask_platform
  LABELS platform)

# The atomic replace: refusals, names of any bytes, modes kept, symbolic links
# written through, taken temporary names, a file-size limit, a folder commit
# that fails after the move (fsync wrapped), killed writers and the start-up
# sweep.
vask_gtest(platform_atomic_file_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/atomic_file_test.cpp
  LIBS vask_platform
  LABELS platform)
target_link_options(platform_atomic_file_test PRIVATE -Wl,--wrap=fsync)

# The user-folder check and the sweep over a program's folders: reasons, a
# probe killed before its removal (the removal wrapped to end the child
# there), each folder swept once.
vask_gtest(platform_folder_check_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/folder_check_test.cpp
  LIBS vask_platform
  LABELS platform)
target_link_options(platform_folder_check_test PRIVATE -Wl,--wrap=_Z20platform_file_removePKc)

# Worker threads, asynchronous streams, the atomic replace and the blob writer.
vask_gtest(host_io_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_worker_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/host_stream_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/atomic_file_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/persist_writer_test.cpp
  LIBS vask_host vask_platform
  LABELS host)

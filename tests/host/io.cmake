# Worker threads, asynchronous streams and the blob writer.
vask_gtest(host_io_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_worker_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/host_stream_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/persist_writer_test.cpp
  LIBS vask_host vask_platform
  LABELS host)

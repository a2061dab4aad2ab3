# A program that runs one sync, for the test that kills a sync part-way.
add_executable(sync_victim ${PROJECT_SOURCE_DIR}/tests/sync_victim/sync_victim_main.cpp)
target_link_libraries(sync_victim PRIVATE orvale_sync)
if(TARGET test_sync)
  add_dependencies(test_sync sync_victim)
  target_compile_definitions(test_sync PRIVATE ORVALE_SYNC_VICTIM="$<TARGET_FILE:sync_victim>")
endif()

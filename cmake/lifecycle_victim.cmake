# A program that starts slskd or yt-dlp as the program does, for the tests
# that kill it and look for children left running.
add_executable(lifecycle_victim ${PROJECT_SOURCE_DIR}/tests/lifecycle_victim/lifecycle_victim_main.cpp)
target_link_libraries(lifecycle_victim PRIVATE orvale_download orvale_test_support)
if(TARGET test_download)
  add_dependencies(test_download lifecycle_victim)
  target_compile_definitions(test_download PRIVATE
    ORVALE_LIFECYCLE_VICTIM="$<TARGET_FILE:lifecycle_victim>")
endif()

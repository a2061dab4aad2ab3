# A program that starts slskd or yt-dlp as the program does, for the tests
# that kill it and look for children left running.
add_executable(lifecycle_victim ${PROJECT_SOURCE_DIR}/tests/lifecycle_victim/lifecycle_victim_main.cpp)
target_link_libraries(lifecycle_victim PRIVATE orvale_shell orvale_download orvale_platform orvale_test_support)
if(TARGET test_download)
  add_dependencies(test_download lifecycle_victim)
  target_compile_definitions(test_download PRIVATE
    ORVALE_LIFECYCLE_VICTIM="$<TARGET_FILE:lifecycle_victim>")
endif()
# The signal test runs the victim's window, which needs a display; WebKit's
# own code is left out of the sanitizer runs.
if(TARGET test_download AND ORVALE_XVFB_RUN AND NOT ORVALE_SANITIZE)
  add_test(NAME ProgramEnd.SignalsUnderAVirtualDisplay
           COMMAND ${ORVALE_XVFB_RUN} -a $<TARGET_FILE:test_download>
                   --gtest_filter=ProgramEnd.ATerminationSignal*)
endif()
# A window closed mid-sync, and a second start of the program.
foreach(suite test_shell test_platform)
  if(TARGET ${suite})
    add_dependencies(${suite} lifecycle_victim)
    target_compile_definitions(${suite} PRIVATE
      ORVALE_LIFECYCLE_VICTIM="$<TARGET_FILE:lifecycle_victim>")
  endif()
endforeach()
if(TARGET test_platform AND ORVALE_XVFB_RUN AND NOT ORVALE_SANITIZE)
  add_test(NAME SingleInstance.UnderAVirtualDisplay
           COMMAND ${ORVALE_XVFB_RUN} -a $<TARGET_FILE:test_platform>
                   --gtest_filter=SingleInstance.*)
endif()

add_executable(orvale ${PROJECT_SOURCE_DIR}/src/main.cpp ${ORVALE_ASSETS_CPP})
target_link_libraries(orvale PRIVATE orvale_shell orvale_context orvale_platform orvale_commands)

# The companion yt-dlp sits beside the executable; the build takes Debian's.
find_program(YT_DLP_PROGRAM yt-dlp REQUIRED)
add_custom_command(TARGET orvale POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${YT_DLP_PROGRAM} $<TARGET_FILE_DIR:orvale>/yt-dlp
  VERBATIM)

add_executable(orvale ${PROJECT_SOURCE_DIR}/src/main.cpp ${ORVALE_ASSETS_CPP})
target_link_libraries(orvale PRIVATE orvale_shell orvale_context orvale_platform orvale_commands)
orvale_link_companion(orvale $<TARGET_FILE_DIR:orvale> ${YT_DLP_PROGRAM})

# The test build: the same program copied into test-app/ with the yt-dlp
# stand-in beside it, for window tests of answers the real yt-dlp cannot give
# on loopback. A copy, not a link, so that it finds its own companion.
set(ORVALE_TEST_APP_DIR ${PROJECT_BINARY_DIR}/test-app)
add_custom_command(TARGET orvale POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ORVALE_TEST_APP_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:orvale> ${ORVALE_TEST_APP_DIR}/orvale
  VERBATIM)
orvale_link_companion(orvale ${ORVALE_TEST_APP_DIR} ${ORVALE_YTDLP_STANDIN})

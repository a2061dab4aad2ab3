# The yt-dlp runner's tests run the real yt-dlp and the stand-in.
target_compile_definitions(test_download PRIVATE ORVALE_YT_DLP_PROGRAM="${YT_DLP_PROGRAM}"
                           ORVALE_YTDLP_STANDIN="${ORVALE_YTDLP_STANDIN}")

if(ORVALE_BUILD_APP)
  # The stand-in's downloaded audio in the window tests.
  add_executable(window_m4a_fixture
    ${PROJECT_SOURCE_DIR}/tests/window/fixtures/make_m4a_fixture.cpp
    ${PROJECT_SOURCE_DIR}/tests/download/media_fixture.cpp)
  target_include_directories(window_m4a_fixture PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(window_m4a_fixture PRIVATE PkgConfig::FFMPEG)
endif()

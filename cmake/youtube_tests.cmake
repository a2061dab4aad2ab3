# The yt-dlp runner's tests run the real yt-dlp and the stand-in, and reach
# the commands through the dispatcher's table.
target_link_libraries(test_download PRIVATE orvale_commands)
target_compile_definitions(test_download PRIVATE ORVALE_YT_DLP_PROGRAM="${YT_DLP_PROGRAM}"
                           ORVALE_YTDLP_STANDIN="${ORVALE_YTDLP_STANDIN}")

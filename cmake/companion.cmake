# The companion yt-dlp: the program runs the `yt-dlp` beside its own
# executable. On this platform that is a link to the system's yt-dlp (Debian's
# package), so updating the system's updates the program's.
find_program(YT_DLP_PROGRAM yt-dlp REQUIRED)
set(ORVALE_YTDLP_STANDIN ${PROJECT_SOURCE_DIR}/devservice/yt-dlp-standin)

# Puts a link named yt-dlp to `program` into `folder` after `target` is built.
function(orvale_link_companion target folder program)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${folder}/yt-dlp
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${program} ${folder}/yt-dlp
    VERBATIM)
endfunction()

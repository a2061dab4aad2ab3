# The stand-ins for slskd and for its release host: libraries that tests run
# in-process, and the programs that `./dev run` and the tests start.
file(GLOB orvale_slskd_standin_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/devservice/slskd/*.cpp)
list(FILTER orvale_slskd_standin_srcs EXCLUDE REGEX "/main\\.cpp$")
add_library(orvale_slskd_standin STATIC ${orvale_slskd_standin_srcs})
target_include_directories(orvale_slskd_standin PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(orvale_slskd_standin PUBLIC PkgConfig::HTTPLIB nlohmann_json::nlohmann_json
                      Threads::Threads PkgConfig::FFMPEG ${LAME_LIBRARY})
orvale_use_pch(orvale_slskd_standin orvale_pch_services)

add_executable(orvale-slskd-standin ${PROJECT_SOURCE_DIR}/devservice/slskd/main.cpp)
target_link_libraries(orvale-slskd-standin PRIVATE orvale_slskd_standin)
orvale_use_pch(orvale-slskd-standin orvale_pch_services)
set_target_properties(orvale-slskd-standin PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

file(GLOB orvale_release_host_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/devservice/release_host/*.cpp)
list(FILTER orvale_release_host_srcs EXCLUDE REGEX "/main\\.cpp$")
add_library(orvale_release_host STATIC ${orvale_release_host_srcs})
target_include_directories(orvale_release_host PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(orvale_release_host PUBLIC PkgConfig::HTTPLIB nlohmann_json::nlohmann_json
                      OpenSSL::Crypto Threads::Threads)
orvale_use_pch(orvale_release_host orvale_pch_services)

add_executable(orvale-release-host ${PROJECT_SOURCE_DIR}/devservice/release_host/main.cpp)
target_link_libraries(orvale-release-host PRIVATE orvale_release_host)
orvale_use_pch(orvale-release-host orvale_pch_services)
set_target_properties(orvale-release-host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

# The tests start the daemon stand-in as slskd and serve it from the release host.
if(TARGET test_download)
  target_link_libraries(test_download PRIVATE orvale_release_host)
  add_dependencies(test_download orvale-slskd-standin)
  target_compile_definitions(test_download PRIVATE
    ORVALE_SLSKD_STANDIN="$<TARGET_FILE:orvale-slskd-standin>")
endif()

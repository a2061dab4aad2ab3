# The local stand-in for the product's web service: a library that tests run
# in-process, and the program that `./dev run` starts beside the app.
file(GLOB orvale_standin_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/devservice/*.cpp)
list(FILTER orvale_standin_srcs EXCLUDE REGEX "/main\\.cpp$")
add_library(orvale_standin STATIC ${orvale_standin_srcs})
target_include_directories(orvale_standin PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(orvale_standin PUBLIC orvale_http PkgConfig::HTTPLIB nlohmann_json::nlohmann_json
                      OpenSSL::Crypto Threads::Threads)
orvale_use_pch(orvale_standin orvale_pch_services)

add_executable(orvale-standin ${PROJECT_SOURCE_DIR}/devservice/main.cpp)
target_link_libraries(orvale-standin PRIVATE orvale_standin)
orvale_use_pch(orvale-standin orvale_pch_services)
set_target_properties(orvale-standin PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

# One benchmark executable per bench/<name>.cpp, built on Google Benchmark.
find_package(benchmark REQUIRED)

function(orvale_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${name} ${PROJECT_SOURCE_DIR}/bench/${name}.cpp ${B_SOURCES})
  target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(bench_${name} PRIVATE ${B_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

orvale_bench(duplicates_scan
  SOURCES ${PROJECT_SOURCE_DIR}/tests/duplicates/audio_fixture.cpp
  DEPS orvale_commands orvale_duplicates PkgConfig::TAGLIB ${LAME_LIBRARY})

orvale_bench(crate_roundtrip DEPS orvale_serato)
orvale_bench(sync_library DEPS orvale_commands orvale_test_support)

orvale_bench(audio_finishing
  SOURCES ${PROJECT_SOURCE_DIR}/tests/download/media_fixture.cpp
  DEPS orvale_download)

# Whole-process figures under a virtual display: a program of its own.
add_executable(bench_page_painting ${PROJECT_SOURCE_DIR}/bench/page_painting.cpp)
target_link_libraries(bench_page_painting PRIVATE PkgConfig::GTK)

# One run_sync in a fresh process, timed as a whole by bench_sync_library.
add_executable(bench_sync_once ${PROJECT_SOURCE_DIR}/bench/sync_once.cpp)
target_link_libraries(bench_sync_once PRIVATE orvale_commands orvale_test_support)
add_dependencies(bench_sync_library bench_sync_once)

# The program built to hand every answer over inside a script, in its own
# folder beside a copy of the web process extension, for
# bench/preview_sync_memory_window.mjs to measure beside the program itself.
# Its own answer_goes_in_script comes before the platform library's, whose
# object holding that one function is then never linked in.
if(ORVALE_BUILD_APP)
  set(ORVALE_SCRIPT_ANSWERS_DIR ${PROJECT_BINARY_DIR}/bench-script-answers)
  add_executable(orvale_script_answers ${PROJECT_SOURCE_DIR}/src/main.cpp ${ORVALE_ASSETS_CPP}
    ${PROJECT_SOURCE_DIR}/bench/every_answer_in_script.cpp)
  target_include_directories(orvale_script_answers PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(orvale_script_answers PRIVATE orvale_shell orvale_context orvale_platform orvale_commands)
  set_target_properties(orvale_script_answers PROPERTIES OUTPUT_NAME orvale
    RUNTIME_OUTPUT_DIRECTORY ${ORVALE_SCRIPT_ANSWERS_DIR})
  add_dependencies(orvale_script_answers orvale_web_extension)
  add_custom_command(TARGET orvale_script_answers POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ORVALE_SCRIPT_ANSWERS_DIR}/web-extensions
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:orvale_web_extension>
            ${ORVALE_SCRIPT_ANSWERS_DIR}/web-extensions/
    VERBATIM)
endif()

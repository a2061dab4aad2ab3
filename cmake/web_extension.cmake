# The web process extension: a module the web view's processes load from
# web-extensions/ beside the executable (and beside its test copy).
add_library(orvale_web_extension MODULE
  ${PROJECT_SOURCE_DIR}/src/platform/linux/web_process/web_extension.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/resource_scope.cpp)
target_link_libraries(orvale_web_extension PRIVATE orvale_media_source PkgConfig::WEB_EXTENSION)
set_target_properties(orvale_web_extension PROPERTIES PREFIX ""
  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/web-extensions)
# WebKit's web process carries no sanitizer runtime to load it with.
if(ORVALE_SANITIZE)
  foreach(target orvale_web_extension orvale_media_source orvale_resource_address)
    target_compile_options(${target} PRIVATE -fno-sanitize=all)
  endforeach()
  target_link_options(orvale_web_extension PRIVATE -fno-sanitize=all)
endif()
add_custom_command(TARGET orvale_web_extension POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/test-app/web-extensions
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:orvale_web_extension>
          ${PROJECT_BINARY_DIR}/test-app/web-extensions/
  VERBATIM)
add_dependencies(orvale orvale_web_extension)

# For the window tests: a web process extension that ends its process before
# any page loads while the file its environment names exists, as a page that
# cannot come back does.
add_library(orvale_dying_web_extension MODULE
  ${PROJECT_SOURCE_DIR}/tests/window/fixtures/dying_web_extension.cpp)
target_link_libraries(orvale_dying_web_extension PRIVATE PkgConfig::WEB_EXTENSION)
set_target_properties(orvale_dying_web_extension PROPERTIES PREFIX ""
  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/test-fixtures)
if(ORVALE_SANITIZE)
  target_compile_options(orvale_dying_web_extension PRIVATE -fno-sanitize=all)
  target_link_options(orvale_dying_web_extension PRIVATE -fno-sanitize=all)
endif()
add_dependencies(orvale orvale_dying_web_extension)

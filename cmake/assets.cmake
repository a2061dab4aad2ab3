# The page build embedded into the executable, plus the window icon.
add_executable(embed_assets ${PROJECT_SOURCE_DIR}/tools/embed_assets/embed_assets.cpp)
target_link_libraries(embed_assets PRIVATE PkgConfig::BROTLI PkgConfig::GTK)

set(ORVALE_WEB_DIST ${PROJECT_SOURCE_DIR}/web/dist CACHE PATH "The page build to embed")
set(ORVALE_WINDOW_ICON ${PROJECT_SOURCE_DIR}/icons/32x32.png CACHE FILEPATH "The window icon")
set(ORVALE_ASSETS_CPP ${PROJECT_BINARY_DIR}/generated/embedded_assets.cpp)
file(GLOB_RECURSE ORVALE_DIST_FILES CONFIGURE_DEPENDS ${ORVALE_WEB_DIST}/*)
add_custom_command(
  OUTPUT ${ORVALE_ASSETS_CPP}
  COMMAND embed_assets ${ORVALE_WEB_DIST} ${ORVALE_WINDOW_ICON} ${ORVALE_ASSETS_CPP}
  DEPENDS embed_assets ${ORVALE_DIST_FILES} ${ORVALE_WINDOW_ICON}
  COMMENT "Embedding the page build"
  VERBATIM)

# Fixture makers for the window tests.
add_executable(window_audio_fixture
  ${PROJECT_SOURCE_DIR}/tests/window/fixtures/make_audio_fixture.cpp
  ${PROJECT_SOURCE_DIR}/tests/duplicates/audio_fixture.cpp)
target_include_directories(window_audio_fixture PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(window_audio_fixture PRIVATE PkgConfig::TAGLIB ${LAME_LIBRARY})
# Another program's window to drag a file from onto ours.
add_executable(window_drag_source ${PROJECT_SOURCE_DIR}/tests/window/fixtures/drag_source.cpp)
target_link_libraries(window_drag_source PRIVATE PkgConfig::GTK)

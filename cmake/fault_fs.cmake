# A FUSE file system whose folders answer errors from a table, for the tests
# of a failing or pulled drive.
pkg_check_modules(FUSE3 REQUIRED IMPORTED_TARGET fuse3)
add_executable(orvale_fault_fs ${PROJECT_SOURCE_DIR}/tests/fault_fs/fault_fs_main.cpp)
target_link_libraries(orvale_fault_fs PRIVATE PkgConfig::FUSE3)
add_dependencies(orvale_test_support orvale_fault_fs)
set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/support/fault_drive.cpp PROPERTIES
  COMPILE_DEFINITIONS ORVALE_FAULT_FS="$<TARGET_FILE:orvale_fault_fs>")

# Precompiled headers: most translation units spend their time parsing the
# same few large headers (the standard library, nlohmann/json, GoogleTest,
# cpp-httplib). One carrier target per kind compiles them once; the modules,
# the stand-ins and the tests reuse its header. A reusing target must compile
# with the carrier's flags and definitions, which is why the carriers link what
# their users link (GCC warns, through -Winvalid-pch, when one cannot be used).
# For clean builds such as `./dev test`'s: ccache cannot cache their users.
option(ORVALE_PRECOMPILED_HEADERS "Precompile the heaviest headers" OFF)

function(orvale_use_pch target carrier)
endfunction()
if(NOT ORVALE_PRECOMPILED_HEADERS)
  return()
endif()

# Everywhere, as GLib's flags have it for its users: a precompiled header
# needs one definition of _REENTRANT in every translation unit.
add_compile_options(-pthread)

set(ORVALE_PCH_STD
  <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <fstream> <functional> <future> <map> <memory> <mutex> <optional> <set>
  <sstream> <stdexcept> <string> <string_view> <system_error> <thread> <utility> <vector>)

function(orvale_pch_carrier name)
  cmake_parse_arguments(P "" "" "HEADERS;DEPS" ${ARGN})
  set(src ${PROJECT_BINARY_DIR}/generated/${name}.cpp)
  file(WRITE ${src} "// carries the precompiled header\n")
  add_library(${name} STATIC ${src})
  target_link_libraries(${name} PRIVATE ${P_DEPS})
  target_precompile_headers(${name} PRIVATE ${ORVALE_PCH_STD} ${P_HEADERS})
endfunction()

# The sources of src/.
orvale_pch_carrier(orvale_pch_modules
  HEADERS <nlohmann/json.hpp>
  DEPS nlohmann_json::nlohmann_json Threads::Threads)
# The stand-ins in devservice/.
orvale_pch_carrier(orvale_pch_services
  HEADERS <nlohmann/json.hpp> <httplib.h>
  DEPS nlohmann_json::nlohmann_json PkgConfig::HTTPLIB Threads::Threads)
# The tests.
orvale_pch_carrier(orvale_pch_tests
  HEADERS <nlohmann/json.hpp> <httplib.h> <gtest/gtest.h> <gmock/gmock.h>
  DEPS nlohmann_json::nlohmann_json PkgConfig::HTTPLIB GTest::gmock GTest::gtest Threads::Threads)

# Reuses the carrier's header in `target`, which links what the carrier links.
# GCC 12 loses the system-header mark of locations restored from a precompiled
# header, so its known false bounds warnings on std::string's inlined copies
# (-Warray-bounds, -Wstringop-overflow, -Wstringop-overread; optimised builds
# only) would no longer be kept out of our diagnostics.
function(orvale_use_pch target carrier)
  target_precompile_headers(${target} REUSE_FROM ${carrier})
  get_target_property(deps ${carrier} LINK_LIBRARIES)
  target_link_libraries(${target} PRIVATE ${deps})
  set(optimised_gcc $<AND:$<CXX_COMPILER_ID:GNU>,$<NOT:$<CONFIG:Debug>>>)
  target_compile_options(${target} PRIVATE
    $<${optimised_gcc}:-Wno-array-bounds> $<${optimised_gcc}:-Wno-stringop-overflow>
    $<${optimised_gcc}:-Wno-stringop-overread>)
endfunction()

/*
 * Fuzzes the manifest state file through the shared round-trip check, passing it the manifest
 * module's own path, load and save functions.
 */
#include "serato/manifest.h"
#include "state_file_fuzz.h"

namespace manifest = orvale_app_lib::serato::manifest;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return orvale_fuzz::fuzz_state_file(data, size, manifest::manifest_path, manifest::load,
                                      [](const std::filesystem::path& dir, const auto& record) {
                                        return manifest::save(dir, record);
                                      });
}

/*
 * Runs the shared state-file fuzz check on the crate references file, using that module's path,
 * load and save functions.
 */
#include "serato/crate_references.h"
#include "state_file_fuzz.h"

namespace refs = orvale_app_lib::serato::crate_references;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return orvale_fuzz::fuzz_state_file(
      data, size, refs::references_path, refs::load,
      [](const std::filesystem::path& dir, const auto& record) { return refs::save(dir, record); });
}

// Any bytes as a crate file: the reader answers a crate or an error, and a
// crate it answers survives a write and a second read.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "serato/crate_file.h"

namespace crate_file = orvale_app_lib::serato::crate_file;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const orvale_fuzz::MemoryFile input;
  static const orvale_fuzz::MemoryFile rewritten;
  input.set(orvale_fuzz::as_bytes(data, size));

  auto crate = crate_file::SeratoCrate::read_from_file(input.path());
  if (!crate.ok()) return 0;

  if (!crate->write_to_file(rewritten.path()).ok()) orvale_fuzz::fail("write of a read crate");
  auto again = crate_file::SeratoCrate::read_from_file(rewritten.path());
  if (!again.ok()) orvale_fuzz::fail("read-back: " + again.error().message);

  // The writer fills in defaults and stores tracks in their uniform form.
  crate_file::SeratoCrate expected = *crate;
  expected.sort_column = crate->sort_column.value_or(std::string(crate_file::kDefaultSortColumn));
  expected.sort_raw = crate->sort_raw.value_or(crate_file::kDefaultSortRaw);
  expected.column_names = crate->columns();
  for (std::string& track : expected.tracks) track = crate_file::uniform_track_name(track);
  if (!(*again == expected)) orvale_fuzz::fail("read-back differs from the crate written");
  return 0;
}

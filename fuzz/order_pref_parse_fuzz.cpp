// Any bytes as neworder.pref: the parser answers the file or an error; a parsed
// file serialises to the same bytes, and its sorted form parses back unchanged.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "serato/order_pref.h"

using orvale_app_lib::serato::order_pref::NewOrderPref;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = orvale_fuzz::as_bytes(data, size);
  auto pref = NewOrderPref::parse(bytes);
  if (!pref.ok()) return 0;
  if (pref->serialize() != bytes) orvale_fuzz::fail("serialised bytes differ from the file");

  const NewOrderPref sorted = pref->sorted_alphabetically();
  if (sorted.entries.size() > pref->entries.size()) orvale_fuzz::fail("sorting added entries");
  auto reparsed = NewOrderPref::parse(sorted.serialize());
  if (!reparsed.ok()) orvale_fuzz::fail("sorted file does not parse: " + reparsed.error().message);
  if (!(*reparsed == sorted)) orvale_fuzz::fail("sorted file parses differently");
  return 0;
}

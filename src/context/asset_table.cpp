/*
 * Finds embedded assets by key with a linear scan and inflates a found asset's Brotli bytes into a
 * buffer sized to its recorded raw size.
 */
#include "context/asset_table.h"

#include <brotli/decode.h>

namespace orvale_app_lib::context {

const Asset* AssetTable::find(std::string_view key) const {
  for (const auto& a : assets) {
    if (a.key == key) return &a;
  }
  return nullptr;
}

std::optional<std::string> AssetTable::read(std::string_view key) const {
  const Asset* a = find(key);
  if (!a) return std::nullopt;
  std::string out(a->raw_size, '\0');
  std::size_t decoded = out.size();
  auto rc = BrotliDecoderDecompress(a->size, a->data, &decoded,
                                    reinterpret_cast<std::uint8_t*>(out.data()));
  // A failed decode, or one whose output length differs from raw_size, yields nothing rather than
  // a partly filled string.
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || decoded != a->raw_size) return std::nullopt;
  return out;
}

}  // namespace orvale_app_lib::context

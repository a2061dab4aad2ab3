/*
 * Makes the PKCE pair. generate_code_verifier draws 32 bytes from OpenSSL's random generator, and
 * code_challenge hashes the verifier text with SHA-256. Both are encoded by base64url_unpadded,
 * which uses the URL-safe alphabet and writes no '=' padding.
 */
#include "account/pkce.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <stdexcept>

namespace orvale_app_lib::account {

std::string base64url_unpadded(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  // The output is at most ceil(4n/3) characters: 32 bytes give (128 + 2) / 3 = 43.
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes form a 24-bit value, which is cut into four 6-bit indices into the alphabet.
    const unsigned v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  // One leftover byte gives two characters and two leftover bytes give three. For 32 bytes, the
  // loop takes 30 and 2 remain, so the result is 40 + 3 = 43 characters.
  if (rest == 1) {
    const unsigned v = at(i) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
  } else if (rest == 2) {
    const unsigned v = (at(i) << 16) | (at(i + 1) << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
  }
  return out;
}

std::string generate_code_verifier() {
  std::array<unsigned char, 32> bytes{};
  // RAND_bytes returns 1 only on success.
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    // OpenSSL's generator is seeded by the system; a failure here means the
    // process cannot make secrets at all.
    throw std::runtime_error("the random source failed");
  }
  return base64url_unpadded(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string code_challenge(std::string_view verifier) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  // The challenge hashes the verifier's encoded text, not the 32 random bytes behind it.
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
  return base64url_unpadded(
      std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

}  // namespace orvale_app_lib::account

/*
 * Hashes a key's text with OpenSSL and compares digests, so that a failed hash ends as a mismatch.
 */
#include "PlayerKey.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace gameserver {

bool isPlayerKey(std::string_view key) {
  if (key.size() != kPlayerKeyDigits) return false;
  for (const char c : key) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string keyDigest(std::string_view key) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(key.data(), key.size(), digest, &size, EVP_sha256(), nullptr) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * size);
  for (unsigned int i = 0; i < size; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0xF];
  }
  return text;
}

bool sameDigest(std::string_view a, std::string_view b) {
  // keyDigest gives an empty string on failure, and two failures must not match. CRYPTO_memcmp
  // reads a.size() bytes from both sides, so the lengths must agree first.
  if (a.empty() || a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace gameserver

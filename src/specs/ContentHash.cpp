#include "specs/ContentHash.h"

#include <nettle/sha2.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace pallowmere::ContentHash {

// Nettle rather than OpenSSL: the check worker loads it anyway (qpdf's crypto needs it), while OpenSSL
// would add its library and its configuration's and providers' start-up to every worker.
std::string sha256Hex(std::string_view bytes)
{
    sha256_ctx context{};
    sha256_init(&context);
    sha256_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
    sha256_digest(&context, digest.size(), digest.data());
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (std::size_t i = 0; i < digest.size(); ++i) {
        hex.push_back(hexDigits[digest[i] >> 4]);
        hex.push_back(hexDigits[digest[i] & 0x0f]);
    }
    return hex;
}

std::string sha256Hex(const JSONValue& document)
{
    return sha256Hex(document.canonicalString());
}

} // namespace pallowmere::ContentHash

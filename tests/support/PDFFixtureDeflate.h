#pragma once

// Deflates stream data for fixtures (/FlateDecode), optionally after a PNG or TIFF predictor; needs
// zlib, which the fixture builder itself does without.

#include <zlib.h>

#include <string>

namespace pallowmere::testing {

inline std::string deflated(const std::string& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), Z_BEST_SPEED);
    out.resize(size);
    return out;
}

} // namespace pallowmere::testing

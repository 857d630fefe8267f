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

// Rows of `columns` pixels of `colors` 8-bit samples, padded with spaces, each row a PNG filter type
// byte and the row filtered by it (0 none, 1 sub, 2 up).
inline std::string pngPredicted(std::string data, int columns, int colors, int type)
{
    const std::size_t row = static_cast<std::size_t>(columns * colors);
    data.append((row - data.size() % row) % row, ' ');
    std::string out;
    for (std::size_t at = 0; at < data.size(); at += row) {
        out += static_cast<char>(type);
        for (std::size_t i = 0; i < row; ++i) {
            int value = static_cast<unsigned char>(data[at + i]);
            if (type == 1 && i >= static_cast<std::size_t>(colors)) {
                value -= static_cast<unsigned char>(data[at + i - static_cast<std::size_t>(colors)]);
            } else if (type == 2 && at >= row) {
                value -= static_cast<unsigned char>(data[at + i - row]);
            }
            out += static_cast<char>(value & 0xFF);
        }
    }
    return out;
}

// TIFF predictor 2 over 8-bit samples: each sample less the one a pixel to its left.
inline std::string tiffPredicted(std::string data, int columns, int colors)
{
    const std::size_t row = static_cast<std::size_t>(columns * colors);
    data.append((row - data.size() % row) % row, ' ');
    std::string out = data;
    for (std::size_t at = 0; at < data.size(); at += row) {
        for (std::size_t i = static_cast<std::size_t>(colors); i < row; ++i) {
            out[at + i] = static_cast<char>(
                (static_cast<unsigned char>(data[at + i]) -
                 static_cast<unsigned char>(data[at + i - static_cast<std::size_t>(colors)])) &
                0xFF);
        }
    }
    return out;
}

} // namespace pallowmere::testing

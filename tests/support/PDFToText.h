#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace pallowmere::testing {

// The page text as the pdftotext tool reads it, for tests that read a written PDF back.
inline std::string pdftotext(const std::filesystem::path& pdf)
{
    const std::string command = "pdftotext -enc UTF-8 '" + pdf.string() + "' - 2>/dev/null";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        for (std::size_t read; (read = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
            text.append(buffer.data(), read);
        }
        EXPECT_EQ(pclose(pipe), 0) << "pdftotext failed on " << pdf;
    } else {
        ADD_FAILURE() << "cannot run pdftotext";
    }
    return text;
}

} // namespace pallowmere::testing

#pragma once

// The real PDFs tests compare facts over: documents of Debian's documentation packages that the test
// setup installs, then every PDF of the folder named by PALLOWMERE_REAL_PDF_FOLDER when set (a larger
// corpus, run by hand).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

namespace pallowmere::testing {

/// Calls visit, under a trace naming the file, with each document that exists and whether it is one of
/// the installed ones (clean files that embed their fonts, compressed); gives how many it visited.
inline int forEachRealPDFDocument(
    const std::function<void(const std::filesystem::path& document, bool installed)>& visit)
{
    std::vector<std::filesystem::path> documents = {
        "/usr/share/doc/libtasn1-doc/libtasn1.pdf",
        "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf",
        "/usr/share/doc/gnuplot/gnuplot.pdf",
    };
    const std::size_t installed = documents.size();
    if (const char* folder = std::getenv("PALLOWMERE_REAL_PDF_FOLDER"); folder && *folder) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() == ".pdf") {
                documents.push_back(entry.path());
            }
        }
    }
    int visited = 0;
    for (std::size_t index = 0; index < documents.size(); ++index) {
        if (!std::filesystem::exists(documents[index])) {
            continue;
        }
        SCOPED_TRACE(documents[index].string());
        visit(documents[index], index < installed);
        ++visited;
    }
    return visited;
}

} // namespace pallowmere::testing

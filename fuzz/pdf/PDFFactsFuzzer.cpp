// libFuzzer target over the whole fact gathering of one PDF file; scripts/run-fuzzers.sh builds and runs
// it. Its seed corpus is replayed by tests/checking/PDFFuzzCorpusTest.cpp.

#include "PDFFactGathering.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The readers take a path, so each input goes through one scratch file of this process.
const std::string& scratchFile()
{
    static const std::string path = [] {
        std::string folder = "/tmp/pallowmere-fuzz-XXXXXX";
        if (mkdtemp(folder.data()) == nullptr) {
            std::abort();
        }
        return folder + "/input.pdf";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(scratchFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    if (!pallowmere::testing::gatherPdfFacts(scratchFile()).empty()) {
        std::abort();
    }
    return 0;
}

#include "../../fuzz/JSONValueCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace pallowmere {
namespace {

// Replays the JSON reader fuzzer's seed corpus.
TEST(JSONReaderCorpus, EverySeedIsRefusedOrReadsBackEqual)
{
    const std::filesystem::path folder = std::filesystem::path(__FILE__).parent_path() / "json-corpus";
    std::size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream stream(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
        // The check aborts on a broken invariant; name the seed first so the failure shows which.
        std::cerr << "replaying " << entry.path().filename().string() << '\n';
        fuzzing::checkJSONText(bytes);
        ++replayed;
    }
    EXPECT_GE(replayed, 10u);
}

} // namespace
} // namespace pallowmere

#include "../../fuzz/SpecDocumentCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace pallowmere {
namespace {

// Replays the fuzzer's seed corpus: the built-in documents and the test documents.
TEST(SpecLoaderCorpus, EverySeedEndsInASpecOrOneValidationError)
{
    const std::filesystem::path root =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
    const std::vector<std::filesystem::path> folders{root / "resources" / "specs",
                                                     root / "tests" / "specs" / "corpus"};
    std::size_t replayed = 0;
    for (const std::filesystem::path& folder : folders) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::ifstream stream(entry.path(), std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
            // The check aborts on a broken invariant; name the seed first so the failure shows which.
            std::cerr << "replaying " << entry.path().filename().string() << '\n';
            fuzzing::checkSpecDocument(bytes);
            ++replayed;
        }
    }
    EXPECT_GE(replayed, 9u);
}

} // namespace
} // namespace pallowmere

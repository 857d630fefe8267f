/*
 * Each regular file in the fuzz corpus directory must give an empty string from gatherPdfFacts,
 * both read fully and with a stop check that always asks to stop; more than ten files are
 * required.
 */
#include "PDFFactGathering.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace pallowmere {
namespace {

TEST(PDFFileDocumentCorpusTest, EveryFileGivesConsistentFacts)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(PALLOWMERE_PDF_FUZZ_CORPUS)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(testing::gatherPdfFacts(entry.path()), "");
        EXPECT_EQ(testing::gatherPdfFacts(entry.path(), StopCheck([] { return true; })), "");
        ++files;
    }
    EXPECT_GT(files, 10);
}

} // namespace
} // namespace pallowmere

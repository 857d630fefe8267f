// A large file's page text is read by several readers at once; nothing about the result may depend on
// how many. Compared on generated files and on real PDFs shipped by Debian packages (skipped when not
// installed).

#include "PDFFixtureBuilder.h"
#include "RuleFakes.h"
#include "checking/FileCheck.h"
#include "checking/pdf/PDFDocument.h"
#include "specs/SpecLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace pallowmere {
namespace {

using testing::PDFFixtureBuilder;
using testing::PDFFixtureFile;
using testing::PDFFixtureFont;
using testing::PDFFixturePage;

constexpr int splitReaders = 4;

// The built-in spec with a text layer minimum no page reaches, so that the evidence lists every
// page's character count.
Spec countingSpec()
{
    Spec spec = SpecLoader::loadBuiltIn("baseline-generic");
    for (SpecRule& rule : spec.rules) {
        if (auto* textLayer = std::get_if<TextLayerParams>(&rule.params)) {
            textLayer->minCharsPerPage = 1'000'000'000;
            textLayer->allowBlankPages = false;
        }
    }
    return spec;
}

// 300 pages of every kind the text extraction meets, repeated in an order that does not line up with
// the readers' turns.
std::string mixedPages()
{
    PDFFixturePage text;
    text.text = {"Motion to dismiss", "for want of jurisdiction"};
    PDFFixturePage invisible = text;
    invisible.invisibleText = true;
    invisible.images = 1;
    PDFFixturePage scan;
    scan.images = 1;
    PDFFixturePage blank;
    PDFFixturePage embedded;
    embedded.text = {"Exhibit B, page"};
    PDFFixtureFont font;
    font.baseFont = "Embedded";
    font.kind = PDFFixtureFont::Kind::embedded;
    embedded.fonts = {font};
    PDFFixturePage cropped = text;
    cropped.cropBox = testing::PDFFixtureRect{0, 0, 100, 100};
    cropped.rotate = "90";
    const std::vector<PDFFixturePage> kinds = {text, invisible, scan, blank, embedded, cropped, text};
    PDFFixtureBuilder builder;
    for (int i = 0; i < 300; ++i) {
        PDFFixturePage page = kinds[static_cast<std::size_t>(i * 5 % 7)];
        if (!page.text.empty()) {
            page.text.push_back(std::string(static_cast<std::size_t>(i % 13), 'x'));
        }
        builder.addPage(page);
    }
    return builder.build();
}

void expectSameWithAndWithoutSplit(const std::filesystem::path& path, const Spec& spec)
{
    SCOPED_TRACE(path.string());
    const PDFOpenedFile opened = openPDF(path);
    if (opened.document) {
        EXPECT_EQ(opened.document->characterCounts(splitReaders, StopCheck()),
                  opened.document->characterCounts(1, StopCheck()));
    }
    EXPECT_EQ(checkFileSplittingPages(path, spec, StopCheck(), splitReaders),
              checkFile(path, spec, StopCheck()));
}

TEST(PageSplitTest, GeneratedFilesGiveTheSameCountsAndResultsWhetherSplitOrNot)
{
    PDFFixturePage page;
    page.text = {"Declaration"};
    std::vector<std::pair<std::string, std::string>> files = {
        {"mixed.pdf", mixedPages()},
        {"claims-more.pdf", PDFFixtureBuilder().addPages(200, page).count("250").build()},
        {"claims-fewer.pdf", PDFFixtureBuilder().addPages(200, page).count("20").build()},
        {"missing-kid.pdf", PDFFixtureBuilder().addPages(200, page).insertKid(100, "{missing}").build()},
        {"small.pdf", PDFFixtureBuilder().addPages(3, page).build()},
    };
    const Spec spec = countingSpec();
    for (const auto& [name, bytes] : files) {
        PDFFixtureFile file(bytes, name);
        expectSameWithAndWithoutSplit(file.path(), spec);
    }

    // The comparison sees a count: the mixed file's evidence names pages with different counts.
    PDFFixtureFile mixed(mixedPages(), "mixed.pdf");
    const std::optional<std::vector<int>> counts = openPDF(mixed.path()).document->characterCounts(1, {});
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->size(), 300U);
    EXPECT_GT(std::set<int>(counts->begin(), counts->end()).size(), 10U);
}

TEST(PageSplitTest, RealDocumentsGiveTheSameCountsAndResultsWhetherSplitOrNot)
{
    const std::vector<std::filesystem::path> documents = {
        "/usr/share/doc/libtasn1-doc/libtasn1.pdf",
        "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf",
        "/usr/share/doc/gnuplot/gnuplot.pdf",
    };
    const Spec spec = countingSpec();
    int checked = 0;
    for (const std::filesystem::path& document : documents) {
        if (std::filesystem::exists(document)) {
            expectSameWithAndWithoutSplit(document, spec);
            ++checked;
        }
    }
    if (checked == 0) {
        GTEST_SKIP() << "none of the documents is installed";
    }
}

TEST(PageSplitTest, EveryReaderStopsAtTheNextPageOnceAStopIsAskedFor)
{
    PDFFixturePage page;
    page.text = {"Declaration"};
    PDFFixtureFile file(PDFFixtureBuilder().addPages(200, page).build(), "record.pdf");
    const PDFOpenedFile opened = openPDF(file.path());
    ASSERT_TRUE(opened.document);
    constexpr int pollsBeforeStop = 50;
    std::atomic<int> polls{0};
    const StopCheck stop([&] { return ++polls > pollsBeforeStop; });
    EXPECT_EQ(opened.document->characterCounts(splitReaders, stop), std::nullopt);
    // Each reader polls once more, finds the stop and ends; none reads on to the end.
    EXPECT_LE(polls.load(), pollsBeforeStop + splitReaders);
}

} // namespace
} // namespace pallowmere

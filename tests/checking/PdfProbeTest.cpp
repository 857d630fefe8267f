/*
 * Opens a one-page generated PDF through PDFProbe and checks its encryption state, page count,
 * metrics for a page turned by 90 degrees, and its character count.
 */
#include "checking/pdf/PDFProbe.h"

#include "PdfFixtureBuilder.h"
#include "PdfFixtureEncryption.h"
#include "checking/pdf/PDFPageProbe.h"

#include <gtest/gtest.h>

namespace pallowmere {
namespace {

using testing::PdfFixtureBuilder;
using testing::PdfFixtureFile;
using testing::PdfFixturePage;

TEST(PdfProbe, Smoke)
{
    PdfFixturePage page;
    page.text = {"Hello world"};
    page.rotate = "90";
    PdfFixtureFile file(PdfFixtureBuilder().addPage(page).build());
    auto opened = PDFProbe::open(file.path());
    ASSERT_EQ(opened.encryption, PDFEncryptionState::notEncrypted);
    ASSERT_TRUE(opened.document);
    EXPECT_EQ(opened.document->pageCount(), 1);
    auto first = opened.document->page(0);
    ASSERT_TRUE(first);
    // The metrics hold page number 1, width 792, height 612 and rotation 90, so the turned page
    // reports its width and height swapped.
    EXPECT_EQ(PDFPageProbe::metrics(*first, 1), (PDFPageMetrics{1, 792, 612, 90}));
    // "Hello world" has eleven characters but the expected count is ten, so the space is not
    // counted.
    EXPECT_EQ(PDFPageProbe::characterCount(*first), 10);
}

} // namespace
} // namespace pallowmere

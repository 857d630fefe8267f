#pragma once

#include "checking/pdf/PDFDocument.h"
#include "checking/pdf/PDFFilePage.h"
#include "checking/pdf/PDFTextReader.h"

#include <qpdf/QPDF.hh>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pallowmere {

/// A document read with qpdf for its structure and poppler for page text; openPDF() makes it.
class PDFFileDocument final : public PDFDocument
{
public:
    int pageCount() const override;
    int obtainablePageCount() const override;
    std::unique_ptr<PDFPage> page(int index) const override;
    std::optional<PDFAnnotationTypes> annotationTypes(int index) const override;
    std::optional<PDFDocumentAttributes> attributes() const override;
    std::vector<PDFFontUsage> scanFonts(const StopCheck& stop) const override;
    /// Several readers each open their own poppler document on the same bytes and take pages in turns.
    std::optional<std::vector<int>> characterCounts(int readers, const StopCheck& stop) const override;
    /// Destroys the QPDF object and every object it parsed; poppler then reads the bytes alone.
    bool gatherStructure(bool withFonts, const StopCheck& stop) override;

    PDFFileDocument(std::filesystem::path file, std::unique_ptr<std::string> bytes,
                    std::unique_ptr<QPDF> qpdf, StopCheck stop, PDFFontStreams fontStreams);

private:
    // Everything the structure tells, once the QPDF object is gone; by walked page index.
    struct Gathered
    {
        std::vector<std::optional<PDFFilePage::Facts>> pages; // none where page() gives nothing
        std::vector<std::optional<PDFAnnotationTypes>> annotationTypes;
        std::optional<PDFDocumentAttributes> attributes;
        std::vector<PDFFontUsage> fonts;
    };

    void walkPageTree();
    void walkKids(QPDFObjectHandle root);
    QPDFObjectHandle walkedPage(int index) const;

    std::filesystem::path file_;
    // The file's bytes when qpdf reads from memory, with the decoded fonts appended once qpdf_ is gone;
    // declared first so that it outlives qpdf_ and text_.
    std::unique_ptr<std::string> bytes_;
    std::unique_ptr<QPDF> qpdf_;
    StopCheck stop_;
    PDFFontStreams fontStreams_;
    // The page tree's leaves in order; a null handle stands for a kid that is not a dictionary. Emptied
    // by gatherStructure(), which keeps their count.
    std::vector<QPDFObjectHandle> pages_;
    std::size_t walkedPageCount_ = 0;
    std::optional<Gathered> gathered_;
    // False when the tree had a loop, a shared node or a broken kid: then poppler's page numbering
    // cannot be matched with ours.
    bool walkTrusted_ = true;
    int reportedPageCount_ = 0;
    mutable PDFTextReader text_;
};

} // namespace pallowmere

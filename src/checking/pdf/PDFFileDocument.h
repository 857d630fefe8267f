#pragma once

#include "checking/pdf/PDFDocument.h"
#include "checking/pdf/PDFFilePage.h"
#include "checking/pdf/PDFTextReader.h"

#include <qpdf/QPDF.hh>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
    /// Destroys the QPDF object and every object it parsed; poppler then reads the bytes alone. A file
    /// read into memory is read a chunk of pages at a time, each chunk with a fresh QPDF object, so that
    /// qpdf never holds the objects of the whole file.
    bool gatherStructure(bool withFonts, const StopCheck& stop) override;

    /// Chunks that end once their pages took a set amount of memory (see PDFFileDocument.cpp).
    static constexpr int chunksByMemory = -1;

    /// pagesPerChunk bounds the pages gatherStructure() reads with one QPDF object before it opens a
    /// fresh one on the same bytes: chunksByMemory, a number of pages, or 0 to read them all with the
    /// object given.
    PDFFileDocument(std::filesystem::path file, std::unique_ptr<std::string> bytes,
                    std::unique_ptr<QPDF> qpdf, StopCheck stop, PDFFontStreams fontStreams,
                    int pagesPerChunk);

    /// The bytes page text reads: the file's, with the decoded fonts appended once they are gathered;
    /// empty when the file is read from disk.
    std::string_view textBytes() const;
    /// Whether gatherStructure() read the pages in chunks, each with a fresh QPDF object.
    bool gatheredInChunks() const { return gatheredInChunks_; }

private:
    // Everything the structure tells, once the QPDF object is gone; by walked page index.
    struct Gathered
    {
        std::vector<std::optional<PDFFilePage::Facts>> pages; // none where page() gives nothing
        std::vector<std::optional<PDFAnnotationTypes>> annotationTypes;
        std::optional<PDFDocumentAttributes> attributes;
        std::vector<PDFFontUsage> fonts;
    };

    class ChunkedPass;

    // The walk fills the mutable members below; it may wait until a const accessor needs them.
    void walkPageTree(QPDFObjectHandle root) const;
    void walkKids(QPDFObjectHandle root) const;
    void setWalkedPageCount(std::size_t count) const;
    // The walk that the constructor leaves to whatever needs its pages first.
    void finishWalk() const;
    QPDFObjectHandle walkedPage(int index) const;
    bool gatherFromOneQPDF(bool withFonts, const StopCheck& stop);
    // Back to the state the constructor left, with a fresh QPDF object on the bytes.
    void reopen();
    void appendUpdate(std::optional<std::string> update);

    std::filesystem::path file_;
    // The file's bytes when qpdf reads from memory, with the decoded fonts appended once qpdf_ is gone;
    // declared first so that it outlives qpdf_ and text_.
    std::unique_ptr<std::string> bytes_;
    std::unique_ptr<QPDF> qpdf_;
    StopCheck stop_;
    PDFFontStreams fontStreams_;
    // The page tree's leaves in order; a null handle stands for a kid that is not a dictionary. Emptied
    // by gatherStructure(), which keeps their count.
    mutable std::vector<QPDFObjectHandle> pages_;
    mutable std::size_t walkedPageCount_ = 0;
    std::optional<Gathered> gathered_;
    // False when the tree had a loop, a shared node or a broken kid: then poppler's page numbering
    // cannot be matched with ours.
    mutable bool walkTrusted_ = true;
    // The /Count of the tree's root, or -1.
    long long claimedPageCount_ = -1;
    mutable int reportedPageCount_ = 0;
    // Whether the page tree is still to be walked (by finishWalk() or by a chunked gatherStructure()).
    mutable bool walkPending_ = false;
    int pagesPerChunk_;
    bool gatheredInChunks_ = false;
    mutable PDFTextReader text_;
};

/// openPDF() with the pages gatherStructure() reads per QPDF object chosen; 0 reads them all with one.
PDFOpenedFile openPDF(const std::filesystem::path& path, const StopCheck& stop, PDFFontStreams fontStreams,
                      int pagesPerChunk);

} // namespace pallowmere

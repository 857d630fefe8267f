#pragma once

#include "checking/pdf/PDFDocument.h"
#include "checking/pdf/PDFStructurePass.h"
#include "checking/pdf/PDFTextReader.h"

#include <qpdf/QPDF.hh>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallowmere {

/// How page text reads the fonts' embedded programs and /ToUnicode maps. Decoded once, gatherStructure()
/// decodes them while the structure is read and page text reads them unfiltered, rather than decoding
/// them again on every page that uses them; the text is the same either way.
enum class PDFFontStreams
{
    decodedOnce,
    asStored
};

/// A document read with qpdf for its structure and poppler for page text; openPDF() makes it.
class PDFFileDocument final : public PDFDocument
{
public:
    /// How the file is read; openPDF() takes the defaults.
    struct ReadOptions
    {
        PDFFontStreams fontStreams = PDFFontStreams::decodedOnce;
        /// The pages gatherStructure() reads per QPDF object (PDFStructurePass::Options); oneChunk reads
        /// them all with the object the file was opened with.
        int pagesPerChunk = PDFStructurePass::chunksByMemory;
    };

    PDFFileDocument(std::filesystem::path file, std::unique_ptr<std::string> bytes,
                    std::unique_ptr<QPDF> qpdf, StopCheck stop, ReadOptions options);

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

    /// The bytes page text reads: the file's, with the decoded fonts appended once they are gathered;
    /// empty when the file is read from disk.
    std::string_view textBytes() const;
    /// Whether gatherStructure() read the pages in chunks, each with a fresh QPDF object.
    bool gatheredInChunks() const { return gatheredInChunks_; }

private:
    // The page tree's leaves in order, walked with the QPDF object on the first call that needs them
    // before gatherStructure(); a null handle stands for a kid that is not a dictionary.
    struct WalkedTree
    {
        std::vector<QPDFObjectHandle> pages;
        bool trusted = true;
    };

    const WalkedTree& walked() const;
    QPDFObjectHandle walkedPage(int index) const;
    std::size_t walkedPageCount() const;
    bool trusted() const;
    bool gather(PDFStructurePass& pass);

    std::filesystem::path file_;
    // The file's bytes when qpdf reads from memory, with the decoded fonts appended once qpdf_ is gone;
    // declared first so that it outlives qpdf_ and text_.
    std::unique_ptr<std::string> bytes_;
    std::unique_ptr<QPDF> qpdf_;
    StopCheck stop_;
    ReadOptions options_;
    // The /Count of the tree's root, or -1.
    long long claimedPageCount_ = -1;
    // Whether fresh QPDF objects read the file as qpdf_ does: the same bytes in memory, and nothing
    // repaired or decrypted on the way.
    bool readsInChunks_ = false;
    bool gatheredInChunks_ = false;
    std::optional<PDFGatheredStructure> gathered_;
    mutable std::optional<WalkedTree> walked_;
    mutable PDFTextReader text_;
};

/// openPDF() with the reading chosen.
PDFOpenedFile openPDF(const std::filesystem::path& path, const StopCheck& stop,
                      const PDFFileDocument::ReadOptions& options);

} // namespace pallowmere

#pragma once

#include "base/Allocator.h"
#include "checking/pdf/PDFDecodedFontsUpdate.h"
#include "checking/pdf/PDFDocument.h"
#include "checking/pdf/PDFFilePage.h"
#include "checking/pdf/PDFPageTreeWalk.h"
#include "checking/pdf/PDFResourceWalk.h"

#include <qpdf/QPDF.hh>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace pallowmere {

/// Everything the structure tells, once the QPDF objects are gone; by walked page index.
struct PDFGatheredStructure
{
    std::vector<std::optional<PDFFilePage::Facts>> pages; // none where page() gives nothing
    std::vector<std::optional<PDFAnnotationTypes>> annotationTypes;
    std::optional<PDFDocumentAttributes> attributes;
    std::vector<PDFFontUsage> fonts;
    /// Whether poppler's page numbering can be matched with the walk's (see PDFPageTreeWalk).
    bool trusted = true;
    /// The decoded fonts' update to append to the bytes before poppler reads them.
    std::optional<std::string> update;
};

/// The annotation types of a walked page; none for a null handle or a damaged page.
std::optional<PDFAnnotationTypes> annotationTypesOf(QPDFObjectHandle page);
/// The document information fields; none without an information dictionary.
std::optional<PDFDocumentAttributes> attributesOf(QPDF& qpdf);

/// The font scan over pages in order: each combination of name and flags once, credited to the first
/// page that uses it.
class PDFFontScan
{
public:
    /// Adds the fonts the page's resources reach; false when stopped part-way.
    bool addPage(QPDFObjectHandle page, int pageNumber, const StopCheck& stop);
    std::vector<PDFFontUsage> fonts;

private:
    PDFResourceWalk::FormScanMemo memo_;
    std::unordered_set<std::string> seen_;
};

/// Walks the page tree and gathers each page's facts, a chunk of pages at a time, each chunk with a
/// fresh QPDF object on the same bytes, so that what qpdf parsed for one chunk is freed before the
/// next: qpdf keeps every object it parsed, whole object streams included, until the QPDF object goes.
/// The walk finds its place again in the next object by the nodes' ids. Without repairs an object
/// reads the same in every QPDF object on the bytes, so the facts are those one object gives; the pass
/// gives up, for the caller to read with one chunk, wherever that may not hold: a qpdf warning, a
/// damaged object, a node that cannot be found again by id, or a stop of the walk.
///
/// With one chunk the pass reads everything with the object it is given and never gives up: a damaged
/// page tree ends the walk, untrusted, at the damage.
class PDFStructurePass
{
public:
    /// Chunks of one QPDF object: everything.
    static constexpr int oneChunk = 0;
    /// Chunks that end once their pages took a set amount of memory (see PDFStructurePass.cpp).
    static constexpr int chunksByMemory = -1;

    struct Options
    {
        bool withFonts = true;
        /// oneChunk, chunksByMemory, or a number of pages per chunk.
        int pagesPerChunk = oneChunk;
        /// The file's bytes, to build the decoded fonts' update for; empty for none.
        std::string_view updateBytes;
        /// A fresh QPDF object on the same bytes, for each chunk after the first.
        std::function<std::unique_ptr<QPDF>()> reopen;
    };

    enum class Result
    {
        done,
        stopped,
        gaveUp
    };

    PDFStructurePass(Options options, const StopCheck& stop);

    /// Reads the first chunk with qpdf, and replaces it with a fresh object for each chunk after it;
    /// on return qpdf holds the last object used.
    Result run(std::unique_ptr<QPDF>& qpdf);

    PDFGatheredStructure gathered;

private:
    Result walkAndGather(std::unique_ptr<QPDF>& qpdf);
    PDFPageTreeWalk::Step nextPage(QPDFObjectHandle& page);
    PDFPageTreeWalk::Step gatherChunk(QPDF& qpdf);
    bool chunkFull(std::size_t pages, long long heapAtStart) const;
    bool gatherPage(QPDFObjectHandle page);
    bool inChunks() const { return options_.pagesPerChunk != oneChunk; }

    Options options_;
    const StopCheck& stop_;
    std::optional<PDFPageTreeWalk> walk_;
    ThreadHeapUse heap_;
    long long bytesPerChunk_;
    int pageNumber_ = 0;
    PDFFontScan fonts_;
    std::optional<DecodedFontsUpdate> decodedFonts_;
};

} // namespace pallowmere

/*
 * Gathers per-page facts, annotation types, document information and distinct fonts from a qpdf
 * page walk, optionally across several QPDF objects so parsed objects are freed between chunks.
 * run calls walkAndGather, which builds the PDFPageTreeWalk, then gathers a chunk, drops the QPDF
 * object, makes another through options_.reopen and resumes the walk by id, until the tree ends.
 * gatherChunk collects leaves until chunkFull says the chunk is done, and gatherPage adds one
 * entry to each per-page vector and feeds PDFFontScan. Chunked, exceptions and qpdf warnings
 * become gaveUp; with one chunk, damage only clears gathered.trusted.
 */
#include "checking/pdf/PDFStructurePass.h"

#include "base/UnicodeText.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <utility>

namespace pallowmere {

namespace {

// A chunk ends once its pages took this much memory, or more in a file of many objects: every fresh
// QPDF object reads the whole xref table again, so smaller chunks would cost more time than they save
// memory.
constexpr long long leastBytesPerChunk = 16LL * 1024 * 1024;
// Each object counted in the trailer's /Size raises the threshold by 1 KiB; e.g. /Size 50000 gives
// 50000 × 1024 bytes, about 49 MiB per chunk, above the 16 MiB floor.
constexpr long long bytesPerChunkPerObject = 1024;
// A memory-bound chunk holds at least 16 pages however little memory they take.
constexpr std::size_t leastPagesPerChunk = 16;

std::optional<std::string> infoText(QPDFObjectHandle info, const std::string& key)
{
    auto value = info.getKey(key);
    if (!value.isString()) {
        return std::nullopt;
    }
    // getUTF8Value decodes the PDF text string; repaired then makes the result valid UTF-8.
    return UnicodeText::repaired(value.getUTF8Value());
}

std::string fontKey(const PDFFontUsage& usage)
{
    // Example: "Helvetica|false|true"; the same name embedded on one page and not on another gives
    // two keys, so it is listed twice.
    return usage.baseFont + (usage.isEmbedded ? "|true" : "|false") +
           (usage.hasFontDescriptor ? "|true" : "|false");
}

} // namespace

std::optional<PDFAnnotationTypes> annotationTypesOf(QPDFObjectHandle page)
{
    try {
        // A null page, from a non-dictionary kid, gives none, while a page without an /Annots
        // array gives an empty list.
        if (page.isNull()) {
            return std::nullopt;
        }
        PDFAnnotationTypes types;
        auto annotations = page.getKey("/Annots");
        if (!annotations.isArray()) {
            return types;
        }
        for (auto annotation : annotations.aitems()) {
            if (annotation.isDictionary()) {
                // Non-dictionary annotations are left out; a dictionary without a name /Subtype
                // still adds an entry, as none.
                types.push_back(PDFResourceWalk::nameText(annotation.getKey("/Subtype")));
            }
        }
        return types;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<PDFDocumentAttributes> attributesOf(QPDF& qpdf)
{
    try {
        // A missing or non-dictionary /Info gives none rather than a record of empty fields.
        auto info = PDFResourceWalk::dictionary(qpdf.getTrailer(), "/Info");
        if (info.isNull()) {
            return std::nullopt;
        }
        PDFDocumentAttributes attributes;
        attributes.title = infoText(info, "/Title");
        attributes.author = infoText(info, "/Author");
        attributes.subject = infoText(info, "/Subject");
        attributes.keywords = infoText(info, "/Keywords");
        attributes.creator = infoText(info, "/Creator");
        attributes.producer = infoText(info, "/Producer");
        return attributes;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool PDFFontScan::addPage(QPDFObjectHandle page, int pageNumber, const StopCheck& stop)
{
    std::vector<PDFFontUsage> entries;
    try {
        auto resources = PDFResourceWalk::inheritedResources(page);
        if (!resources.isNull() &&
            !PDFResourceWalk::scanPageFonts(resources, pageNumber, memo_, stop, entries)) {
            // A stop returns before any of this page's entries are merged.
            return false;
        }
    } catch (const std::exception&) {
        // A damaged page loses only its own fonts; the scan goes on with the next page.
        entries.clear();
    }
    for (auto& entry : entries) {
        // seen_ persists across pages, so each key is credited to the first page that reaches it.
        if (seen_.insert(fontKey(entry)).second) {
            fonts.push_back(std::move(entry));
        }
    }
    return true;
}

PDFStructurePass::PDFStructurePass(Options options, const StopCheck& stop)
    : options_(std::move(options))
    , stop_(stop)
    , bytesPerChunk_(leastBytesPerChunk)
{
    // The decoded fonts' update is built only when the caller supplied the file's bytes.
    if (!options_.updateBytes.empty()) {
        decodedFonts_.emplace(options_.updateBytes);
    }
}

PDFStructurePass::Result PDFStructurePass::run(std::unique_ptr<QPDF>& qpdf)
{
    // With one chunk exceptions are not caught here; in chunks any exception becomes gaveUp, for
    // the caller to read again with one chunk.
    if (!inChunks()) {
        return walkAndGather(qpdf);
    }
    try {
        return walkAndGather(qpdf);
    } catch (const std::exception&) {
        return Result::gaveUp;
    }
}

PDFStructurePass::Result PDFStructurePass::walkAndGather(std::unique_ptr<QPDF>& qpdf)
{
    if (options_.pagesPerChunk == chunksByMemory) {
        auto size = qpdf->getTrailer().getKey("/Size");
        if (size.isInteger() && size.getIntValue() > 0) {
            // The object count is capped at INT_MAX before multiplying, so the product stays
            // within long long; the threshold never drops below the 16 MiB floor.
            bytesPerChunk_ = std::max(bytesPerChunk_, std::min<long long>(size.getIntValue(), INT_MAX) *
                                                          bytesPerChunkPerObject);
        }
    }
    try {
        walk_.emplace(PDFResourceWalk::dictionary(qpdf->getRoot(), "/Pages"));
    } catch (const std::exception&) {
        // Chunked, a damaged catalog rethrows into run, which answers gaveUp; with one chunk the
        // pass walks nothing and clears gathered.trusted.
        if (inChunks()) {
            throw;
        }
        walk_.emplace(QPDFObjectHandle::newNull());
        gathered.trusted = false;
    }
    for (;;) {
        const PDFPageTreeWalk::Step step = gatherChunk(*qpdf);
        if (step == PDFPageTreeWalk::Step::stopped) {
            return Result::stopped;
        }
        // Warnings are checked on each chunk's object before it is dropped, since they go with it.
        if (inChunks() && qpdf->anyWarnings()) {
            return Result::gaveUp;
        }
        if (step == PDFPageTreeWalk::Step::end) {
            break;
        }
        // The old object is destroyed before the new one is made, so only one set of parsed
        // objects is held at a time.
        qpdf.reset();
        qpdf = options_.reopen();
        // The frames still refer to handles of the freed object, so resume must rebind them before
        // next runs again.
        if (!walk_->resume(*qpdf)) {
            return Result::gaveUp;
        }
    }
    gathered.trusted = gathered.trusted && walk_->trusted();
    if (!gathered.trusted) {
        // Untrusted numbering cannot be matched with poppler's, so every page's facts are blanked
        // while the vector keeps one slot per walked page.
        std::fill(gathered.pages.begin(), gathered.pages.end(), std::nullopt);
    }
    // Attributes and the update are read from the last QPDF object in use.
    gathered.attributes = attributesOf(*qpdf);
    if (options_.withFonts) {
        gathered.fonts = std::move(fonts_.fonts);
    }
    if (decodedFonts_) {
        gathered.update = decodedFonts_->finish(*qpdf);
    }
    if (inChunks() && qpdf->anyWarnings()) {
        return Result::gaveUp;
    }
    // A stop raised after the last chunk still reports stopped.
    return stop_.stopRequested() ? Result::stopped : Result::done;
}

PDFPageTreeWalk::Step PDFStructurePass::nextPage(QPDFObjectHandle& page)
{
    if (!inChunks()) {
        // With nothing to fall back on, a damaged tree ends the walk at the damage.
        try {
            return walk_->next(page, stop_);
        } catch (const std::exception&) {
            gathered.trusted = false;
            return PDFPageTreeWalk::Step::end;
        }
    }
    return walk_->next(page, stop_);
}

bool PDFStructurePass::chunkFull(std::size_t pages, long long heapAtStart) const
{
    // Example with chunksByMemory: 20 pages that grew the heap by 10 MiB keep the chunk open; 10
    // pages that grew it by 20 MiB also do, since both bounds must be met.
    if (options_.pagesPerChunk == oneChunk) {
        return false;
    }
    if (options_.pagesPerChunk > 0) {
        return pages >= static_cast<std::size_t>(options_.pagesPerChunk);
    }
    return pages >= leastPagesPerChunk && heap_.bytes() - heapAtStart >= bytesPerChunk_;
}

// Walks and gathers pages until the chunk is full (page: more to come) or the tree ends (end).
PDFPageTreeWalk::Step PDFStructurePass::gatherChunk(QPDF& qpdf)
{
    // Growth is measured from this chunk's start, not from the start of the pass.
    const long long heapAtStart = heap_.bytes();
    std::vector<QPDFObjectHandle> pages;
    PDFPageTreeWalk::Step step = PDFPageTreeWalk::Step::page;
    // Chunked, each round takes one leaf and gathers it, so chunkFull is asked after every page;
    // with one chunk the inner loop walks the whole tree first.
    while (step == PDFPageTreeWalk::Step::page && !chunkFull(pages.size(), heapAtStart)) {
        // A chunk of memory's worth of pages ends after the page that filled it; one chunk walks the
        // whole tree before it reads any page, as a reading that walks the tree first does.
        const std::size_t first = pages.size();
        QPDFObjectHandle page;
        while ((step = nextPage(page)) == PDFPageTreeWalk::Step::page) {
            pages.push_back(page);
            if (inChunks()) {
                break;
            }
        }
        // Pages walked in this round are not gathered after a stop.
        if (step == PDFPageTreeWalk::Step::stopped) {
            return step;
        }
        for (std::size_t index = first; index < pages.size(); ++index) {
            // gatherPage answers false on a stop, including one met inside the font scan.
            if (!gatherPage(pages[index])) {
                return PDFPageTreeWalk::Step::stopped;
            }
        }
    }
    // A file the update cannot be built for is read as stored.
    if (decodedFonts_) {
        // The update sees this chunk's page handles while the QPDF object they belong to is still
        // alive.
        decodedFonts_->addPages(qpdf, pages, stop_);
    }
    if (stop_.stopRequested()) {
        return PDFPageTreeWalk::Step::stopped;
    }
    // page here means the chunk filled with more of the tree still to walk.
    return step == PDFPageTreeWalk::Step::page ? step : PDFPageTreeWalk::Step::end;
}

bool PDFStructurePass::gatherPage(QPDFObjectHandle page)
{
    // Checking first keeps a stop from adding a partial row to the per-page vectors.
    if (stop_.stopRequested()) {
        return false;
    }
    // An untrusted walk gives no pages; with one chunk the whole walk is known by now.
    if (page.isNull() || !gathered.trusted || !walk_->trusted()) {
        gathered.pages.emplace_back();
    } else {
        gathered.pages.emplace_back(PDFFilePage::readFacts(page, stop_));
    }
    // Annotation types are kept for untrusted walks too; only pages are blanked at the end.
    gathered.annotationTypes.push_back(annotationTypesOf(page));
    // Page numbers start at 1 and count null pages as well.
    ++pageNumber_;
    return !options_.withFonts || fonts_.addPage(page, pageNumber_, stop_);
}

} // namespace pallowmere

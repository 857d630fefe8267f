#include "checking/pdf/PDFFileDocument.h"

#include "base/Allocator.h"
#include "base/UnicodeText.h"
#include "checking/pdf/PDFDecodedFontsUpdate.h"
#include "checking/pdf/PDFFilePage.h"
#include "checking/pdf/PDFResourceWalk.h"

#include <qpdf/QPDFExc.hh>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <exception>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>

namespace pallowmere {

namespace {

// How many page-tree kids are walked between two polls of the stop check.
constexpr int kidsPerStopPoll = 256;

// A reader of its own pays for opening the document again, so each gets at least this many pages, and
// takes this many at a time so that readers finishing early take over the rest.
constexpr int pagesPerReader = 32;
constexpr int pagesPerTurn = 8;

// The structure is read in chunks of pages, each with a fresh QPDF object (see ChunkedPass). A chunk
// ends once its pages took this much memory, or more in a file of many objects: every fresh object reads
// the whole xref table again, so smaller chunks would cost more time than they save memory.
constexpr long long leastBytesPerChunk = 16LL * 1024 * 1024;
constexpr long long bytesPerChunkPerObject = 1024;
constexpr std::size_t leastPagesPerChunk = 16;

// Files up to this size are read into memory once: qpdf reading from a file seeks for every object,
// which costs more than the parsing itself. Larger files are read from disk to bound memory.
constexpr std::uintmax_t largestFileReadIntoMemory = 64 * 1024 * 1024;

// The whole file, or none when it is large or cannot be read in one go.
std::unique_ptr<std::string> fileBytes(const std::filesystem::path& file)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > largestFileReadIntoMemory) {
        return nullptr;
    }
    std::ifstream in(file, std::ios::binary);
    auto bytes = std::make_unique<std::string>(static_cast<std::size_t>(size), '\0');
    in.read(bytes->data(), static_cast<std::streamsize>(size));
    if (!in || in.gcount() != static_cast<std::streamsize>(size) ||
        in.peek() != std::char_traits<char>::eof()) {
        return nullptr;
    }
    return bytes;
}

// A page-tree node with kids; poppler treats every other dictionary as a page, and so do we, so that
// the two libraries number pages alike.
bool isPageTreeNode(QPDFObjectHandle node)
{
    auto type = node.getKey("/Type");
    if (type.isName() && type.getName() == "/Page") {
        return false;
    }
    return node.hasKey("/Kids");
}

bool trailerHasEncrypt(QPDF& qpdf)
{
    try {
        return qpdf.getTrailer().hasKey("/Encrypt");
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<std::string> infoText(QPDFObjectHandle info, const std::string& key)
{
    auto value = info.getKey(key);
    if (!value.isString()) {
        return std::nullopt;
    }
    return UnicodeText::repaired(value.getUTF8Value());
}

std::string fontKey(const PDFFontUsage& usage)
{
    return usage.baseFont + (usage.isEmbedded ? "|true" : "|false") +
           (usage.hasFontDescriptor ? "|true" : "|false");
}

std::optional<PDFAnnotationTypes> annotationTypesOf(QPDFObjectHandle page)
{
    try {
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

// The fonts a page's resources reach, each credited to pageNumber, appended to fonts unless seen before.
bool addPageFonts(QPDFObjectHandle page, int pageNumber, PDFResourceWalk::FormScanMemo& memo,
                  const StopCheck& stop, std::unordered_set<std::string>& seen,
                  std::vector<PDFFontUsage>& fonts)
{
    std::vector<PDFFontUsage> entries;
    try {
        auto resources = PDFResourceWalk::inheritedResources(page);
        if (!resources.isNull() &&
            !PDFResourceWalk::scanPageFonts(resources, pageNumber, memo, stop, entries)) {
            return false;
        }
    } catch (const std::exception&) {
        entries.clear();
    }
    for (auto& entry : entries) {
        if (seen.insert(fontKey(entry)).second) {
            fonts.push_back(std::move(entry));
        }
    }
    return true;
}

std::unique_ptr<QPDF> qpdfOnBytes(const std::filesystem::path& file, const std::string& bytes)
{
    auto qpdf = std::make_unique<QPDF>();
    qpdf->setSuppressWarnings(true);
    qpdf->processMemoryFile(file.c_str(), bytes.data(), bytes.size(), "");
    return qpdf;
}

} // namespace

// Walks the page tree and gathers each page's facts a chunk of pages at a time, each chunk with a fresh
// QPDF object on the same bytes, so that what qpdf parsed for one chunk is freed before the next: qpdf
// keeps every object it parsed, whole object streams included, until the QPDF object goes. The tree's
// nodes are found again in the next object by their ids. Without repairs an object reads the same in
// every QPDF object on the bytes, so the facts are those one object gives; the pass gives up, for the
// caller to read everything with one object, wherever that may not hold: a qpdf warning, a damaged
// object, a node that cannot be found again by id, or a stop of the walk.
class PDFFileDocument::ChunkedPass
{
public:
    enum class Result
    {
        done,
        stopped,
        gaveUp
    };

    ChunkedPass(const PDFFileDocument& document, bool withFonts, const StopCheck& stop)
        : document_(document)
        , withFonts_(withFonts)
        , stop_(stop)
    {
        if (document.fontStreams_ == PDFFontStreams::decodedOnce && !document.text_.isOpen()) {
            decodedFonts_.emplace(*document.bytes_);
        }
    }

    // Reads the first chunk with qpdf, the object the file was opened with.
    Result run(std::unique_ptr<QPDF> qpdf)
    {
        try {
            return walkAndGather(std::move(qpdf));
        } catch (const std::exception&) {
            return Result::gaveUp;
        }
    }

    Gathered gathered;
    bool trusted = true;
    std::optional<std::string> update;

private:
    struct Frame
    {
        // The /Kids array's id, or the id of the node holding it when the array is direct.
        QPDFObjGen id;
        bool heldByNode;
        QPDFObjectHandle kids;
        int next;
        int count;
    };

    Result walkAndGather(std::unique_ptr<QPDF> qpdf)
    {
        auto size = qpdf->getTrailer().getKey("/Size");
        if (size.isInteger() && size.getIntValue() > 0) {
            bytesPerChunk_ = std::max(bytesPerChunk_, std::min<long long>(size.getIntValue(), INT_MAX) *
                                                          bytesPerChunkPerObject);
        }
        auto root = PDFResourceWalk::dictionary(qpdf->getRoot(), "/Pages");
        if (!root.isNull() && isPageTreeNode(root) && !enter(root)) {
            return Result::gaveUp;
        }
        for (;;) {
            const Step step = walkAndGatherChunk(*qpdf);
            if (step != Step::chunkDone) {
                return step == Step::stopped ? Result::stopped : Result::gaveUp;
            }
            if (qpdf->anyWarnings()) {
                return Result::gaveUp;
            }
            if (stack_.empty()) {
                break;
            }
            qpdf.reset();
            qpdf = qpdfOnBytes(document_.file_, *document_.bytes_);
            if (!resume(*qpdf)) {
                return Result::gaveUp;
            }
        }
        gathered.attributes = attributesOf(*qpdf);
        if (decodedFonts_) {
            update = decodedFonts_->finish(*qpdf);
        }
        if (qpdf->anyWarnings()) {
            return Result::gaveUp;
        }
        return stop_.stopRequested() ? Result::stopped : Result::done;
    }

    // Adds the node's kids to the walk; false when they could not be found again by id.
    bool enter(QPDFObjectHandle node)
    {
        if (node.isIndirect()) {
            entered_.insert(node.getObjGen());
        }
        auto kids = node.getKey("/Kids");
        if (!kids.isArray()) {
            trusted = false;
            return true;
        }
        // A /Kids array shared by several nodes is walked once, as the walk with one object does.
        if (kids.isIndirect() && !entered_.insert(kids.getObjGen()).second) {
            trusted = false;
            return true;
        }
        if (!kids.isIndirect() && !node.isIndirect()) {
            return false;
        }
        const bool heldByNode = !kids.isIndirect();
        stack_.push_back(
            {heldByNode ? node.getObjGen() : kids.getObjGen(), heldByNode, kids, 0, kids.getArrayNItems()});
        return true;
    }

    enum class Step
    {
        page,
        chunkDone,
        stopped,
        gaveUp
    };

    // The walk of walkKids() on to the next page, or to the tree's end (chunkDone).
    Step nextPage(QPDFObjectHandle& page)
    {
        while (!stack_.empty()) {
            auto& frame = stack_.back();
            if (frame.next >= frame.count) {
                stack_.pop_back();
                continue;
            }
            if (++steps_ % kidsPerStopPoll == 0 && document_.stop_.stopRequested()) {
                return Step::gaveUp;
            }
            auto kid = frame.kids.getArrayItem(frame.next++);
            if (!kid.isDictionary()) {
                page = QPDFObjectHandle::newNull();
                trusted = false;
                return Step::page;
            }
            if (!isPageTreeNode(kid)) {
                page = kid;
                return Step::page;
            }
            if (kid.isIndirect() && entered_.count(kid.getObjGen()) > 0) {
                trusted = false;
            } else if (!enter(kid)) {
                return Step::gaveUp;
            }
        }
        return Step::chunkDone;
    }

    // Whether the chunk has read enough: a set number of pages, or about as much memory as a chunk may
    // take, and never fewer pages than the least.
    bool chunkFull(std::size_t pages, long long heapAtStart) const
    {
        if (document_.pagesPerChunk_ > 0) {
            return pages >= static_cast<std::size_t>(document_.pagesPerChunk_);
        }
        return pages >= leastPagesPerChunk && heap_.bytes() - heapAtStart >= bytesPerChunk_;
    }

    // Walks and gathers pages until the chunk is full or the tree ends (both chunkDone).
    Step walkAndGatherChunk(QPDF& qpdf)
    {
        const long long heapAtStart = heap_.bytes();
        std::vector<QPDFObjectHandle> pages;
        while (!chunkFull(pages.size(), heapAtStart)) {
            QPDFObjectHandle page;
            const Step step = nextPage(page);
            if (step != Step::page) {
                if (step == Step::gaveUp) {
                    return step;
                }
                break;
            }
            if (!gatherPage(page)) {
                return Step::stopped;
            }
            pages.push_back(page);
        }
        // A file the update cannot be built for is read as stored, as with one object.
        if (decodedFonts_) {
            decodedFonts_->addPages(qpdf, pages, stop_);
        }
        return stop_.stopRequested() ? Step::stopped : Step::chunkDone;
    }

    // The walk's arrays as the fresh object reads them; false when one is not what it was.
    bool resume(QPDF& qpdf)
    {
        for (Frame& frame : stack_) {
            auto holder = qpdf.getObject(frame.id);
            frame.kids = frame.heldByNode ? holder.getKey("/Kids") : holder;
            if (!frame.kids.isArray() || frame.kids.getArrayNItems() != frame.count) {
                return false;
            }
        }
        return true;
    }

    // The page's facts, as gatherStructure() reads them with one object; false on a stop.
    bool gatherPage(QPDFObjectHandle page)
    {
        if (stop_.stopRequested()) {
            return false;
        }
        if (page.isNull()) {
            gathered.pages.emplace_back();
        } else {
            gathered.pages.emplace_back(PDFFilePage::readFacts(page, stop_));
        }
        gathered.annotationTypes.push_back(annotationTypesOf(page));
        ++pageNumber_;
        return !withFonts_ || addPageFonts(page, pageNumber_, fontMemo_, stop_, seenFonts_, gathered.fonts);
    }

    const PDFFileDocument& document_;
    bool withFonts_;
    const StopCheck& stop_;
    std::vector<Frame> stack_;
    std::set<QPDFObjGen> entered_;
    ThreadHeapUse heap_;
    long long bytesPerChunk_ = leastBytesPerChunk;
    int steps_ = 0;
    int pageNumber_ = 0;
    PDFResourceWalk::FormScanMemo fontMemo_;
    std::unordered_set<std::string> seenFonts_;
    std::optional<DecodedFontsUpdate> decodedFonts_;
};

PDFOpenedFile openPDF(const std::filesystem::path& path, const StopCheck& stop, PDFFontStreams fontStreams)
{
    return openPDF(path, stop, fontStreams, PDFFileDocument::chunksByMemory);
}

PDFOpenedFile openPDF(const std::filesystem::path& path, const StopCheck& stop, PDFFontStreams fontStreams,
                      int pagesPerChunk)
{
    PDFOpenedFile opened;
    // Declared before the QPDF object, which reads from it until it is destroyed.
    std::unique_ptr<std::string> bytes;
    auto qpdf = std::make_unique<QPDF>();
    try {
        qpdf->setSuppressWarnings(true);
        bytes = fileBytes(path);
        if (bytes) {
            qpdf->processMemoryFile(path.c_str(), bytes->data(), bytes->size(), "");
        } else {
            qpdf->processFile(path.c_str(), "");
        }
        if (!qpdf->getRoot().isDictionary()) {
            return opened;
        }
        opened.encryption =
            qpdf->isEncrypted() ? PDFEncryptionState::ownerPasswordOnly : PDFEncryptionState::notEncrypted;
        opened.permissions = PDFPermissions{qpdf->allowPrintLowRes(), qpdf->allowExtractAll()};
    } catch (const QPDFExc& error) {
        // A security handler we cannot open locks the file just as an unknown password does.
        const bool locked = error.getErrorCode() == qpdf_e_password ||
                            (error.getErrorCode() == qpdf_e_unsupported && trailerHasEncrypt(*qpdf));
        opened.encryption =
            locked ? PDFEncryptionState::userPasswordRequired : PDFEncryptionState::unreadable;
        opened.permissions.reset();
        return opened;
    } catch (const std::exception&) {
        opened.encryption = PDFEncryptionState::unreadable;
        opened.permissions.reset();
        return opened;
    }
    try {
        opened.document = std::make_unique<PDFFileDocument>(path, std::move(bytes), std::move(qpdf), stop,
                                                            fontStreams, pagesPerChunk);
    } catch (const std::exception&) {
        opened.document.reset();
    }
    return opened;
}

PDFFileDocument::PDFFileDocument(std::filesystem::path file, std::unique_ptr<std::string> bytes,
                                 std::unique_ptr<QPDF> qpdf, StopCheck stop, PDFFontStreams fontStreams,
                                 int pagesPerChunk)
    : file_(std::move(file))
    , bytes_(std::move(bytes))
    , qpdf_(std::move(qpdf))
    , stop_(std::move(stop))
    , fontStreams_(fontStreams)
    , pagesPerChunk_(pagesPerChunk)
    , text_(file_, bytes_.get())
{
    auto root = PDFResourceWalk::dictionary(qpdf_->getRoot(), "/Pages");
    if (!root.isNull()) {
        auto count = root.getKey("/Count");
        if (count.isInteger() && count.getIntValue() >= 0) {
            claimedPageCount_ = std::min<long long>(count.getIntValue(), INT_MAX);
        }
    }
    const bool isTree = !root.isNull() && isPageTreeNode(root);
    // Chunks need fresh QPDF objects that read the file as this one does: the same bytes in memory, and
    // nothing repaired or decrypted on the way.
    walkPending_ = pagesPerChunk_ != 0 && bytes_ && !qpdf_->isEncrypted() && !qpdf_->anyWarnings();
    if (!walkPending_) {
        walkPageTree(isTree ? root : QPDFObjectHandle::newNull());
    }
}

void PDFFileDocument::walkPageTree(QPDFObjectHandle root) const
{
    if (!root.isNull()) {
        try {
            walkKids(root);
        } catch (const std::exception&) {
            walkTrusted_ = false;
        }
    }
    setWalkedPageCount(pages_.size());
}

void PDFFileDocument::setWalkedPageCount(std::size_t count) const
{
    walkedPageCount_ = count;
    const long long walked = std::min<long long>(static_cast<long long>(walkedPageCount_), INT_MAX);
    // A file that claims fewer pages than it has must not leave pages silently unchecked.
    reportedPageCount_ =
        static_cast<int>(std::max(claimedPageCount_ < 0 ? walked : claimedPageCount_, walked));
}

void PDFFileDocument::finishWalk() const
{
    if (!walkPending_) {
        return;
    }
    walkPending_ = false;
    QPDFObjectHandle root;
    try {
        root = PDFResourceWalk::dictionary(qpdf_->getRoot(), "/Pages");
        if (!root.isNull() && !isPageTreeNode(root)) {
            root = QPDFObjectHandle::newNull();
        }
    } catch (const std::exception&) {
        walkTrusted_ = false;
        root = QPDFObjectHandle::newNull();
    }
    walkPageTree(root);
}

void PDFFileDocument::walkKids(QPDFObjectHandle root) const
{
    struct Frame
    {
        QPDFObjectHandle kids;
        int next;
        int count;
    };
    // Depth-first without recursion, so that a deep tree cannot exhaust the stack.
    std::vector<Frame> stack;
    std::set<QPDFObjGen> entered;
    auto enter = [&](QPDFObjectHandle node) {
        if (node.isIndirect()) {
            entered.insert(node.getObjGen());
        }
        auto kids = node.getKey("/Kids");
        if (!kids.isArray()) {
            walkTrusted_ = false;
            return;
        }
        // A /Kids array shared by several nodes is walked once, or n nodes sharing n kids would list
        // n * n pages.
        if (kids.isIndirect() && !entered.insert(kids.getObjGen()).second) {
            walkTrusted_ = false;
            return;
        }
        stack.push_back({kids, 0, kids.getArrayNItems()});
    };
    enter(root);
    int steps = 0;
    while (!stack.empty()) {
        auto& frame = stack.back();
        if (frame.next >= frame.count) {
            stack.pop_back();
            continue;
        }
        if (++steps % kidsPerStopPoll == 0 && stop_.stopRequested()) {
            walkTrusted_ = false;
            break;
        }
        auto kid = frame.kids.getArrayItem(frame.next++);
        if (!kid.isDictionary()) {
            pages_.push_back(QPDFObjectHandle::newNull());
            walkTrusted_ = false;
            continue;
        }
        if (!isPageTreeNode(kid)) {
            pages_.push_back(kid);
            continue;
        }
        // A node reached again (its own ancestor, or shared) is not entered again: a loop would never
        // end and shared nodes could multiply the pages beyond any bound.
        if (kid.isIndirect() && entered.count(kid.getObjGen()) > 0) {
            walkTrusted_ = false;
            continue;
        }
        enter(kid);
    }
}

QPDFObjectHandle PDFFileDocument::walkedPage(int index) const
{
    finishWalk();
    if (index < 0 || static_cast<std::size_t>(index) >= pages_.size()) {
        return QPDFObjectHandle::newNull();
    }
    return pages_[static_cast<std::size_t>(index)];
}

int PDFFileDocument::pageCount() const
{
    finishWalk();
    return reportedPageCount_;
}

int PDFFileDocument::obtainablePageCount() const
{
    finishWalk();
    return static_cast<int>(
        std::min<std::size_t>(walkedPageCount_, static_cast<std::size_t>(reportedPageCount_)));
}

std::unique_ptr<PDFPage> PDFFileDocument::page(int index) const
{
    finishWalk();
    if (index < 0 || static_cast<std::size_t>(index) >= walkedPageCount_ || !walkTrusted_) {
        return nullptr;
    }
    if (gathered_) {
        const auto& facts = gathered_->pages[static_cast<std::size_t>(index)];
        if (!facts || !text_.hasPage(index)) {
            return nullptr;
        }
        return std::make_unique<PDFFilePage>(*facts, index, text_, stop_);
    }
    auto dictionary = walkedPage(index);
    if (dictionary.isNull() || !text_.hasPage(index)) {
        return nullptr;
    }
    return std::make_unique<PDFFilePage>(PDFFilePage::readFacts(dictionary, stop_), index, text_, stop_);
}

std::optional<PDFAnnotationTypes> PDFFileDocument::annotationTypes(int index) const
{
    if (gathered_) {
        if (index < 0 || static_cast<std::size_t>(index) >= walkedPageCount_) {
            return std::nullopt;
        }
        return gathered_->annotationTypes[static_cast<std::size_t>(index)];
    }
    return annotationTypesOf(walkedPage(index));
}

std::optional<PDFDocumentAttributes> PDFFileDocument::attributes() const
{
    if (gathered_) {
        return gathered_->attributes;
    }
    return attributesOf(*qpdf_);
}

std::vector<PDFFontUsage> PDFFileDocument::scanFonts(const StopCheck& stop) const
{
    if (gathered_) {
        return gathered_->fonts;
    }
    std::vector<PDFFontUsage> fonts;
    std::unordered_set<std::string> seen;
    PDFResourceWalk::FormScanMemo memo;
    forEachPage(stop, [&](int number) {
        return addPageFonts(walkedPage(number - 1), number, memo, stop, seen, fonts);
    });
    return fonts;
}

std::string_view PDFFileDocument::textBytes() const
{
    return bytes_ ? std::string_view(*bytes_) : std::string_view();
}

std::optional<std::vector<int>> PDFFileDocument::characterCounts(int readers, const StopCheck& stop) const
{
    const int last = obtainablePageCount();
    const int threads = std::min(readers, last / pagesPerReader);
    if (threads <= 1 || !walkTrusted_) {
        return PDFDocument::characterCounts(1, stop);
    }
    std::vector<int> counts(static_cast<std::size_t>(last));
    std::atomic<int> next{0};
    std::atomic<bool> stopped{false};
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto read = [&] {
        try {
            PDFTextReader reader(file_, bytes_.get());
            for (int first = next.fetch_add(pagesPerTurn); first < last;
                 first = next.fetch_add(pagesPerTurn)) {
                for (int index = first; index < std::min(first + pagesPerTurn, last); ++index) {
                    if (stopped || stop.stopRequested()) {
                        stopped = true;
                        return;
                    }
                    // Pages that cannot be obtained get a count too; nobody reads it.
                    const std::optional<std::string> text = reader.text(index);
                    counts[static_cast<std::size_t>(index)] = text ? PDFPage::characterCount(*text) : 0;
                }
            }
        } catch (...) {
            const std::lock_guard lock(failureMutex);
            failure = std::current_exception();
            stopped = true;
        }
    };
    std::vector<std::thread> others;
    others.reserve(static_cast<std::size_t>(threads - 1));
    for (int i = 1; i < threads; ++i) {
        others.emplace_back(read);
    }
    read();
    for (std::thread& thread : others) {
        thread.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    if (stopped) {
        return std::nullopt;
    }
    return counts;
}

bool PDFFileDocument::gatherStructure(bool withFonts, const StopCheck& stop)
{
    if (gathered_) {
        return !stop.stopRequested();
    }
    if (walkPending_) {
        ChunkedPass pass(*this, withFonts, stop);
        const ChunkedPass::Result result = pass.run(std::move(qpdf_));
        if (result == ChunkedPass::Result::done) {
            walkPending_ = false;
            walkTrusted_ = pass.trusted;
            setWalkedPageCount(pass.gathered.pages.size());
            if (!walkTrusted_) {
                std::fill(pass.gathered.pages.begin(), pass.gathered.pages.end(), std::nullopt);
            }
            gathered_ = std::move(pass.gathered);
            gatheredInChunks_ = true;
            appendUpdate(std::move(pass.update));
            return true;
        }
        reopen();
        if (result == ChunkedPass::Result::stopped) {
            return false;
        }
        finishWalk();
    }
    return gatherFromOneQPDF(withFonts, stop);
}

void PDFFileDocument::reopen()
{
    qpdf_ = qpdfOnBytes(file_, *bytes_);
    pages_ = {};
    walkTrusted_ = true;
    walkPending_ = true;
}

bool PDFFileDocument::gatherFromOneQPDF(bool withFonts, const StopCheck& stop)
{
    Gathered gathered;
    gathered.pages.reserve(walkedPageCount_);
    gathered.annotationTypes.reserve(walkedPageCount_);
    for (std::size_t index = 0; index < walkedPageCount_; ++index) {
        if (stop.stopRequested()) {
            return false;
        }
        QPDFObjectHandle dictionary = pages_[index];
        if (walkTrusted_ && !dictionary.isNull()) {
            gathered.pages.emplace_back(PDFFilePage::readFacts(dictionary, stop));
        } else {
            gathered.pages.emplace_back();
        }
        gathered.annotationTypes.push_back(annotationTypes(static_cast<int>(index)));
    }
    gathered.attributes = attributes();
    if (withFonts) {
        gathered.fonts = scanFonts(stop);
    }
    // Poppler has not read the bytes yet, so they may still grow.
    std::optional<std::string> update;
    if (fontStreams_ == PDFFontStreams::decodedOnce && bytes_ && !text_.isOpen()) {
        update = decodedFontsUpdate(*qpdf_, *bytes_, pages_, stop);
    }
    if (stop.stopRequested()) {
        return false;
    }
    gathered_ = std::move(gathered);
    // The handles refer into the QPDF object's cache, which goes with it.
    pages_ = {};
    qpdf_.reset();
    appendUpdate(std::move(update));
    return true;
}

void PDFFileDocument::appendUpdate(std::optional<std::string> update)
{
    if (update) {
        bytes_->reserve(bytes_->size() + update->size());
        bytes_->append(*update);
        update.reset();
    }
}

} // namespace pallowmere

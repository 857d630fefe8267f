#include "checking/pdf/PDFFileDocument.h"

#include "base/UnicodeText.h"
#include "checking/pdf/PDFDecodedFontsUpdate.h"
#include "checking/pdf/PDFFilePage.h"
#include "checking/pdf/PDFResourceWalk.h"

#include <malloc.h>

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

} // namespace

PDFOpenedFile openPDF(const std::filesystem::path& path, const StopCheck& stop, PDFFontStreams fontStreams)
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
        opened.document =
            std::make_unique<PDFFileDocument>(path, std::move(bytes), std::move(qpdf), stop, fontStreams);
    } catch (const std::exception&) {
        opened.document.reset();
    }
    return opened;
}

PDFFileDocument::PDFFileDocument(std::filesystem::path file, std::unique_ptr<std::string> bytes,
                                 std::unique_ptr<QPDF> qpdf, StopCheck stop, PDFFontStreams fontStreams)
    : file_(std::move(file))
    , bytes_(std::move(bytes))
    , qpdf_(std::move(qpdf))
    , stop_(std::move(stop))
    , fontStreams_(fontStreams)
    , text_(file_, bytes_.get())
{
    walkPageTree();
}

void PDFFileDocument::walkPageTree()
{
    auto root = PDFResourceWalk::dictionary(qpdf_->getRoot(), "/Pages");
    long long reported = -1;
    if (!root.isNull()) {
        auto count = root.getKey("/Count");
        if (count.isInteger() && count.getIntValue() >= 0) {
            reported = std::min<long long>(count.getIntValue(), INT_MAX);
        }
    }
    if (!root.isNull() && isPageTreeNode(root)) {
        try {
            walkKids(root);
        } catch (const std::exception&) {
            walkTrusted_ = false;
        }
    }
    walkedPageCount_ = pages_.size();
    const long long walked = std::min<long long>(static_cast<long long>(walkedPageCount_), INT_MAX);
    // A file that claims fewer pages than it has must not leave pages silently unchecked.
    reportedPageCount_ = static_cast<int>(std::max(reported < 0 ? walked : reported, walked));
}

void PDFFileDocument::walkKids(QPDFObjectHandle root)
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
    if (index < 0 || static_cast<std::size_t>(index) >= pages_.size()) {
        return QPDFObjectHandle::newNull();
    }
    return pages_[static_cast<std::size_t>(index)];
}

int PDFFileDocument::pageCount() const
{
    return reportedPageCount_;
}

int PDFFileDocument::obtainablePageCount() const
{
    return static_cast<int>(
        std::min<std::size_t>(walkedPageCount_, static_cast<std::size_t>(reportedPageCount_)));
}

std::unique_ptr<PDFPage> PDFFileDocument::page(int index) const
{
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
    try {
        auto page = walkedPage(index);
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

std::optional<PDFDocumentAttributes> PDFFileDocument::attributes() const
{
    if (gathered_) {
        return gathered_->attributes;
    }
    try {
        auto info = PDFResourceWalk::dictionary(qpdf_->getTrailer(), "/Info");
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

std::vector<PDFFontUsage> PDFFileDocument::scanFonts(const StopCheck& stop) const
{
    if (gathered_) {
        return gathered_->fonts;
    }
    std::vector<PDFFontUsage> fonts;
    std::unordered_set<std::string> seen;
    PDFResourceWalk::FormScanMemo memo;
    forEachPage(stop, [&](int number) {
        std::vector<PDFFontUsage> entries;
        try {
            auto resources = PDFResourceWalk::inheritedResources(walkedPage(number - 1));
            if (!resources.isNull() &&
                !PDFResourceWalk::scanPageFonts(resources, number, memo, stop, entries)) {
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
    });
    return fonts;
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
    if (update) {
        bytes_->reserve(bytes_->size() + update->size());
        bytes_->append(*update);
        update.reset();
    }
    malloc_trim(0);
    return true;
}

} // namespace pallowmere

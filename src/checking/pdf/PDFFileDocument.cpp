/*
 * Opens a PDF with qpdf, reading files of up to 64 MiB into memory, and sorts the result into an
 * encryption state, permissions and, when the file opens, a PDFFileDocument. Until
 * gatherStructure() succeeds, pages, annotations, attributes and fonts are read through the live
 * QPDF object, with the page tree walked once and cached. Once it succeeds, the QPDF object and
 * every handle into it are destroyed, and all later answers come from the gathered structure. Page
 * text goes through poppler over the same bytes; characterCounts() can spread it over several
 * readers that take pages in turns of eight.
 */
#include "checking/pdf/PDFFileDocument.h"

#include "checking/pdf/PDFPageTreeWalk.h"
#include "checking/pdf/PDFResourceWalk.h"

#include <qpdf/QPDFExc.hh>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <exception>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace pallowmere {

namespace {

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
    // A size that cannot be read, or a file over the limit, gives no bytes, and openPDF() then
    // lets qpdf read from disk.
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > largestFileReadIntoMemory) {
        return nullptr;
    }
    std::ifstream in(file, std::ios::binary);
    // The string is sized up front so that read() fills it in place.
    auto bytes = std::make_unique<std::string>(static_cast<std::size_t>(size), '\0');
    in.read(bytes->data(), static_cast<std::streamsize>(size));
    // A file that changed after file_size() is refused: if it shrank, gcount() falls short, and if
    // it grew, peek() finds more bytes. Either way qpdf reads it from disk.
    if (!in || in.gcount() != static_cast<std::streamsize>(size) ||
        in.peek() != std::char_traits<char>::eof()) {
        return nullptr;
    }
    return bytes;
}

// A trailer that cannot be read counts as having no /Encrypt, so the file is judged unreadable
// rather than locked.
bool trailerHasEncrypt(QPDF& qpdf)
{
    try {
        return qpdf.getTrailer().hasKey("/Encrypt");
    } catch (const std::exception&) {
        return false;
    }
}

// A fresh QPDF object over bytes already in memory, tried with the empty password as openPDF()
// does. The bytes must outlive the object, which reads from the buffer.
std::unique_ptr<QPDF> qpdfOnBytes(const std::filesystem::path& file, const std::string& bytes)
{
    auto qpdf = std::make_unique<QPDF>();
    qpdf->setSuppressWarnings(true);
    qpdf->processMemoryFile(file.c_str(), bytes.data(), bytes.size(), "");
    return qpdf;
}

} // namespace

PDFOpenedFile openPDF(const std::filesystem::path& path, const StopCheck& stop)
{
    // Default options: fonts decoded once and chunking left to PDFStructurePass.
    return openPDF(path, stop, PDFFileDocument::ReadOptions());
}

PDFOpenedFile openPDF(const std::filesystem::path& path, const StopCheck& stop,
                      const PDFFileDocument::ReadOptions& options)
{
    PDFOpenedFile opened;
    // Declared before the QPDF object, which reads from it until it is destroyed.
    std::unique_ptr<std::string> bytes;
    // Made before the try so that the QPDFExc handler can still inspect its trailer.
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
            // A root that is not a dictionary leaves the defaults: unreadable, with no permissions
            // and no document.
            return opened;
        }
        // The file opened with the empty password, so any encryption on it demands only an owner
        // password.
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
            std::make_unique<PDFFileDocument>(path, std::move(bytes), std::move(qpdf), stop, options);
    } catch (const std::exception&) {
        opened.document.reset();
    }
    return opened;
}

PDFFileDocument::PDFFileDocument(std::filesystem::path file, std::unique_ptr<std::string> bytes,
                                 std::unique_ptr<QPDF> qpdf, StopCheck stop, ReadOptions options)
    : file_(std::move(file))
    , bytes_(std::move(bytes))
    , qpdf_(std::move(qpdf))
    , stop_(std::move(stop))
    , options_(options)
    , text_(file_, bytes_.get())
{
    // A /Count that is not a non-negative integer leaves claimedPageCount_ at -1; a huge one is
    // capped at INT_MAX.
    auto root = PDFResourceWalk::dictionary(qpdf_->getRoot(), "/Pages");
    if (!root.isNull()) {
        auto count = root.getKey("/Count");
        if (count.isInteger() && count.getIntValue() >= 0) {
            claimedPageCount_ = std::min<long long>(count.getIntValue(), INT_MAX);
        }
    }
    // Chunking needs bytes in memory, so that each chunk can reopen them, and a file that opened
    // without encryption or warnings. Warnings are suppressed but still recorded.
    readsInChunks_ = options_.pagesPerChunk != PDFStructurePass::oneChunk && bytes_ &&
                     !qpdf_->isEncrypted() && !qpdf_->anyWarnings();
}

const PDFFileDocument::WalkedTree& PDFFileDocument::walked() const
{
    // Walked once and cached; walked_ is mutable so that const readers can fill it.
    if (!walked_) {
        WalkedTree tree;
        try {
            PDFPageTreeWalk walk(PDFResourceWalk::dictionary(qpdf_->getRoot(), "/Pages"));
            QPDFObjectHandle page;
            PDFPageTreeWalk::Step step = PDFPageTreeWalk::Step::page;
            while ((step = walk.next(page, stop_)) == PDFPageTreeWalk::Step::page) {
                tree.pages.push_back(page);
            }
            // Trusted only when the walk itself vouches for the tree and reached its end; a stop
            // or an error leaves it untrusted.
            tree.trusted = walk.trusted() && step == PDFPageTreeWalk::Step::end;
        } catch (const std::exception&) {
            tree.trusted = false;
        }
        walked_ = std::move(tree);
    }
    return *walked_;
}

std::size_t PDFFileDocument::walkedPageCount() const
{
    // After gatherStructure() the QPDF object is gone, so counts and trust come from the gathered
    // structure instead of walked().
    return gathered_ ? gathered_->pages.size() : walked().pages.size();
}

bool PDFFileDocument::trusted() const
{
    return gathered_ ? gathered_->trusted : walked().trusted;
}

QPDFObjectHandle PDFFileDocument::walkedPage(int index) const
{
    const auto& pages = walked().pages;
    if (index < 0 || static_cast<std::size_t>(index) >= pages.size()) {
        return QPDFObjectHandle::newNull();
    }
    return pages[static_cast<std::size_t>(index)];
}

int PDFFileDocument::pageCount() const
{
    // Worked example: a /Count of 3 with 5 leaves gives 5, a /Count of 10 with 5 leaves gives 10,
    // and no /Count gives 5.
    const long long walked = std::min<long long>(static_cast<long long>(walkedPageCount()), INT_MAX);
    // A file that claims fewer pages than it has must not leave pages silently unchecked.
    return static_cast<int>(std::max(claimedPageCount_ < 0 ? walked : claimedPageCount_, walked));
}

int PDFFileDocument::obtainablePageCount() const
{
    // Only walked leaves can be obtained, so this is the walked count, capped by pageCount().
    return static_cast<int>(std::min<std::size_t>(walkedPageCount(), static_cast<std::size_t>(pageCount())));
}

std::unique_ptr<PDFPage> PDFFileDocument::page(int index) const
{
    // An untrusted tree yields no pages, as does an index the text reader does not hold.
    if (index < 0 || static_cast<std::size_t>(index) >= walkedPageCount() || !trusted()) {
        return nullptr;
    }
    if (gathered_) {
        const auto& facts = gathered_->pages[static_cast<std::size_t>(index)];
        // A page whose facts were not gathered has an empty entry and yields no page.
        if (!facts || !text_.hasPage(index)) {
            return nullptr;
        }
        return std::make_unique<PDFFilePage>(*facts, index, text_, stop_);
    }
    auto dictionary = walkedPage(index);
    if (dictionary.isNull() || !text_.hasPage(index)) {
        return nullptr;
    }
    // Before gathering, the facts are read from the dictionary again on each call.
    return std::make_unique<PDFFilePage>(PDFFilePage::readFacts(dictionary, stop_), index, text_, stop_);
}

std::optional<PDFAnnotationTypes> PDFFileDocument::annotationTypes(int index) const
{
    if (gathered_) {
        if (index < 0 || static_cast<std::size_t>(index) >= gathered_->annotationTypes.size()) {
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
    PDFFontScan scan;
    // The callback receives a 1-based page number, and the walked list is 0-based.
    forEachPage(stop, [&](int number) { return scan.addPage(walkedPage(number - 1), number, stop); });
    return std::move(scan.fonts);
}

std::string_view PDFFileDocument::textBytes() const
{
    return bytes_ ? std::string_view(*bytes_) : std::string_view();
}

std::optional<std::vector<int>> PDFFileDocument::characterCounts(int readers, const StopCheck& stop) const
{
    const int last = obtainablePageCount();
    // Each thread needs at least 32 pages: 100 pages with 8 readers give 3 threads, and 40 pages
    // give 1, which falls back to the sequential base implementation, as an untrusted tree does.
    const int threads = std::min(readers, last / pagesPerReader);
    if (threads <= 1 || !trusted()) {
        return PDFDocument::characterCounts(1, stop);
    }
    // fetch_add hands each thread a disjoint range [first, first + 8), so each slot is written by
    // one thread only and needs no lock.
    std::vector<int> counts(static_cast<std::size_t>(last));
    std::atomic<int> next{0};
    std::atomic<bool> stopped{false};
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto read = [&] {
        try {
            // A reader of each thread's own, since poppler documents are not shared between
            // threads.
            PDFTextReader reader(file_, bytes_.get());
            for (int first = next.fetch_add(pagesPerTurn); first < last;
                 first = next.fetch_add(pagesPerTurn)) {
                for (int index = first; index < std::min(first + pagesPerTurn, last); ++index) {
                    // The shared flag lets one thread's stop or failure end the others at their
                    // next page.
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
            // Keeps the last exception thrown by any thread.
            failure = std::current_exception();
            stopped = true;
        }
    };
    std::vector<std::thread> others;
    others.reserve(static_cast<std::size_t>(threads - 1));
    for (int i = 1; i < threads; ++i) {
        others.emplace_back(read);
    }
    // The calling thread is itself one reader, which is why only threads - 1 are started.
    read();
    for (std::thread& thread : others) {
        thread.join();
    }
    if (failure) {
        // Rethrown only after every thread has joined, because they all use this frame's locals.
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
        // A repeated call gathers nothing again and only reports whether a stop has been
        // requested.
        return !stop.stopRequested();
    }
    PDFStructurePass::Options options;
    options.withFonts = withFonts;
    // Poppler has not read the bytes yet, so they may still grow.
    if (options_.fontStreams == PDFFontStreams::decodedOnce && bytes_ && !text_.isOpen()) {
        options.updateBytes = *bytes_;
    }
    if (readsInChunks_) {
        options.pagesPerChunk = options_.pagesPerChunk;
        // Each chunk reopens the same in-memory bytes in a fresh QPDF object.
        options.reopen = [this] { return qpdfOnBytes(file_, *bytes_); };
        // The walked pages' handles would outlive the object the chunks replace.
        walked_.reset();
        PDFStructurePass pass(options, stop);
        const PDFStructurePass::Result result = pass.run(qpdf_);
        if (result == PDFStructurePass::Result::done) {
            gatheredInChunks_ = true;
            return gather(pass);
        }
        // Back to the state the constructor left, for one chunk or a later call.
        qpdf_ = qpdfOnBytes(file_, *bytes_);
        if (result == PDFStructurePass::Result::stopped) {
            return false;
        }
    }
    // A single pass over the object the file was opened with.
    options.pagesPerChunk = PDFStructurePass::oneChunk;
    options.reopen = nullptr;
    PDFStructurePass pass(options, stop);
    if (pass.run(qpdf_) != PDFStructurePass::Result::done) {
        return false;
    }
    return gather(pass);
}

bool PDFFileDocument::gather(PDFStructurePass& pass)
{
    // The update is taken out before the move, so gathered_ does not keep a second copy of it.
    std::optional<std::string> update = std::move(pass.gathered.update);
    pass.gathered.update.reset();
    gathered_ = std::move(pass.gathered);
    // The handles refer into the QPDF object's cache, which goes with it; and the object reads the
    // bytes, which the update may move.
    walked_.reset();
    qpdf_.reset();
    if (update) {
        // The append comes only after qpdf_ is reset, because growing the string may move the
        // buffer qpdf reads.
        bytes_->reserve(bytes_->size() + update->size());
        bytes_->append(*update);
    }
    return true;
}

} // namespace pallowmere

/*
 * Reads page text through poppler's GLib interface, opening the document lazily on first use and
 * only once. GLib-owned results are held in unique_ptr with small deleters, so every return path
 * releases them. The document is opened from the in-memory bytes when the caller gave them,
 * otherwise from a file URI built from the absolute path.
 */
#include "checking/pdf/PDFTextReader.h"

#include <poppler.h>

#include <memory>
#include <system_error>

namespace pallowmere {

namespace {

struct GObjectRelease
{
    void operator()(gpointer object) const { g_object_unref(object); }
};

using PageHandle = std::unique_ptr<PopplerPage, GObjectRelease>;

struct GFreeRelease
{
    void operator()(gpointer memory) const { g_free(memory); }
};

struct GBytesRelease
{
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

PopplerDocument* openFile(const std::filesystem::path& file, GError** error)
{
    std::error_code pathError;
    // g_filename_to_uri needs an absolute path; failing to make one ends the open without setting
    // a GError.
    const auto absolute = std::filesystem::absolute(file, pathError);
    if (pathError) {
        return nullptr;
    }
    std::unique_ptr<gchar, GFreeRelease> uri(g_filename_to_uri(absolute.c_str(), nullptr, error));
    if (!uri) {
        return nullptr;
    }
    return poppler_document_new_from_file(uri.get(), nullptr, error);
}

} // namespace

PDFTextReader::PDFTextReader(std::filesystem::path file, const std::string* bytes)
    : file_(std::move(file))
    , bytes_(bytes)
{}

PDFTextReader::~PDFTextReader()
{
    if (document_ != nullptr) {
        g_object_unref(document_);
    }
}

bool PDFTextReader::open()
{
    // opened_ makes a failed open final: later calls answer false without trying again.
    if (opened_) {
        return document_ != nullptr;
    }
    opened_ = true;
    GError* openError = nullptr;
    if (bytes_ != nullptr) {
        // Poppler reading its own file does so in small reads; the bytes qpdf parsed are the same file.
        std::unique_ptr<GBytes, GBytesRelease> data(g_bytes_new_static(bytes_->data(), bytes_->size()));
        document_ = poppler_document_new_from_bytes(data.get(), nullptr, &openError);
    } else {
        document_ = openFile(file_, &openError);
    }
    // The error is discarded; callers learn only whether the open succeeded.
    g_clear_error(&openError);
    if (document_ == nullptr) {
        return false;
    }
    // The page count is read once and bounds every index check below.
    pageCount_ = poppler_document_get_n_pages(document_);
    return true;
}

bool PDFTextReader::hasPage(int index)
{
    if (!open() || index < 0 || index >= pageCount_) {
        return false;
    }
    // The page is loaded and released at once, only to learn whether poppler can load it.
    return PageHandle(poppler_document_get_page(document_, index)) != nullptr;
}

std::optional<std::string> PDFTextReader::text(int index)
{
    if (!open() || index < 0 || index >= pageCount_) {
        return std::nullopt;
    }
    PageHandle page(poppler_document_get_page(document_, index));
    if (!page) {
        return std::nullopt;
    }
    std::unique_ptr<char, GFreeRelease> text(poppler_page_get_text(page.get()));
    if (!text) {
        return std::nullopt;
    }
    // The text is copied into a std::string before the GLib memory is freed.
    return std::string(text.get());
}

} // namespace pallowmere

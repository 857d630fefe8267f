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

} // namespace

PDFTextReader::PDFTextReader(std::filesystem::path file)
    : file_(std::move(file))
{}

PDFTextReader::~PDFTextReader()
{
    if (document_ != nullptr) {
        g_object_unref(document_);
    }
}

bool PDFTextReader::open()
{
    if (opened_) {
        return document_ != nullptr;
    }
    opened_ = true;
    std::error_code error;
    const auto absolute = std::filesystem::absolute(file_, error);
    if (error) {
        return false;
    }
    GError* uriError = nullptr;
    std::unique_ptr<gchar, GFreeRelease> uri(g_filename_to_uri(absolute.c_str(), nullptr, &uriError));
    if (!uri) {
        g_clear_error(&uriError);
        return false;
    }
    GError* openError = nullptr;
    document_ = poppler_document_new_from_file(uri.get(), nullptr, &openError);
    g_clear_error(&openError);
    if (document_ == nullptr) {
        return false;
    }
    pageCount_ = poppler_document_get_n_pages(document_);
    return true;
}

bool PDFTextReader::hasPage(int index)
{
    if (!open() || index < 0 || index >= pageCount_) {
        return false;
    }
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
    return std::string(text.get());
}

} // namespace pallowmere

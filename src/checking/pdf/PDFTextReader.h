#pragma once

#include <filesystem>
#include <optional>
#include <string>

struct _PopplerDocument;

namespace pallowmere {

/// Page text through poppler, opened on first use. Only for files that are not locked.
class PDFTextReader
{
public:
    /// Reads from bytes, the file's contents, when the caller already holds them (they must outlive the
    /// reader); else from the file.
    PDFTextReader(std::filesystem::path file, const std::string* bytes);
    ~PDFTextReader();
    PDFTextReader(const PDFTextReader&) = delete;
    PDFTextReader& operator=(const PDFTextReader&) = delete;

    /// Whether poppler has been asked to open the document.
    bool isOpen() const { return opened_; }
    /// Whether the page at a zero-based index can be read.
    bool hasPage(int index);
    /// The text of the page's content, without annotation appearances, as UTF-8; none when the page
    /// cannot be read or holds no text.
    std::optional<std::string> text(int index);

private:
    bool open();

    std::filesystem::path file_;
    const std::string* bytes_;
    bool opened_ = false;
    _PopplerDocument* document_ = nullptr;
    int pageCount_ = 0;
};

} // namespace pallowmere

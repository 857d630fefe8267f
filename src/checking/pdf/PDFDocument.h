#pragma once

#include "checking/pdf/PDFPage.h"
#include "checking/pdf/StopCheck.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pallowmere {

/// How a file's encryption lets us in.
enum class PDFEncryptionState
{
    notEncrypted,         ///< opens as a PDF and is not encrypted
    ownerPasswordOnly,    ///< encrypted, but opens without a password
    userPasswordRequired, ///< encrypted and stays locked without a password
    unreadable,           ///< cannot be opened as a PDF at all
};

/// The printing and copying permissions an opened document declares.
struct PDFPermissions
{
    bool allowsPrinting = false;
    bool allowsCopying = false;

    bool operator==(const PDFPermissions&) const = default;
};

/// The document information fields the metadata rule can read, as UTF-8. A field is absent when the
/// file does not hold it as a text string.
struct PDFDocumentAttributes
{
    std::optional<std::string> title;
    std::optional<std::string> author;
    std::optional<std::string> subject;
    std::optional<std::string> keywords;
    std::optional<std::string> creator;
    std::optional<std::string> producer;

    bool operator==(const PDFDocumentAttributes&) const = default;
};

/// One font as the font scan reports it.
struct PDFFontUsage
{
    std::string baseFont;           ///< /BaseFont, or the resource key when it has none (UTF-8)
    bool isEmbedded = false;        ///< the descriptor holds a font program (Type 3: always)
    bool hasFontDescriptor = false; ///< a descriptor was found, directly or through a descendant
    int firstPage = 0;              ///< 1-based page where this combination was first seen

    bool operator==(const PDFFontUsage&) const = default;
};

/// The type text of each annotation of a page, in /Annots order; an entry is none when the
/// annotation has no /Subtype name.
using PDFAnnotationTypes = std::vector<std::optional<std::string>>;

/// What the rules and the per-file check ask of an opened document. Used by one thread at a time.
class PDFDocument
{
public:
    virtual ~PDFDocument() = default;

    /// The page count the document reports (never less than the pages it really has).
    virtual int pageCount() const = 0;
    /// How many page objects the file really holds, at most pageCount(): page() and annotationTypes()
    /// give nothing at this index or beyond. Loop over pages up to here, never up to a count that the
    /// file may have inflated; the pages past it count as unread.
    virtual int obtainablePageCount() const { return pageCount(); }
    /// The page at a zero-based index for fact gathering; null when it cannot be read.
    virtual std::unique_ptr<PDFPage> page(int index) const = 0;
    /// The annotation types of the page at a zero-based index; none when that page cannot be obtained.
    virtual std::optional<PDFAnnotationTypes> annotationTypes(int index) const = 0;
    /// The document information fields; none when the document has no information dictionary.
    virtual std::optional<PDFDocumentAttributes> attributes() const = 0;
    /// The fonts the pages use, each combination of name and flags once, in the order first met.
    /// Polls the stop check as forEachPage() does; a stop returns the fonts gathered so far.
    virtual std::vector<PDFFontUsage> scanFonts(const StopCheck& stop) const = 0;
    /// PDFPage::characterCount() of each page by zero-based index up to obtainablePageCount(), 0 for a
    /// page that cannot be obtained, with the text of up to `readers` pages extracted at once; none once
    /// the stop check, polled before each page, asks to stop.
    virtual std::optional<std::vector<int>> characterCounts(int readers, const StopCheck& stop) const;
    /// Reads at once everything the other calls give but page text: the pages' metrics and images,
    /// their annotation types, the information fields and, with withFonts, the fonts; afterwards they
    /// answer from what was read, and scanFonts() without withFonts finds none. A document that parses
    /// its file lazily lets go of it here, so that page text is read without it. False, with nothing
    /// changed, when the stop check, polled before each page, asks to stop.
    virtual bool gatherStructure(bool withFonts, const StopCheck& stop);

    /// Calls visit with each 1-based page number up to obtainablePageCount(), in order, until it
    /// answers false. Polls the stop check before the first page and after every page but the
    /// document's last, which may lie past the pages the file holds; the claimed pages that cannot be
    /// obtained end in one poll for them all. False when a poll asked to stop.
    bool forEachPage(const StopCheck& stop, const std::function<bool(int pageNumber)>& visit) const;
};

/// Everything one open of a file tells: its encryption state, its permissions and, unless it is
/// locked or unreadable, the opened document.
struct PDFOpenedFile
{
    PDFEncryptionState encryption = PDFEncryptionState::unreadable;
    std::optional<PDFPermissions> permissions;
    std::unique_ptr<PDFDocument> document;
};

/// Opens the file once, read-only, and never throws. The stop check is polled inside the document's
/// page walks.
PDFOpenedFile openPDF(const std::filesystem::path& path, const StopCheck& stop = {});

} // namespace pallowmere

#pragma once

#include "checking/pdf/PDFDocumentAttributes.h"
#include "checking/pdf/PDFEncryptionState.h"
#include "checking/pdf/PDFFontUsage.h"
#include "checking/pdf/PDFPage.h"
#include "checking/pdf/PDFPageMetrics.h"
#include "checking/pdf/PDFPermissions.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pallowmere {

/// A cheap poll that answers true once the work on a file should stop.
using PDFStopCheck = std::function<bool()>;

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
    /// Polls isCancelled before the first page and after every page but the last; a stop returns
    /// the fonts gathered so far.
    virtual std::vector<PDFFontUsage> scanFonts(const PDFStopCheck& isCancelled) const = 0;
};

} // namespace pallowmere

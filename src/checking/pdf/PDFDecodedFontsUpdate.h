#pragma once

#include "checking/pdf/PDFResourceWalk.h"
#include "checking/pdf/StopCheck.h"

#include <qpdf/QPDF.hh>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallowmere {

/// An incremental update to append to the file's bytes: every font program and /ToUnicode stream
/// reached from the pages' resources (forms included) written again without its filters, so that
/// poppler, which decodes such a stream again for every page that uses the font, reads it as stored;
/// and the catalog without the output intents that page text has no use for. The update's xref section lists
/// only those objects, under their own numbers and generations, and its trailer points back at the file's
/// own. Every dictionary is qpdf's own text of it, and one whose text would not read back as the same
/// dictionary is left as stored. None when there is nothing to write, when the file is encrypted or
/// linearized, when its last startxref cannot be trusted, when qpdf warned about anything (a repaired
/// file), when a stream cannot be decoded or the streams inflate past the budget, or when stopped.
std::optional<std::string> decodedFontsUpdate(QPDF& qpdf, std::string_view bytes,
                                              const std::vector<QPDFObjectHandle>& pages,
                                              const StopCheck& stop);

/// The same update gathered over several QPDF objects opened in turn on the same bytes, each given the
/// pages it reads: streams met again are decoded once, and the update is what decodedFontsUpdate() gives
/// for all the pages at once.
class DecodedFontsUpdate
{
public:
    explicit DecodedFontsUpdate(std::string_view bytes);

    /// Decodes the streams these pages reach that no earlier call met. False, for good, on anything
    /// that leaves the update none.
    bool addPages(QPDF& qpdf, const std::vector<QPDFObjectHandle>& pages, const StopCheck& stop);
    /// The update, once; qpdf is the object given the last pages.
    std::optional<std::string> finish(QPDF& qpdf);

private:
    bool admits(QPDF& qpdf) const;

    std::string_view bytes_;
    std::optional<std::uint64_t> previous_;
    PDFResourceWalk::FormScanMemo memo_;
    // Each stream met, with its object written again; none for a stream kept as stored.
    std::map<QPDFObjGen, std::optional<std::string>> objects_;
    std::size_t budget_;
    bool failed_ = false;
};

} // namespace pallowmere

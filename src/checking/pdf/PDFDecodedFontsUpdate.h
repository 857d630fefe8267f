#pragma once

#include "checking/pdf/StopCheck.h"

#include <qpdf/QPDF.hh>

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
/// own. None when there is nothing to write, when the file is encrypted or linearized, when its last
/// startxref cannot be trusted, when qpdf warned about anything (a repaired file, a stream it could not
/// decode), or when stopped.
std::optional<std::string> decodedFontsUpdate(QPDF& qpdf, std::string_view bytes,
                                              const std::vector<QPDFObjectHandle>& pages,
                                              const StopCheck& stop);

} // namespace pallowmere

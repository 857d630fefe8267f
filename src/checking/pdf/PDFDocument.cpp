#include "checking/pdf/PDFDocument.h"

#include <algorithm>

namespace pallowmere {

bool PDFDocument::forEachPage(const StopCheck& stop, const std::function<bool(int pageNumber)>& visit) const
{
    const int count = pageCount();
    if (count <= 0) {
        return true;
    }
    if (stop.stopRequested()) {
        return false;
    }
    // The count comes from the file and may be inflated; pages past the page objects it really holds
    // can never be read, so the loop does not follow the count.
    const int last = std::clamp(obtainablePageCount(), 0, count);
    for (int number = 1; number <= last; ++number) {
        if (!visit(number)) {
            return true;
        }
        if (number < count && stop.stopRequested()) {
            return false;
        }
    }
    return !(last == 0 && count > 1 && stop.stopRequested());
}

std::optional<std::vector<int>> PDFDocument::characterCounts(int /*readers*/, const StopCheck& stop) const
{
    std::vector<int> counts(static_cast<std::size_t>(std::clamp(obtainablePageCount(), 0, pageCount())));
    for (std::size_t index = 0; index < counts.size(); ++index) {
        if (stop.stopRequested()) {
            return std::nullopt;
        }
        if (const std::unique_ptr<PDFPage> page = this->page(static_cast<int>(index))) {
            counts[index] = page->characterCount();
        }
    }
    return counts;
}

bool PDFDocument::gatherStructure(bool /*withFonts*/, const StopCheck& stop)
{
    // Plain values are already read.
    return !stop.stopRequested();
}

} // namespace pallowmere

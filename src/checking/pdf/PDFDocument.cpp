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

} // namespace pallowmere

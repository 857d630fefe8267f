#pragma once

#include <exception>

namespace pallowmere {

// The user dismissed the save dialog; nothing was written and nothing should be reported.
class ReceiptSaveCancelled : public std::exception
{
public:
    const char* what() const noexcept override { return "receipt save cancelled"; }
};

} // namespace pallowmere

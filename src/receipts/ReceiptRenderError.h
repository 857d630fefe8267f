#pragma once

#include <exception>

namespace pallowmere {

// The receipt could not be drawn (fonts missing, PDF surface failed). It carries no message: the
// application shows one fixed sentence for every failed receipt.
class ReceiptRenderError : public std::exception
{
public:
    enum class Kind
    {
        renderFailed
    };

    explicit ReceiptRenderError(Kind kind = Kind::renderFailed)
        : errorKind(kind)
    {}

    Kind kind() const noexcept { return errorKind; }
    const char* what() const noexcept override { return "receipt rendering failed"; }

    bool operator==(const ReceiptRenderError& other) const noexcept { return errorKind == other.errorKind; }

private:
    Kind errorKind;
};

} // namespace pallowmere

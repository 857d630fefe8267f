#pragma once

#include <stdexcept>

namespace pallowmere {

// The receipt could not be drawn (fonts missing, PDF surface failed). Its text is for logs only: the
// application shows one fixed sentence for every failed receipt.
class ReceiptRenderError : public std::runtime_error
{
public:
    enum class Code
    {
        renderFailed
    };

    explicit ReceiptRenderError(Code code = Code::renderFailed)
        : std::runtime_error("receipt rendering failed")
        , code_(code)
    {}

    Code code() const noexcept { return code_; }

    friend bool operator==(const ReceiptRenderError& lhs, const ReceiptRenderError& rhs)
    {
        return lhs.code_ == rhs.code_;
    }

private:
    Code code_;
};

} // namespace pallowmere

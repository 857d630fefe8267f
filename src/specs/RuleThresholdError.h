#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace pallowmere {

// Why a threshold draft does not give valid parameters. what() is the label of the entry at fault and a
// sentence, e.g. "Tolerance: Tolerance must be between 0 and 36 points."
class RuleThresholdError : public std::runtime_error
{
public:
    enum class Code
    {
        notEditable,   // the rule's threshold cannot be edited in this version
        invalidNumber, // an entry is not a number in its allowed range
        maxBelowMin,   // the page bounds are the wrong way round
    };

    RuleThresholdError(Code code, std::string field, std::string message);

    Code code() const noexcept { return code_; }
    const std::string& field() const noexcept { return field_; }
    const std::string& message() const noexcept { return message_; }

    friend bool operator==(const RuleThresholdError& lhs, const RuleThresholdError& rhs)
    {
        return lhs.code_ == rhs.code_ && lhs.field_ == rhs.field_ && lhs.message_ == rhs.message_;
    }

private:
    Code code_;
    std::string field_;
    std::string message_;
};

inline RuleThresholdError::RuleThresholdError(Code code, std::string field, std::string message)
    : std::runtime_error(field + ": " + message)
    , code_(code)
    , field_(std::move(field))
    , message_(std::move(message))
{}

} // namespace pallowmere

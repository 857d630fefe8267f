#include "specs/Decimal.h"

#include <stdexcept>
#include <utility>

namespace pallowmere {

Decimal::Decimal(bool negative, std::string digits, int exponent)
    : negative_(negative)
    , digits_(std::move(digits))
    , exponent_(exponent)
{}

Decimal Decimal::fromInt64(std::int64_t)
{
    throw std::logic_error("not yet built");
}

std::optional<Decimal> Decimal::fromDouble(double)
{
    return std::nullopt;
}

std::optional<Decimal> Decimal::fromString(std::string_view)
{
    return std::nullopt;
}

std::optional<std::int64_t> Decimal::int64Value() const
{
    return std::nullopt;
}

double Decimal::doubleValue() const
{
    return 0;
}

std::string Decimal::plainString() const
{
    return "0";
}

} // namespace pallowmere

#pragma once
// The identifier of a record as the link's messages carry it: a JSON number, which is an
// identifier only when it is a whole number from 0 to the largest 32-bit integer. Kept in a
// source of its own without other dependencies, so that its test can build it alone with the
// compiler's checks of conversions out of range.

#include <cstdint>
#include <optional>

namespace net {

// The identifier the number stands for; no value for a number with a fraction, one outside
// the range, an infinity or no number (NaN).
std::optional<std::int32_t> recordId(double value);

}  // namespace net

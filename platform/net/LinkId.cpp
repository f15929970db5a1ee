#include "platform/net/LinkId.h"

#include <cmath>

namespace net {

std::optional<std::int32_t> recordId(double value) {
  // The range first (NaN and the infinities fail it too): only a number within it is
  // converted to an integer.
  if (!(value >= 0 && value <= 2147483647.0) || value != std::floor(value)) return std::nullopt;
  return std::int32_t(value);
}

}  // namespace net

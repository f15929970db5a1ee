// The identifier of a record in a message: whole numbers from 0 to the largest 32-bit
// integer are identifiers; every other number is refused without being converted (this
// program is built so that a conversion out of range ends it).
#include "platform/net/LinkId.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(RecordId, WholeNumbersWithinTheRangeAreIdentifiersAndNothingElseIs) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* what;
    double value;
    std::optional<std::int32_t> id;
  } cases[] = {
      {"0", 0.0, 0},
      {"-0", -0.0, 0},
      {"1", 1.0, 1},
      {"7", 7.0, 7},
      {"2^31-1", 2147483647.0, 2147483647},
      {"2^31-2", 2147483646.0, 2147483646},
      {"2^31", 2147483648.0, std::nullopt},
      {"2^31-0.5", 2147483646.5, std::nullopt},
      {"2^32-1", 4294967295.0, std::nullopt},
      {"2^32", 4294967296.0, std::nullopt},
      {"-1", -1.0, std::nullopt},
      {"-2^31", -2147483648.0, std::nullopt},
      {"-2^31-1", -2147483649.0, std::nullopt},
      {"0.5", 0.5, std::nullopt},
      {"-0.5", -0.5, std::nullopt},
      {"7.25", 7.25, std::nullopt},
      {"the smallest double", std::numeric_limits<double>::denorm_min(), std::nullopt},
      {"2^63", 9223372036854775808.0, std::nullopt},
      {"-2^63", -9223372036854775808.0, std::nullopt},
      {"2^64", 18446744073709551616.0, std::nullopt},
      {"-2^64", -18446744073709551616.0, std::nullopt},
      {"1e300", 1e300, std::nullopt},
      {"-1e300", -1e300, std::nullopt},
      {"the largest double", std::numeric_limits<double>::max(), std::nullopt},
      {"the lowest double", std::numeric_limits<double>::lowest(), std::nullopt},
      {"infinity", inf, std::nullopt},
      {"-infinity", -inf, std::nullopt},
      {"NaN", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {"-NaN", -std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {"a signalling NaN", std::numeric_limits<double>::signaling_NaN(), std::nullopt},
  };
  for (const auto& k : cases) EXPECT_EQ(net::recordId(k.value), k.id) << k.what;
}

}  // namespace

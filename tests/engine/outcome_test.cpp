#include "engine/base/outcome.hpp"

#include <gtest/gtest.h>

namespace dz {
namespace {

// A success has no reason to read, and a failure keeps an empty reason as a
// failure all the same.
TEST(Outcome, SuccessReadsAsNoReasonAndAFailureStaysOneWhateverItsReason) {
    Outcome success = Outcome::success();
    EXPECT_TRUE(success.ok());
    EXPECT_TRUE(success.reason().empty());
    for (const Text& reason : {Text(u"not a regular file"), Text()}) {
        Outcome failure = Outcome::failure(reason);
        EXPECT_FALSE(failure.ok());
        EXPECT_EQ(failure.reason(), reason);
    }
}

} // namespace
} // namespace dz

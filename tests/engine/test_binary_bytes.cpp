// The binary-byte check that the binary skip and the Auto format rest on: every byte value,
// at every place of a run long enough for the 16-byte steps and the tail after them.
#include <gtest/gtest.h>

#include <string>

#include "Binary_bytes.h"

TEST(BinaryBytes, EveryValueAtEveryPlaceIsJudgedByTheTable) {
    for (int value = 0; value < 256; ++value) {
        for (size_t at = 0; at < 40; ++at) {
            std::string run(40, 'a');
            run[at] = static_cast<char>(value);
            const auto* bytes = reinterpret_cast<const unsigned char*>(run.data());
            ASSERT_EQ(holds_binary_byte(bytes, run.size()), binary_bytes[value]) << value << " at " << at;
            // Left just outside the part looked at, it does not count.
            ASSERT_FALSE(holds_binary_byte(bytes, at)) << value << " at " << at;
        }
    }
    EXPECT_TRUE(binary_bytes[1] && binary_bytes[8] && binary_bytes[14] && binary_bytes[31] && binary_bytes[127]);
    EXPECT_FALSE(binary_bytes[0] || binary_bytes[9] || binary_bytes[13] || binary_bytes[32] || binary_bytes[128]);
}

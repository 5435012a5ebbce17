// The binary-byte check that the binary skip and the Auto format rest on: every byte value,
// at every place of a run long enough for the 64-byte and 16-byte steps and the tail after
// them, in both the form the processor picks and the narrow one it falls back on.
#include <gtest/gtest.h>

#include <string>

#include "input/binary_bytes.h"

namespace {

struct binary_check_form {
    const char* name;
    bool (*check)(const unsigned char*, size_t);
};

class BinaryBytes : public testing::TestWithParam<binary_check_form> {};

TEST_P(BinaryBytes, EveryValueAtEveryPlaceIsJudgedByTheTable) {
    const auto check = GetParam().check;
    constexpr size_t length = 150;  // two 64-byte steps, a 16-byte step and a tail of 6
    for (int value = 0; value < 256; ++value) {
        for (size_t at = 0; at < length; ++at) {
            std::string run(length, 'a');
            run[at] = static_cast<char>(value);
            const auto* bytes = reinterpret_cast<const unsigned char*>(run.data());
            ASSERT_EQ(check(bytes, run.size()), binary_bytes[value]) << value << " at " << at;
            // Left just outside the part looked at, it does not count.
            ASSERT_FALSE(check(bytes, at)) << value << " at " << at;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, BinaryBytes,
                         testing::Values(binary_check_form{"picked", holds_binary_byte},
                                         binary_check_form{"plain", holds_binary_byte_plain}),
                         [](const testing::TestParamInfo<binary_check_form>& info) { return info.param.name; });

TEST(BinaryBytesTable, NamesTheControlCodesAndDel) {
    EXPECT_TRUE(binary_bytes[1] && binary_bytes[8] && binary_bytes[14] && binary_bytes[31] && binary_bytes[127]);
    EXPECT_FALSE(binary_bytes[0] || binary_bytes[9] || binary_bytes[13] || binary_bytes[32] || binary_bytes[128]);
}

}  // namespace

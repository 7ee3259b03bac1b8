#include "tools/tvx/CodeBuilder.h"

#include <gtest/gtest.h>

using namespace qorex::tvx;

TEST(CodeBuilder, RefusesUnboundLabelsAndOffsetsBeyondS24)
{
    {
        CodeBuilder code;
        code.branch(0x10, code.newLabel());
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(code.finish(bytes, error));
        EXPECT_EQ(error, "label used but not bound");
    }
    // A backward jump of 2^23 + 4 bytes does not fit; one of exactly -2^23 does.
    for (uint32_t filler : {(1u << 23) - 4, 1u << 23}) {
        CodeBuilder code;
        CodeBuilder::Label top = code.newLabel();
        ASSERT_TRUE(code.bind(top));
        ASSERT_FALSE(code.bind(top));
        for (uint32_t i = 0; i < filler; ++i)
            code.op(0x02);
        code.branch(0x10, top);
        std::vector<uint8_t> bytes;
        std::string error;
        bool fits = filler == (1u << 23) - 4;
        EXPECT_EQ(code.finish(bytes, error), fits) << error;
        if (fits) {
            EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 3, bytes.end()), (std::vector<uint8_t> {0x00, 0x00, 0x80}));
        } else {
            EXPECT_EQ(error, "branch offset -8388612 does not fit in 24 bits");
        }
    }
}

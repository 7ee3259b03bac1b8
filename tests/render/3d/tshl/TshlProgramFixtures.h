#pragma once
// Test programs from the text form, and the checks run on them with the
// player's messages.

#include "render/3d/tshl/TshlProgramInfo.h"
#include "tools/tshl/TshlAssembler.h"
#include "tools/tshl/TshlCheck.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace render::test {

inline std::vector<uint8_t> assembled(const std::string& text)
{
    tshltool::AssembleResult result = tshltool::assembleTshl(text);
    EXPECT_TRUE(result.ok()) << result.error << "\n" << text;
    return result.bytes;
}

// A parameterised case's test name: its 'name' with every other character
// than a letter or digit as "_".
template <class Case>
std::string caseName(const testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

inline TshlProgramInfo summaryOf(const std::string& text)
{
    const std::vector<uint8_t> program = assembled(text);
    TshlProgramInfo info;
    TshlProgramInfo::build(program, info);
    return info;
}

} // namespace render::test

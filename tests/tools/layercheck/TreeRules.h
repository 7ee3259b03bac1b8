/*
 * Gives tests the tree's real layering: treeRules passes the file's bytes from readFile to the
 * parser and returns the result by value.
 */
#pragma once
// The tree's own rules file (QX_LAYER_RULES), read and parsed.

#include "tools/layercheck/LayerRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qorex::layercheck::test {

inline std::string readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline LayerRules treeRules()
{
    std::string error;
    std::optional<LayerRules> rules = LayerRules::parse(readFile(QX_LAYER_RULES), error);
    EXPECT_TRUE(rules) << error;
    // A failed parse is recorded as a test failure, but the caller still runs on, with
    // default-constructed rules.
    return rules ? *rules : LayerRules();
}

} // namespace qorex::layercheck::test

#pragma once
// Generates blocks from declaration text for the declgen tests. Test blocks
// use the builtin block's declarations (QX_BUILTIN_DECLS_DIR), so that they
// can name Object, int, String and the other builtin types.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/declgen/BlockGenerator.h"

namespace qorex::declgen::test {

inline std::vector<std::string> builtinDeclPaths()
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(QX_BUILTIN_DECLS_DIR))
        if (entry.path().extension() == ".decl")
            paths.push_back(entry.path().string());
    return paths;
}

// The builtin block's files in their build order (class-id order).
inline std::vector<DeclSource> builtinSources()
{
    static const char* const kFiles[] = {"Object", "Primitives", "Array", "Vector", "MethodClosure", "Math",
        "Errors", "Date", "RegExp", "JSON", "XML", "Utils", "Globals"};
    std::vector<std::string> paths;
    for (const char* f : kFiles)
        paths.push_back(std::string(QX_BUILTIN_DECLS_DIR) + "/" + f + ".decl");
    auto sources = readSources(paths);
    EXPECT_TRUE(std::holds_alternative<std::vector<DeclSource>>(sources));
    return std::get<0>(sources);
}

inline GenerateResult generateTestBlock(const std::string& text, const std::string& file = "test.decl")
{
    return generateBlock("test", {{file, text}}, builtinSources());
}

} // namespace qorex::declgen::test

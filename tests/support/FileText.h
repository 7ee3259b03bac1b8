#pragma once
// A test's whole-file reads and writes (bytes as they are; a missing file
// reads empty).

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qx::test {

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace qx::test

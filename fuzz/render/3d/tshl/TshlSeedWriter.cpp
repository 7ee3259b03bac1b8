// Writes the fuzz targets' seeds: every text program of the tool's tests,
// assembled into <folder>/<name>.tshl; for the summary target, a vertex and
// fragment pair joined behind their split byte.

#include "tools/tshl/TshlAssembler.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> assembleFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    tshltool::AssembleResult result = tshltool::assembleTshl(text);
    if (!result.ok())
        std::cerr << path.string() << ": " << result.error << "\n";
    return result.bytes;
}

void write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: tshl_seed_writer VALIDATE-FOLDER SUMMARY-FOLDER\n";
        return 2;
    }
    std::vector<std::vector<uint8_t>> vertices, fragments;
    for (const auto& entry : std::filesystem::directory_iterator(QX_TSHL_PROGRAMS)) {
        if (entry.path().extension() != ".txt")
            continue;
        const std::vector<uint8_t> bytes = assembleFile(entry.path());
        if (bytes.empty())
            return 1;
        write(std::filesystem::path(argv[1]) / (entry.path().stem().string() + ".tshl"), bytes);
        (bytes.size() > 6 && bytes[6] == 1 ? fragments : vertices).push_back(bytes);
    }
    int written = 0;
    for (const auto& vertex : vertices)
        for (const auto& fragment : fragments) {
            // The split byte counts four bytes a step: pad the vertex program to a multiple of 4.
            std::vector<uint8_t> seed {uint8_t((vertex.size() + 3) / 4)};
            seed.insert(seed.end(), vertex.begin(), vertex.end());
            seed.resize(1 + size_t(seed[0]) * 4, 0);
            seed.insert(seed.end(), fragment.begin(), fragment.end());
            write(std::filesystem::path(argv[2]) / ("pair-" + std::to_string(written++) + ".bin"), seed);
        }
    return 0;
}

#pragma once
// Test support: files of the unpacked Go test images, temporary files, and
// the reference tools run as separate processes.

#include <cstdint>
#include <string>
#include <vector>

namespace imagetest {

using Bytes = std::vector<uint8_t>;

// A file below the Go source tree of golang-1.19-src ("image/testdata/video-001.jpeg").
std::string goTestFile(const std::string& relative);
Bytes readFile(const std::string& path);
void writeFile(const std::string& path, const Bytes& bytes);
// A fresh path in the test's temporary folder.
std::string tempPath(const std::string& name);

// Runs a shell command; its standard output, and whether it exited with 0
// (or, with 'allowWarnings', with 2, a warning exit of the libjpeg tools).
struct ToolResult {
    bool ran;
    Bytes output;
};
ToolResult runTool(const std::string& command, bool allowWarnings = false);

// A binary PPM (P6) or PGM (P5) of maximum 255, as 0xAARRGGBB words.
struct Pnm {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> argb;
};
bool parsePnm(const Bytes& bytes, Pnm& out);

} // namespace imagetest

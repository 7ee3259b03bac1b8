/*
 * Runs the reference decoders and encoders as child processes and turns their output into pixels
 * that tests can compare. Bytes come from a file or from a tool's standard output into a vector,
 * and parsePnm then widens grey or RGB samples to opaque 32-bit words. A file that cannot be read
 * gives an empty vector, and a failed tool or parse gives a false flag, so callers have to check
 * both.
 */
#include "tests/player/loading/images/OracleTools.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace imagetest {

std::string goTestFile(const std::string& relative) { return std::string(QX_GO_SRC_DIR) + "/" + relative; }

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The process id keeps test programs that run at the same time from overwriting each other's
// files.
std::string tempPath(const std::string& name)
{
    return qx::test::temporaryPath("qx_images_" + std::to_string(getpid()) + "_" + name);
}

ToolResult runTool(const std::string& command, bool allowWarnings)
{
    ToolResult result { false, {} };
    FILE* pipe = qx::test::openToolOutput(command.c_str(), "r");
    if (!pipe)
        return result;
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.insert(result.output.end(), buffer, buffer + n);
    int status = qx::test::closeToolOutput(pipe);
    // A tool ended by a signal has no exit code; -1 keeps it from passing as a success or as a
    // warning.
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.ran = code == 0 || (allowWarnings && code == 2);
    return result;
}

namespace {

bool readNumber(const Bytes& b, size_t& at, int32_t& out)
{
    while (at < b.size() && (b[at] == ' ' || b[at] == '\n' || b[at] == '\r' || b[at] == '\t' || b[at] == '#')) {
        if (b[at] == '#')
            while (at < b.size() && b[at] != '\n')
                ++at;
        else
            ++at;
    }
    if (at >= b.size() || b[at] < '0' || b[at] > '9')
        return false;
    out = 0;
    while (at < b.size() && b[at] >= '0' && b[at] <= '9')
        out = out * 10 + (b[at++] - '0');
    return true;
}

} // namespace

bool parsePnm(const Bytes& b, Pnm& out)
{
    if (b.size() < 2 || b[0] != 'P' || (b[1] != '5' && b[1] != '6'))
        return false;
    int channels = b[1] == '6' ? 3 : 1;
    size_t at = 2;
    int32_t maxValue = 0;
    if (!readNumber(b, at, out.width) || !readNumber(b, at, out.height) || !readNumber(b, at, maxValue) || maxValue != 255)
        return false;
    // A single whitespace byte ends the header. Skipping more would swallow samples whose value
    // happens to be 10 or 32.
    ++at;
    size_t count = size_t(out.width) * size_t(out.height);
    if (b.size() - at < count * channels)
        return false;
    out.argb.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = b.data() + at + i * channels;
        uint32_t r = p[0], g = channels == 3 ? p[1] : p[0], bl = channels == 3 ? p[2] : p[0];
        out.argb[i] = 0xFF000000u | r << 16 | g << 8 | bl;
    }
    return true;
}

} // namespace imagetest

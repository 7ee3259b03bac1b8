/*
 * Runs other programs through the shell and exchanges text with them by way of temporary files.
 * runTool writes the input to one file, redirects the command to read it and to write a second,
 * then reads that one back as lines and removes both.
 */
#include "tests/vm/core/numbers/ExternalTool.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace qorex::testing {

namespace {

std::string temporaryPath()
{
    std::string pathText = qx::test::temporaryPath("qx-numbers-XXXXXX");
    // mkstemp writes the final name over the X characters, so it needs the string's own writable
    // buffer.
    char* path = pathText.data();
    int fd = mkstemp(path);
    if (fd < 0)
        return {};
    // Only the name is needed from here on; the file stays, which keeps the name taken.
    close(fd);
    return path;
}

} // namespace

std::string hexBytes(const std::string& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Unsigned, so that 0xE9 shifts to 14 and gives "e9" and does not become a negative index.
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

bool toolAvailable(const char* program)
{
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return qx::test::shell(command.c_str()) == 0;
}

std::optional<std::vector<std::string>> runTool(const std::string& command, const std::vector<std::string>& input)
{
    std::string inPath = temporaryPath();
    std::string outPath = temporaryPath();
    if (inPath.empty() || outPath.empty())
        return std::nullopt;
    {
        // The inner scope closes the stream, which flushes the lines before the command reads
        // them.
        std::ofstream in(inPath);
        for (const auto& line : input)
            in << line << '\n';
    }
    std::string full = command + " < " + inPath + " > " + outPath;
    int status = qx::test::shell(full.c_str());
    std::optional<std::vector<std::string>> lines;
    if (status == 0) {
        // A successful run without output gives an empty list, which differs from no list at all,
        // the sign of failure.
        lines.emplace();
        std::ifstream out(outPath);
        std::string line;
        while (std::getline(out, line))
            lines->push_back(line);
    }
    std::remove(inPath.c_str());
    std::remove(outPath.c_str());
    return lines;
}

std::string testFile(const char* name)
{
    std::string path = QX_NUMBERS_TEST_DIR;
    path += '/';
    path += name;
    return path;
}

} // namespace qorex::testing

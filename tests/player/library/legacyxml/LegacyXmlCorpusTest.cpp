// XMLDocument against Python's xml.dom.minidom over real XML files of
// Debian packages (iso-codes, shared-mime-info's freedesktop.org.xml,
// fontconfig's conf.d): the same elements, attributes and decoded texts,
// and the text toString writes parses back to the same tree.

#include "tests/player/vm/HostScript.h"

#include "vm/core/objects/OxmObject.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace qorex;

std::vector<std::string> corpus()
{
    std::vector<std::string> files;
    auto add = [&](const std::filesystem::path& dir, const std::string& extension) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
            if (entry.path().extension() == extension)
                files.push_back(entry.path().string());
        }
    };
    add("/usr/share/xml/iso-codes", ".xml");
    add("/etc/fonts/conf.d", ".conf");
    if (std::filesystem::exists("/usr/share/mime/packages/freedesktop.org.xml"))
        files.push_back("/usr/share/mime/packages/freedesktop.org.xml");
    std::sort(files.begin(), files.end());
    return files;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string minidomDump(const std::string& path)
{
    const std::string command = "python3 " LEGACYXML_TEST_DIR "/minidom_dump.py '" + path + "'";
    std::string out;
    FILE* pipe = qx::test::openToolOutput((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return "popen failed";
    char buffer[65536];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    return qx::test::closeToolOutput(pipe) == 0 ? out : "minidom failed";
}

// The dump with each run of text lines made one: written back without its
// comments, a document has one text where a comment stood between two.
std::string mergedTexts(const std::string& dump)
{
    std::string out;
    std::istringstream lines(dump);
    bool inText = false;
    for (std::string line; std::getline(lines, line);) {
        const bool text = line.rfind("T ", 0) == 0;
        if (text && inText)
            out += line.substr(2);
        else
            out += (out.empty() ? "" : "\n") + line;
        inText = text;
    }
    return out;
}

std::string escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

// The same lines as minidom_dump.py, read through the nodes' script
// properties. A DOM document has no text children, so the document's own
// (the white space around its element) are left out.
void dump(HostRun& run, Atom node, std::string& out, bool top = true)
{
    for (Atom child = run.get(node, "firstChild"); child != kNullObjectAtom; child = run.get(child, "nextSibling")) {
        if (top && run.asText(run.get(child, "nodeType")) != "1")
            continue;
        if (run.asText(run.get(child, "nodeType")) == "1") {
            out += "E " + run.asText(run.get(child, "nodeName")) + "\n";
            OxmObject* attributes = atomPointer<OxmObject>(run.get(child, "attributes"));
            std::vector<std::pair<std::string, std::string>> pairs;
            for (int32_t i = attributes->nextNameIndex(0); i > 0; i = attributes->nextNameIndex(i))
                pairs.emplace_back(run.asText(attributes->nextName(i)), run.asText(attributes->nextValue(i)));
            std::sort(pairs.begin(), pairs.end());
            for (const auto& [name, value] : pairs)
                out += "A " + name + "=" + escape(value) + "\n";
            dump(run, child, out, false);
            out += "/E\n";
        } else {
            out += "T " + escape(run.asText(run.get(child, "nodeValue"))) + "\n";
        }
    }
}

TEST(LegacyXmlCorpus, TreesEqualMinidomsAndSurviveAWriteAndAParse)
{
    const std::vector<std::string> files = corpus();
    if (files.empty())
        GTEST_SKIP() << "none of the corpus packages is installed";
    PlayerFixture fixture;
    BoundPlayer bound(fixture);
    HostRun run(bound);
    bound.enter([&] { ASSERT_TRUE(bound.load(kHostProgram, true)); });
    int compared = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string expected = minidomDump(file);
        // Some of Debian's iso-codes files hold a bare "&": minidom refuses them.
        if (expected == "minidom failed") {
            std::printf("not well-formed, left out: %s\n", file.c_str());
            continue;
        }
        ASSERT_EQ(expected.rfind("E ", 0), 0u) << expected.substr(0, 200);
        ++compared;
        bound.enter([&] {
            Atom doc = kNullObjectAtom;
            Thrown raised = bound.raisedBy([&] { doc = run.doc(readFile(file)); });
            ASSERT_FALSE(raised.raised) << raised.id;
            std::string got;
            dump(run, doc, got);
            EXPECT_EQ(got, expected);
            // toString drops comments and declarations' own syntax, not the tree.
            Atom again = kNullObjectAtom;
            raised = bound.raisedBy([&] { again = run.doc(run.toString(doc)); });
            ASSERT_FALSE(raised.raised) << raised.id;
            std::string reparsed;
            dump(run, again, reparsed);
            EXPECT_EQ(mergedTexts(reparsed), mergedTexts(expected));
        });
    }
    EXPECT_GT(compared, int(files.size()) / 2);
}

} // namespace
} // namespace coreplayer::test

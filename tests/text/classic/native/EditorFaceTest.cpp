// The native editor's face: generic names, the alias table's styled faces
// in the installed fonts standing in for them, and families the table does
// not list. The installed font of each PostScript name is fontconfig's
// answer (under the test's FONTCONFIG_FILE), asked of fc-list.

#include "text/classic/engine/ECharFormat.h"
#include "text/classic/native/EditorFace.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace textinput {
namespace {

using coreplayer::text::ECharFormat;

// fc-list's family of the font whose PostScript name is 'name' (the first
// family name), "" when there is none.
std::string fcListFamily(const std::string& name)
{
    const std::string command = "fc-list ':postscriptname=" + name + "' family 2>/dev/null";
    std::FILE* pipe = qx::test::openToolOutput(command.c_str(), "r");
    if (!pipe)
        return "";
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    qx::test::closeToolOutput(pipe);
    const size_t end = out.find_first_of(",\n");
    return out.substr(0, end);
}

TEST(EditorFace, StyledFacesOfTheAliasTableAndOtherFamilies)
{
    constexpr uint32_t B = ECharFormat::kBold, I = ECharFormat::kItalic;
    const struct {
        const char* family;
        bool bold, italic;
        const char* installed;   // the stand-in's PostScript name; null: not in the table
        uint32_t style;
        const char* mapped;      // the family asked of the device fonts without a stand-in
    } cases[] = {
        {"_sans", false, false, "LiberationSans", 0, "Helvetica"},
        {"_SANS", true, false, "LiberationSans-Bold", B, "Helvetica"},          // generic names ignore ASCII case
        {"_sans", true, true, "LiberationSans-BoldItalic", B | I, "Helvetica"},
        {"Arial", false, true, "LiberationSans-Italic", I, "Arial"},
        {"_serif", true, false, "LiberationSerif-Bold", B, "Times New Roman"},
        {"Georgia", true, true, "DejaVuSerif-BoldItalic", B | I, "Georgia"},
        {"Helvetica Neue", true, false, "LiberationSans-Bold", B, "Helvetica Neue"},
        {"Marker Felt", true, false, "DejaVuSans-Bold", B, "Marker Felt"},      // "Wide" is its bold face
        // No italic face in the table: the family with the style wanted.
        {"Helvetica Neue", false, true, nullptr, I, "Helvetica Neue"},
        // Not listed (the table is case-sensitive), or not a phone family.
        {"arial", true, false, nullptr, B, "arial"},
        {"DejaVu Serif", false, true, nullptr, I, "DejaVu Serif"},
        {"", false, false, nullptr, 0, ""},
    };
    int installedSeen = 0;
    for (const auto& c : cases) {
        const std::string label = std::string(c.family) + (c.bold ? " bold" : "") + (c.italic ? " italic" : "");
        const EditorFace face = editorFace(c.family, c.bold, c.italic);
        EXPECT_EQ(face.style, c.style) << label;
        // A stand-in the fonts in use do not have: the family by its name.
        const std::string installed = c.installed ? fcListFamily(c.installed) : "";
        installedSeen += !installed.empty();
        EXPECT_EQ(face.family, installed.empty() ? c.mapped : installed) << label;
    }
    // The project's fonts hold DejaVu and Noto, so some stand-ins are found.
    EXPECT_GE(installedSeen, 2);
}

} // namespace
} // namespace textinput

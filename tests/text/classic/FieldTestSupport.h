#pragma once
// Text fields of writer movies: a movie in the text form (the DejaVu-made
// font line among its tags) run for one frame, its edit text at depth 1
// given a field, and a clipboard and script side held in the test.

#include "player/display/legacyclip/LegacyClips.h"
#include "tests/player/display/runner/RunnerTestSupport.h"
#include "tests/player/display/text/StaticTextMovies.h"
#include "text/classic/engine/EDevice.h"
#include "text/classic/engine/RichEdit.h"
#include "text/classic/view/EditTextKind.h"
#include "tools/qvx/QvxText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace coreplayer::test {

// The DefineFont version=3 line the build wrote from DejaVu Sans (font id 1,
// name "DejaVu Sans").
inline const std::string& dejaVuFontLine()
{
    static const std::string line = [] {
        std::ifstream in(QX_DEJAVU_FONT_LINE);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }();
    return line;
}

// The script side of a field with a display object: records the text
// events and cancels them when asked.
class RecordingScriptSide final : public text::FieldScriptSide {
public:
    bool hasDisplayObject(const text::RichEdit&) const override { return true; }
    bool dispatchTextInput(text::RichEdit&, const std::string& utf8) override
    {
        events.push_back(utf8);
        return cancel;
    }
    std::vector<std::string> events;
    bool cancel = false;
};

// A movie of 'version' with the DejaVu font and the tags in 'lines', one
// edit text placed at depth 1 after the first frame.
class FieldMovie {
public:
    FieldMovie(int32_t version, const std::string& lines, bool withFont = true) : fixture(version)
    {
        // Edit text is placed as the player places it, by its text layer's record.
        text::installEditTextKind();
        const std::string text = "movie version=" + std::to_string(version) + " frame=0,8000,0,6000 rate=12\n"
            + (withFont ? dejaVuFontLine() : std::string()) + lines + "\nShowFrame\nEnd\n";
        qvx::TextMovie movie = qvx::readMovieText(text);
        ScriptPlayer* loaded = fixture.load(movie.writer);
        if (!loaded)
            return;
        loaded->advanceFrame();
        node = childAtDepth(loaded->displayNode(), 1);
        services.clipboard = &clipboard;
    }

    // A field for the node at depth 1 (the edit text).
    text::RichEdit* field()
    {
        return node ? text::RichEdit::create(node->collector(), node, &services) : nullptr;
    }
    CorePlayer* player() { return fixture.tree.player; }

    RunnerFixture fixture;
    // The legacy engine's clips, which bound variables resolve through.
    LegacyClips clips { *fixture.tree.player };
    SObject* node = nullptr;
    text::MemoryClipboard clipboard;
    text::FieldServices services;
};

// The units as stored, breaks included.
inline std::u16string fieldText(const text::RichEdit& f)
{
    std::u16string out;
    for (int32_t i = 0; i < f.lineCount(); ++i)
        for (int32_t c = 0; c < f.line(i).count(); ++c)
            out += char16_t(f.line(i).at(c).code);
    return out;
}

// The text of every line, breaks as stored.
inline std::vector<std::u16string> lineTexts(const text::RichEdit& f)
{
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < f.lineCount(); ++i) {
        std::u16string l;
        for (int32_t c = 0; c < f.line(i).count(); ++c)
            l += char16_t(f.line(i).at(c).code);
        out.push_back(l);
    }
    return out;
}

// Characters of the first formats.
inline std::vector<text::EChar> charsOf(const std::u16string& s)
{
    std::vector<text::EChar> out;
    for (char16_t c : s)
        out.push_back({ uint16_t(c), 0, 0 });
    return out;
}

// Every test leaves no device pass open.
class FieldTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(text::EDevice::openPasses(), 0); }
};

} // namespace coreplayer::test

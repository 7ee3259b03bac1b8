// htmlText through a wrapped, multiline HTML text field: the input is
// tokenized on its own, imported, exported and the export imported again,
// then taken as plain text and read back. Nothing may crash, hang or read
// past the input. The first byte picks the movie version (10 or 7, whose
// white-space and FONT-closing rules differ); the rest is the text.
// Seeds: the HTML writer fixtures of tests/text/classic/HtmlTextTest.cpp
// are good ones; any htmlText will do. Run with FONTCONFIG_FILE naming the
// project's fontconfig file (the field measures with device fonts).

#include "fuzz/text/classic/HtmlFieldWorld.h"
#include "legacy/formats/XMLTokenizer.h"
#include "player/core/player/CorePlayer.h"
#include "text/classic/engine/EDevice.h"
#include "text/classic/engine/RichEdit.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using namespace coreplayer;

namespace {

using World = fuzz::HtmlFieldWorld;

World* g_worlds[2];

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 16))
        return 0;
    const int which = data[0] & 1;
    if (!g_worlds[which])
        g_worlds[which] = new World(which ? 7 : 10);
    text::RichEdit& field = *g_worlds[which]->field;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

    legacy::XMLTokenizer tokenizer;
    tokenizer.setInput(input, field.getMovieVersion(), data[0] & 2, data[0] & 4);
    tokenizer.setCondenseWhite(data[0] & 8);
    legacy::XMLToken token;
    for (size_t n = 0; n <= input.size() && tokenizer.next(token) == legacy::XMLTokenizer::Result::Token; ++n) {
        int32_t v = 0;
        double d = 0;
        (void)token.intAttribute("size", v);
        (void)token.numberAttribute("letterspacing", d);
    }

    field.condenseWhite = data[0] & 8;
    field.flags |= text::RichEdit::kHtml;
    field.importHtml(input, true);
    const std::string html = field.getHtmlText();
    field.importHtml(html, true);
    (void)field.getHtmlText();
    (void)field.exportHtml(1, field.length() - 1);
    field.flags &= ~text::RichEdit::kHtml;
    field.importHtml(input, true);
    (void)field.getTextRange(0, field.length(), "\n");
    if (text::EDevice::openPasses() != 0)
        __builtin_trap();
    return 0;
}

// Random editing of a wrapped multiline field: the input is a stream of
// key, pointer and composition events. After each one the field must
// still hold together: its length is the sum of its lines' counts, a
// paragraph break only ever ends a line, the caret never sits between the
// halves of a surrogate pair, and no device pass is left open.
//
// Input: events, each an operation byte and its arguments:
//   0 special key: id byte (mod 18, 0 meaning space), modifier bits byte
//   1 character key: 16-bit code, modifier bits byte
//   2 pointer: kind byte (mod 3), x and y (16 bits each, signed), clicks byte (mod 4)
//   3 composition: length byte (mod 4), that many 16-bit units, start and end bytes
//   4 commit of the composition: length byte (mod 4), that many 16-bit units
//   5 focus: byte (odd: gained)
//   6 drag scroll step

#include "player/core/input/ZolvoKey.h"
#include "player/core/player/CorePlayer.h"
#include "tests/player/display/runner/RunnerTestSupport.h"
#include "text/classic/engine/EDevice.h"
#include "text/classic/engine/RichEdit.h"
#include "text/classic/fonts/DeviceFonts.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace coreplayer;

namespace {

constexpr uint16_t kTextId = 701;

struct World {
    World()
    {
        qvx::QvxWriter w(10, {0, 8000, 0, 6000}, 12 << 8);
        w.showFrame().end();
        movie = f.load(w);
        movie->advanceFrame();
    }
    test::RunnerFixture f {10};
    ScriptPlayer* movie = nullptr;
    text::MemoryClipboard clipboard;
};

World* g_world;

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) { }
    bool more() const { return m_at < m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t word()
    {
        const uint16_t lo = byte();
        return uint16_t(lo | byte() << 8);
    }
    std::u16string units(size_t n)
    {
        std::u16string s;
        for (size_t i = 0; i < n; ++i)
            s += char16_t(word());
        return s;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

ZolvoKey keyOf(int32_t id, bool special, uint8_t bits)
{
    KeyModifiers m;
    m.shift = bits & 4;
    m.control = bits & 1;
    m.alt = bits & 2;
    m.command = bits & 8;
    return ZolvoKey(id, special, m);
}

void check(text::RichEdit& f)
{
    int32_t total = 0;
    for (int32_t i = 0; i < f.lineCount(); ++i) {
        const text::ELine& l = f.line(i);
        total += l.count();
        for (int32_t c = 0; c + 1 < l.count(); ++c)
            if (text::isParagraphBreak(l.at(c).code))
                __builtin_trap();
    }
    if (total != f.length())
        __builtin_trap();
    for (int32_t pos : {f.selectionBegin(), f.selectionEnd()}) {
        if (pos < 0 || pos > f.length())
            __builtin_trap();
        int32_t lineIndex = 0, offset = 0;
        f.findLineOfChar(pos, lineIndex, offset);
        if (offset > 0 && lineIndex < f.lineCount() && offset < f.line(lineIndex).count()
            && text::isHighSurrogate(f.line(lineIndex).at(offset - 1).code)
            && text::isLowSurrogate(f.line(lineIndex).at(offset).code))
            __builtin_trap();
    }
    if (text::EDevice::openPasses() != 0)
        __builtin_trap();
}

} // namespace

// Device fonts come from the project's fontconfig file (unless
// FONTCONFIG_FILE names another): the machine's own configuration leaks
// a little of what it parses, which the leak checker reports. It is loaded
// once for the process, here rather than inside the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
#ifdef QX_FONTCONFIG_FILE
    setenv("FONTCONFIG_FILE", QX_FONTCONFIG_FILE, 0);
#endif
    text::DeviceFontCache().font("_sans", 12, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 12))
        return 0;
    if (!g_world || g_world->f.tree.player->contentAborted()) {
        delete g_world;
        g_world = new World;
    }
    World& w = *g_world;
    CorePlayer* player = w.f.tree.player;
    auto* edit = new MovieCharacter(w.movie, kTextId, kCharEditText, 37);
    edit->bounds = {0, 4000, 0, 1200};
    SObject* node = SObject::create(player->gc(), player);
    node->setCharacter(edit, true);
    node->setScriptThread(w.movie);
    w.movie->displayNode()->insertChild(node, 1);
    node->setParent(w.movie->displayNode());

    text::FieldServices services;
    services.clipboard = &w.clipboard;
    text::RichEdit* field = text::RichEdit::create(player->gc(), node, &services);
    field->flags |= text::RichEdit::kMultiline | text::RichEdit::kWordWrap;
    field->flags &= ~uint32_t(text::RichEdit::kReadOnly | text::RichEdit::kNoSelect);
    field->updateDeviceMatrix();
    const std::u16string initial = u"one two\rthree \U0001F600 four\rfive";
    field->insertText(initial.data(), int32_t(initial.size()), false, true);
    check(*field);

    Reader in(data, size);
    while (in.more()) {
        switch (in.byte() % 7) {
        case 0: {
            const int32_t id = in.byte() % 18;
            field->handleKey(keyOf(id == 0 ? 32 : id, true, in.byte()));
            break;
        }
        case 1: {
            const uint16_t code = in.word();
            field->handleKey(keyOf(code, false, in.byte()));
            break;
        }
        case 2: {
            const auto kind = FieldPointer(in.byte() % 3);
            const int32_t x = int16_t(in.word()), y = int16_t(in.word());
            field->handlePointer(x, y, kind, in.byte() % 4);
            break;
        }
        case 3: {
            const std::u16string text = in.units(in.byte() % 4);
            const int32_t a = in.byte() % 5, b = in.byte() % 5;
            field->setCompositionText(text, a, b);
            break;
        }
        case 4:
            field->insertInputMethodText(in.units(in.byte() % 4));
            break;
        case 5:
            field->setFocus(in.byte() & 1);
            break;
        default:
            field->dragAutoScroll();
            break;
        }
        check(*field);
    }

    w.movie->displayNode()->unlinkChild(node);
    // The unlinked nodes and fields are garbage; nothing else collects here.
    static uint32_t inputs = 0;
    if (++inputs % 64 == 0)
        player->gc()->collect();
    return 0;
}

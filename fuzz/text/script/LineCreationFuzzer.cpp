// A content tree from the input (text with surrogates, soft hyphens, tabs
// and mixed directions, graphics with and without a display object,
// rotated elements, elements without format, nested and very deep groups)
// in a TextBlock, broken into lines at widths from the input through
// createTextLine and recreateTextLine, with edits of the text between
// lines and every atom and boundary query on what was made. Nothing may
// crash, read freed memory or leave the engine lock held; when no call
// reported an uncaught error, the lines made up to "complete" cover the
// content's raw text in order.
//
// Input: block settings (bidi level, line rotation, extra group levels
// around the content), the tree (one choice byte per element, then its
// fields), then one command byte per step until the input ends.

#include "tests/text/script/EngineRun.h"
#include "text/script/host/TextEngineLock.h"

#include "gc/roots/GCRoot.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "scriptblocks/player/ids/ElementFormatIds.h"
#include "scriptblocks/player/ids/FontDescriptionIds.h"
#include "scriptblocks/player/ids/GraphicElementIds.h"
#include "scriptblocks/player/ids/ShapeIds.h"
#include "scriptblocks/player/ids/TextBlockIds.h"
#include "scriptblocks/player/ids/TextElementIds.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace coreplayer::test;
using namespace qorex;

// Code units the text is drawn from: Latin, spaces and tabs, a soft
// hyphen, both halves of a surrogate pair (alone or paired), Hebrew,
// Arabic, CJK, a combining mark, an object replacement and a hyphen.
constexpr char16_t kUnits[] = {u'a',   u'b',   u' ',   u'\t',  0x00AD, 0xD83D, 0xDE00, 0x05D0, 0x05D1,
                               0x0628, 0x0644, 0x4E2D, 0x0301, 0xFFFC, u'-',   u'9',   0x200F, 0x00A0};
const char* const kRotations[] = {"rotate0", "rotate90", "rotate180", "rotate270"};

class World : public EngineRun {
public:
    World() : m_root(bound.player()->gc(), m_kept, sizeof m_kept)
    {
        bound.core()->setUncaughtObserver([this](Exception*) { ++uncaught; });
    }

    int uncaught = 0;

    // Keeps a value alive until the next input.
    Atom keep(Atom value)
    {
        result(m_kept[0], "push", {value});
        return value;
    }
    void clearKept() { m_kept[0] = bound.call("new0", {bound.toplevel()->getBuiltinClass(BuiltinClassId::Array)->atom()}); }
    Atom utf16(const std::u16string& s) { return bound.core()->strings().newStringUTF16(s.data(), int32_t(s.size()))->toAtom(); }
    // Whether the call raised; errors are an answer like any other here.
    // The method is called through Function.apply (any argument count).
    bool attemptCall(Atom receiver, const char* name, std::vector<Atom> args, Atom* out = nullptr)
    {
        Thrown thrown = bound.raisedBy([&] {
            Atom list = keep(bound.call("new0", {bound.toplevel()->getBuiltinClass(BuiltinClassId::Array)->atom()}));
            for (Atom a : args)
                result(list, "push", {a});
            Atom r = result(read(receiver, name), "apply", {receiver, list});
            if (out)
                *out = r;
        });
        return !thrown.raised;
    }
    bool attemptPut(Atom object, const char* name, Atom value)
    {
        return !bound.raisedBy([&] { bound.call("put", {object, text(name), value}); }).raised;
    }
    double number(Atom object, const char* name) { return bound.core()->atomToNumber(read(object, name)); }

private:
    Atom m_kept[1] = {kUndefinedAtom};
    KKgc::GCRoot m_root;
};

World* g_world;

void requireLockFree()
{
    if (coreplayer::textengine::textEngineLock().busy())
        __builtin_trap();
}

class TreeReader {
public:
    TreeReader(World& w, FuzzedDataProvider& in, std::vector<Atom>& texts) : m_w(w), m_in(in), m_texts(texts)
    {
        m_formats[0] = kNullObjectAtom;
        for (int k = 1; k < 4; ++k) {
            Atom description = w.keep(w.make(classes::FontDescription::id, w.text(k == 3 ? "DejaVuSerif" : "DejaVuSans")));
            m_formats[k] = w.keep(w.make(classes::ElementFormat::id, description));
            w.attemptPut(m_formats[k], "fontSize", w.TextRun::number(k * 7.0));
        }
        w.attemptPut(m_formats[2], "kerning", w.text("off"));
        w.attemptPut(m_formats[3], "textRotation", w.text("rotate90"));
    }

    bool hollow = false;

    Atom element(int depth)
    {
        const uint8_t choice = m_in.ConsumeIntegral<uint8_t>();
        const Atom format = m_formats[(choice >> 4) & 3];
        const char* rotation = kRotations[(choice >> 6) & 3];
        Atom made = kNullObjectAtom;
        switch (choice & 3) {
        case 0:
            if (depth < 8) {
                Atom vector = m_w.keep(m_w.vectorOf({}));
                for (int n = m_in.ConsumeIntegralInRange(0, 4); n > 0 && m_in.remaining_bytes(); --n)
                    m_w.attemptCall(vector, "push", {element(depth + 1)});
                made = m_w.keep(m_w.group({}));
                m_w.attemptCall(made, "setElements", {vector});
                break;
            }
            [[fallthrough]];
        case 1: {
            const bool withShape = m_in.ConsumeBool();
            // A graphic without a display object adds no entry: the lines
            // then cover less than the raw text.
            hollow |= !withShape;
            made = m_w.keep(m_w.make(classes::GraphicElement::id,
                                     withShape ? m_w.keep(m_w.make(classes::Shape::id)) : kNullObjectAtom));
            m_w.attemptPut(made, "elementWidth", m_w.TextRun::number(m_in.ConsumeIntegralInRange(-2, 60)));
            m_w.attemptPut(made, "elementHeight", m_w.TextRun::number(m_in.ConsumeIntegralInRange(-2, 60)));
            break;
        }
        default: {
            std::u16string s;
            for (int n = m_in.ConsumeIntegralInRange(0, 24); n > 0; --n)
                s += kUnits[m_in.ConsumeIntegralInRange<size_t>(0, std::size(kUnits) - 1)];
            made = m_w.keep(m_w.make(classes::TextElement::id, m_w.utf16(s)));
            m_texts.push_back(made);
            break;
        }
        }
        m_w.attemptPut(made, "elementFormat", format);
        m_w.attemptPut(made, "textRotation", m_w.text(rotation));
        return made;
    }

private:
    World& m_w;
    FuzzedDataProvider& m_in;
    std::vector<Atom>& m_texts;
    Atom m_formats[4];
};

// Lines of the block until the input ends or "complete"; what they cover
// is checked when nothing was reported uncaught.
void makeLines(World& w, FuzzedDataProvider& in, Atom block, Atom content, const std::vector<Atom>& texts,
               bool hollow)
{
    std::vector<Atom> lines;
    Atom previous = kNullObjectAtom;
    double covered = 0;
    bool edited = false;
    for (int step = 0; step < 64 && in.remaining_bytes(); ++step) {
        const uint8_t command = in.ConsumeIntegral<uint8_t>();
        const double width = double(in.ConsumeIntegral<uint8_t>()) * (command & 0x80 ? 4 : 1);
        const Atom fitOne = command & 0x40 ? kTrueAtom : kFalseAtom;
        Atom made = kNullObjectAtom;
        switch (command & 7) {
        case 0:
        case 1:
        case 2:
        case 3:
            w.attemptCall(block, "createTextLine", {previous, w.TextRun::number(width), w.TextRun::number(0), fitOne}, &made);
            break;
        case 4:
            // An earlier line made again after its previous one.
            if (!lines.empty()) {
                const size_t k = in.ConsumeIntegralInRange<size_t>(0, lines.size() - 1);
                const Atom before = k ? lines[k - 1] : kNullObjectAtom;
                w.attemptCall(block, "recreateTextLine", {lines[k], before, w.TextRun::number(width), w.TextRun::number(0), fitOne});
                lines.resize(k + 1);
                previous = lines[k];
                edited = true;
            }
            break;
        case 5:
            if (!texts.empty()) {
                const Atom t = texts[in.ConsumeIntegralInRange<size_t>(0, texts.size() - 1)];
                const int32_t a = in.ConsumeIntegralInRange(-1, 30), b = in.ConsumeIntegralInRange(-1, 30);
                w.attemptCall(t, "replaceText", {w.integer(a), w.integer(b), w.text(command & 0x20 ? "\xC2\xAD" : "x y")});
                edited = true;
            }
            break;
        case 6:
            w.attemptCall(block, "releaseLines", {lines.empty() ? kNullObjectAtom : lines.front(), previous});
            lines.clear();
            previous = kNullObjectAtom;
            edited = true;
            break;
        default:
            w.attemptPut(block, "lineRotation", w.text(kRotations[command >> 3 & 3]));
            edited = true;
            break;
        }
        requireLockFree();
        // A line or null, nothing else.
        if (made != kNullObjectAtom && !isObjectAtom(made))
            __builtin_trap();
        if (made != kNullObjectAtom) {
            w.keep(made);
            const int32_t atoms = int32_t(w.number(made, "atomCount"));
            for (int32_t i = -1; i <= atoms; ++i) {
                for (const char* query : {"getAtomBounds", "getAtomBidiLevel", "getAtomTextBlockBeginIndex",
                                          "getAtomCenter", "getAtomGraphic", "getAtomTextRotation"})
                    w.attemptCall(made, query, {w.integer(i)});
            }
            w.attemptCall(made, "getAtomIndexAtPoint", {w.TextRun::number(width / 2), w.TextRun::number(-3)});
            w.attemptCall(made, "getAtomIndexAtCharIndex", {w.integer(int32_t(covered))});
            if (w.number(made, "textBlockBeginIndex") != covered && !edited && !hollow && !w.uncaught)
                __builtin_trap();
            covered += w.number(made, "rawTextLength");
            lines.push_back(made);
            previous = made;
        }
        requireLockFree();
        const std::string word = w.show(w.read(block, "textLineCreationResult"));
        if (word == "complete") {
            const double length = content == kNullObjectAtom ? 0 : w.number(w.read(content, "rawText"), "length");
            if (!edited && !hollow && !w.uncaught && covered != length)
                __builtin_trap();
            break;
        }
    }
    for (int32_t i = -1; i < int32_t(covered) + 2; ++i)
        for (const char* query : {"findNextAtomBoundary", "findPreviousWordBoundary", "getTextLineAtCharIndex"})
            w.attemptCall(block, query, {w.integer(i)});
    requireLockFree();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_world = new World();
    std::atexit([] { delete g_world; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    World& w = *g_world;
    w.bound.enter([&] {
        FuzzedDataProvider in(data, size);
        w.clearKept();
        w.uncaught = 0;
        const uint8_t settings = in.ConsumeIntegral<uint8_t>();
        // Up to 260 more group levels: the refusal of content deeper than
        // the paragraph allows is on the way.
        const int wrap = settings & 0x80 ? in.ConsumeIntegralInRange(0, 260) : 0;
        std::vector<Atom> texts;
        TreeReader reader(w, in, texts);
        Atom content = reader.element(0);
        for (int k = 0; k < wrap; ++k)
            content = w.keep(w.group({content}));
        Atom block = w.keep(w.make(classes::TextBlock::id));
        w.attemptPut(block, "bidiLevel", w.integer(settings & 1));
        w.attemptPut(block, "lineRotation", w.text(kRotations[settings >> 1 & 3]));
        if (!w.attemptPut(block, "content", content))
            content = kNullObjectAtom;
        makeLines(w, in, block, content, texts, reader.hollow);
    });
    requireLockFree();
    return 0;
}

/*
 * Builds text through the script-visible API and reads the results back for tests. The steps go in
 * order: a format is made from a font, an element from text and format, a block from its content,
 * and lines come from calling createTextLine on the block, each one taking the line before it.
 * Script objects are made and changed by constructor calls and property writes, so these tests
 * cover the bindings as well as the layout. Dumped XML is searched as plain text by attributes().
 */
#pragma once
// Movie code of a bound player making TextBlocks and TextLines from
// installed fonts: formats, elements, blocks, lines kept alive for the
// test, and hb-shape's advances (HbAdvances.h) as the oracle of line widths.

#include "tests/text/script/EngineRun.h"
#include "tests/text/script/HbAdvances.h"
#include "text/script/LineNatives.h"

#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "gc/roots/GCRoot.h"
#include "scriptblocks/player/ids/ElementFormatIds.h"
#include "scriptblocks/player/ids/FontDescriptionIds.h"
#include "scriptblocks/player/ids/TabStopIds.h"
#include "scriptblocks/player/ids/TextBlockIds.h"
#include "scriptblocks/player/ids/TextElementIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer::test {

using namespace qorex;

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The values of one attribute of every element of a kind in a dump
// (TextBlock.dump, TextLine.dump), in order.
inline std::vector<std::string> attributes(const std::string& xml, const std::string& element, const std::string& name)
{
    std::vector<std::string> values;
    // The trailing space makes the whole element name match, so asking for "line" cannot hit a
    // longer name that begins the same way.
    const std::string open = "<" + element + " ";
    for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
        const size_t end = xml.find('>', at);
        // The search can run past this tag, so a hit beyond its '>' belongs to a later element and
        // is dropped. An element without the attribute adds nothing, so the result can be shorter
        // than the number of elements. The space and the "='" keep "x" from matching xLeft.
        const size_t key = xml.find(" " + name + "='", at);
        if (key == std::string::npos || key > end)
            continue;
        // The 3 covers the space, the equals sign and the opening quote: for "gid", key + 6 is the
        // first character of the value.
        const size_t from = key + name.size() + 3;
        values.push_back(xml.substr(from, xml.find('\'', from) - from));
    }
    return values;
}

class LineRun : public EngineRun {
public:
    LineRun() : m_root(bound.player()->gc(), m_kept, sizeof m_kept)
    {
        // The error's ID is turned into text at once, so the record does not depend on the
        // exception staying alive. The lambda holds this object's address, so a LineRun must stay
        // where it was built.
        bound.core()->setUncaughtObserver([this](Exception* e) {
            uncaught.push_back(e ? show(bound.toplevel()->getPublicProperty(
                                       e->atom(), bound.core()->strings().internConstantString("errorID")))
                                 : "?");
        });
    }

    std::vector<std::string> uncaught;

    // Keeps a value alive for the rest of the test (a std::vector of atoms
    // is memory the collector does not scan).
    Atom keep(Atom value)
    {
        // The script array is made on the first call and reused, so one rooted slot holds any
        // number of values.
        if (m_kept[0] == kUndefinedAtom)
            m_kept[0] = bound.call("new0", {bound.toplevel()->getBuiltinClass(BuiltinClassId::Array)->atom()});
        result(m_kept[0], "push", {value});
        return value;
    }

    Atom format(const char* font, double size)
    {
        Atom description = make(classes::FontDescription::id, text(font));
        Atom f = make(classes::ElementFormat::id, description);
        EXPECT_EQ(put(f, "fontSize", number(size)), "");
        return f;
    }
    Atom textElement(const char* s, Atom f)
    {
        Atom e = make(classes::TextElement::id, text(s));
        EXPECT_EQ(put(e, "elementFormat", f), "");
        return e;
    }
    Atom block(Atom content) { return make(classes::TextBlock::id, content); }
    Atom line(Atom b, Atom previous, double width)
    {
        // A null previous asks for the block's first line; a null result ends the loop in lines().
        return result(b, "createTextLine", {previous, number(width)});
    }
    // Any method with any arguments, through Function.apply.
    Atom apply(Atom receiver, const char* name, std::vector<Atom> args)
    {
        // The arguments travel in one script array, so their number can vary at run time.
        Atom array = bound.call("new0", {bound.toplevel()->getBuiltinClass(BuiltinClassId::Array)->atom()});
        for (Atom a : args)
            result(array, "push", {a});
        return result(read(receiver, name), "apply", {receiver, array});
    }
    double num(Atom value) { return bound.core()->atomToNumber(value); }
    double num(Atom object, const char* name) { return num(read(object, name)); }
    std::string str(Atom object, const char* name) { return show(read(object, name)); }
    // Every line of the block from 'start' on at 'width'.
    std::vector<Atom> lines(Atom b, double width)
    {
        std::vector<Atom> made;
        for (Atom previous = kNullObjectAtom;;) {
            Atom next = line(b, previous, width);
            // The size is tested before the push, so a block that never ends gives at most 201
            // lines.
            if (next == kNullObjectAtom || made.size() > 200)
                return made;
            made.push_back(keep(next));
            previous = next;
        }
    }
    TextLineObject* native(Atom lineAtom) { return static_cast<TextLineObject*>(atomPointer<OxmObject>(lineAtom)); }
    Atom tabStops(std::initializer_list<Atom> stops)
    {
        auto* vectors = static_cast<VectorClass*>(bound.toplevel()->getBuiltinClass(BuiltinClassId::Vector));
        OxmObject* made = vectors->newVector(bound.toplevel()->playerClass(classes::TabStop::id), 0);
        auto* vector = ObjectVectorObject::fromAtom(made->atom());
        // Each stop is inserted at the current end with nothing removed, which keeps the order of
        // the list.
        for (Atom e : stops)
            vector->spliceValues(vector->length(), 0, 1, &e);
        return made->atom();
    }
    Atom tabStop(double position)
    {
        Atom stop = make(classes::TabStop::id);
        EXPECT_EQ(put(stop, "position", number(position)), "");
        return stop;
    }

private:
    // Declared before m_root, which is given its address and size: members are built in order and
    // destroyed in reverse, so the slot outlives its registration.
    Atom m_kept[1] = {kUndefinedAtom};
    KKgc::GCRoot m_root;
};

} // namespace coreplayer::test

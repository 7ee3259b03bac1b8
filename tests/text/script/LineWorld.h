/*
 * Puts lines of text on a display world's stage so that tests can render them. Formats and
 * elements are built first, optionally joined by group(), and show() wraps the content in a block,
 * makes one line and places it. Everything goes through the DisplayWorld passed in, which is held
 * by reference and must outlive this object.
 */
#pragma once
// Text lines made through the bindings on a display world's stage: formats,
// elements, groups and a line of them shown at a place.

#include "tests/player/display/script/objects/DisplayWorld.h"

#include "text/script/LineNatives.h"
#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/builtins/BuiltinClassId.h"

#include <cstdint>
#include <initializer_list>

namespace coreplayer::test {

class Lines {
public:
    explicit Lines(DisplayWorld& w) : m_w(w) { }

    qorex::Atom format(const char* font, double size, uint32_t colour = 0)
    {
        qorex::Atom description = m_w.make("zolvo.text.engine.FontDescription", {m_w.str(font)});
        qorex::Atom f = m_w.make("zolvo.text.engine.ElementFormat", {description, m_w.num(size)});
        m_w.set(f, "color", m_w.num(colour));
        return f;
    }
    qorex::Atom element(const char* text, qorex::Atom format) { return m_w.make("zolvo.text.engine.TextElement", {m_w.str(text), format}); }
    qorex::Atom group(std::initializer_list<qorex::Atom> elements)
    {
        // The vector is typed to ContentElement, starts empty and grows by one at its end for each
        // element, so the group has the order of the list.
        auto* vectors = static_cast<qorex::VectorClass*>(m_w.top->getBuiltinClass(qorex::BuiltinClassId::Vector));
        qorex::OxmObject* made = vectors->newVector(m_w.playerClass("zolvo.text.engine.ContentElement"), 0);
        auto* vector = qorex::ObjectVectorObject::fromAtom(made->atom());
        for (qorex::Atom e : elements)
            vector->spliceValues(vector->length(), 0, 1, &e);
        return m_w.make("zolvo.text.engine.GroupElement", {m_w.keep(made->atom())});
    }
    // A line of the content on the stage at (x, baseline).
    qorex::Atom show(qorex::Atom content, double x, double baseline, const char* rotation = nullptr)
    {
        qorex::Atom block = m_w.make("zolvo.text.engine.TextBlock", {content});
        // Set before the line is made, because createTextLine lays the line out from the block's
        // settings; null leaves the block's default.
        if (rotation)
            m_w.set(block, "lineRotation", m_w.str(rotation));
        // Only the first line is made, at width 1000, so content that breaks further is not shown.
        qorex::Atom line = m_w.call(block, "createTextLine", {qorex::kNullObjectAtom, m_w.num(1000)});
        m_w.set(line, "x", m_w.num(x));
        m_w.set(line, "y", m_w.num(baseline));
        m_w.call(m_w.stage, "addChild", {line});
        return line;
    }
    // The cast is unchecked: pass only an atom that holds a text line, such as the result of
    // show().
    TextLineObject* native(qorex::Atom line) { return static_cast<TextLineObject*>(qorex::atomPointer<qorex::OxmObject>(line)); }

private:
    DisplayWorld& m_w;
};

} // namespace coreplayer::test

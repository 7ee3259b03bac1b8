/*
 * Lets a native test drive script classes through the toplevel of one BoundPlayer: values go in as
 * atoms, are used to construct, call or set, and come back as atoms or UTF-8 text. Construction
 * and calls share one argument layout, with the class or receiver in front and left out of the
 * count. The object keeps only a reference to the player, which has to outlive it.
 */
#pragma once
// Calls on the typed layer for the globalization classes' tests:
// construction, methods, properties, texts and vectors of texts.

#include "tests/player/vm/BoundPlayerProgram.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/strings/StringCopies.h"

#include <string>
#include <vector>

namespace coreplayer::test {

using namespace qorex;

class Script {
public:
    explicit Script(BoundPlayer& bound) : m_bound(bound) { }
    Atom text(const char* s) { return m_bound.core()->strings().newStringUTF8(s)->toAtom(); }
    Atom text16(const std::u16string& s)
    {
        return m_bound.core()->strings().newStringUTF16(s.data(), int32_t(s.size()))->toAtom();
    }
    // An interned string: the same object as the core's constant of that text.
    Atom constant(const char* s) { return m_bound.core()->strings().internConstantString(s)->toAtom(); }
    Atom number(double value) { return m_bound.core()->doubleToAtom(value); }
    std::string asText(Atom value) { return utf8(m_bound.core()->atomToString(value)); }
    Atom make(uint32_t classId, std::vector<Atom> args)
    {
        ClassClosure* cls = m_bound.toplevel()->playerClass(classId);
        args.insert(args.begin(), cls->atom());
        // The collector does not see a vector's heap buffer, so it is registered as a root for the
        // call. The insert comes first because it can move the buffer.
        KKgc::GCRoot hold(m_bound.core()->gc(), args.data(), args.size() * sizeof(Atom));
        // With two arguments the block holds three atoms and the count passed is 2.
        return cls->construct(int32_t(args.size() - 1), args.data());
    }
    Atom classObject(uint32_t classId) { return m_bound.toplevel()->playerClass(classId)->atom(); }
    Atom property(Atom object, const char* name)
    {
        return m_bound.toplevel()->getPublicProperty(object, m_bound.core()->strings().internConstantString(name));
    }
    std::string read(Atom object, const char* name) { return asText(property(object, name)); }
    void set(Atom object, const char* name, Atom value)
    {
        m_bound.toplevel()->setPublicProperty(object, m_bound.core()->strings().internConstantString(name), value);
    }
    Atom call(Atom object, const char* name, std::vector<Atom> args = {})
    {
        args.insert(args.begin(), object);
        KKgc::GCRoot hold(m_bound.core()->gc(), args.data(), args.size() * sizeof(Atom));
        // Looked up after the root is in place, since the lookup interns a string and can
        // allocate.
        Atom f = property(object, name);
        return atomPointer<OxmObject>(f)->call(int32_t(args.size() - 1), args.data());
    }
    // A new Vector.<String> of 'texts'.
    Atom strings(const std::vector<const char*>& texts)
    {
        Toplevel* top = m_bound.toplevel();
        auto* vectors = static_cast<VectorClass*>(top->getBuiltinClass(BuiltinClassId::Vector));
        OxmObject* v = vectors->newVector(top->getBuiltinClass(BuiltinClassId::String), 0);
        // Each element is written at the current length, which grows the vector by one; a null
        // pointer in 'texts' becomes a null string, not an empty one.
        for (const char* t : texts)
            v->setUintProperty(v->getLengthProperty(), t ? text(t) : kNullStringAtom);
        return v->atom();
    }
    std::vector<std::string> elements(Atom vector)
    {
        std::vector<std::string> out;
        OxmObject* v = atomPointer<OxmObject>(vector);
        for (uint32_t i = 0; i < v->getLengthProperty(); ++i)
            out.push_back(asText(v->getUintProperty(i)));
        return out;
    }
    Atom boolean(bool b) { return b ? kTrueAtom : kFalseAtom; }

private:
    // A null string reads as "(null)", so a test can tell it from an empty text.
    static std::string utf8(String* s) { return s ? std::string(StringUtf8Copy(s).data()) : std::string("(null)"); }
    BoundPlayer& m_bound;
};

} // namespace coreplayer::test

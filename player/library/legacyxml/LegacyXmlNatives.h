#pragma once
// The native classes of zolvo.xml's XMLParser, XMLTag and XMLNode: the
// parser binds the pull parser over the E4X scanner; a tag keeps the four
// fields getNext writes.

#include "vm/builtins/legacyxml/XMLPullParser.h"
#include "vm/core/classes/ClassClosure.h"

#include <memory>

namespace qorex {

class XMLTagObject final : public OxmObject {
public:
    XMLTagObject(DispatchTable* ivtable, OxmObject* delegate) : OxmObject(ivtable, delegate) { }
    ~XMLTagObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    uint32_t get_type() { return m_type; }
    void set_type(uint32_t value) { m_type = value; }
    bool get_empty() { return m_empty; }
    void set_empty(bool value) { m_empty = value; }
    String* get_value();
    void set_value(String* value);
    Atom get_attrs() { return m_attrs; }
    // Written only when the value changes.
    void set_attrs(Atom value);

private:
    uint32_t m_type = 0;
    bool m_empty = false;
    Atom m_value = kNullObjectAtom;   // a String atom, or null
    Atom m_attrs = kNullObjectAtom;
};

class XMLParserObject final : public OxmObject {
public:
    XMLParserObject(DispatchTable* ivtable, OxmObject* delegate) : OxmObject(ivtable, delegate) { }

    // TypeError 2007 naming "source" for a null source; replaces an earlier scanner.
    void startParse(String* source, bool ignoreWhite);
    // TypeError 2007 naming "tag" for a null tag, "parser" before startParse.
    int32_t getNext(XMLTagObject* tag);

private:
    std::unique_ptr<XMLPullParser> m_parser;   // null until startParse; keeps its source alive
};

class XMLTagClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

class XMLParserClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

class XMLNodeClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    // '"', '&', '\'', '<' and '>' as entity references; null gives "".
    String* escapeXML(String* value);
};

} // namespace qorex

#pragma once
// The core's XML text: the XML name test and the escaped text of values.
// Forwards to vm/core/xml with the core's strings and conversions; its
// body is there (vm/core/xml/CoreXmlText.cpp).

#include "vm/core/atoms/Atom.h"

namespace qorex {

class OxmCore;
class String;

class CoreXmlText {
public:
    explicit CoreXmlText(OxmCore& core) : m_core(core) { }
    // The service of 'core' for code that needs nothing else of the core and so
    // does not include OxmCore.h: one call, where core->xmlText() is inline.
    static CoreXmlText& of(const OxmCore* core);
    CoreXmlText(const CoreXmlText&) = delete;
    CoreXmlText& operator=(const CoreXmlText&) = delete;

    // The NCName test on ToString of the value; false for null, undefined and "".
    bool isXMLName(Atom value);
    // "null", "undefined", an XML object's own text, ToString of booleans and
    // numbers, else the escaped, trimmed ToString.
    String* toXMLString(Atom value);
    // '&', '<', '>' and NUL escaped; with 'trim' leading and trailing XML whitespace dropped first.
    String* escapeElementValue(String* s, bool trim);
    // '&', '<', '"', NUL, tab, line feed and carriage return escaped, on ToString of the value.
    String* escapeAttributeValue(Atom value);

private:
    OxmCore& m_core;
};

} // namespace qorex

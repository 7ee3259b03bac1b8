#pragma once
// The native half of the legacy document model's XMLParser: a pull parser
// that hands out one token of the E4X scanner at a time (trim off), and
// the token record it fills. Malformed input is answered by the scanner's
// negative codes, never raised.

#include "gc/containers/RCList.h"
#include "gc/roots/GCRoot.h"

#include <cstdint>
#include <memory>

namespace qorex {

class E4XScanner;
class OxmCore;
class String;

// What getNext writes: the token kind, its text, the empty flag, and the
// attributes as name/value pairs in source order (a repeated name keeps its
// first place and takes the last value); 'hasAttributes' false stands for
// a null attribute object.
struct XMLTag {
    explicit XMLTag(KKgc::GC* gc) : attributes(gc, 4) { }

    uint32_t type = 0;
    bool empty = false;
    String* value = nullptr;
    bool hasAttributes = false;
    KKgc::RCList<String> attributes;
};

class XMLPullParser {
public:
    explicit XMLPullParser(OxmCore* core);
    ~XMLPullParser();
    XMLPullParser(const XMLPullParser&) = delete;
    XMLPullParser& operator=(const XMLPullParser&) = delete;

    // A new scanner over 'source' from position 0, replacing any earlier
    // one; raises TypeError 2007 for a null source.
    void startParse(String* source, bool ignoreWhite);
    // The scanner's result; only on 0 is 'tag' written. Raises TypeError
    // 2007 for a null tag or a parser that was never started.
    int32_t getNext(XMLTag* tag);

private:
    OxmCore* m_core;
    std::unique_ptr<E4XScanner> m_scanner;
    String* m_source = nullptr;   // the scanner's text, kept alive by m_sourceRoot
    KKgc::GCRoot m_sourceRoot;
};

// Replaces '"', '&', '\'', '<' and '>' by entity references; null gives "".
String* escapeXML(OxmCore* core, String* text);

} // namespace qorex

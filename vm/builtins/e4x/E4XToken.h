#pragma once
// One token of XML text as the scanner cuts it. The token lives on the
// stack of its reader; its attribute list holds counted name and value
// strings alternately, in source order.

#include "gc/containers/RCList.h"

#include <cstdint>

namespace qorex {

class String;

struct E4XToken {
    // Kinds.
    static constexpr int32_t kElement = 1;   // start or end tag; an end tag's text starts with '/'
    static constexpr int32_t kText = 3;
    static constexpr int32_t kCDATA = 4;
    static constexpr int32_t kProcessingInstruction = 7;
    static constexpr int32_t kComment = 8;
    static constexpr int32_t kDoctype = 10;
    static constexpr int32_t kXMLDeclaration = 13;

    explicit E4XToken(KKgc::GC* gc) : attributes(gc, 4) { }

    void clear();
    uint32_t attributePairs() const { return attributes.length() / 2; }
    // Steps through the attribute pairs from 'index' (start at 0); false at the end.
    bool nextAttribute(uint32_t& index, String*& name, String*& value) const;

    String* text = nullptr;
    int32_t kind = 0;
    bool empty = false;   // a tag closed by "/>"
    KKgc::RCList<String> attributes;
};

} // namespace qorex

#pragma once
// The nodes of E4X trees: collected objects, not script objects. Script
// code reaches them through XML and XMLList values; several of those may
// wrap one node, whose identity is the value's identity.
//
// Layout: the parent (null for a root; an attribute's parent is its
// element), the name word, then the kind's fields. The name word is 0 (no
// name), a counted interned String (the name is in the public namespace), or
// an E4XNameRecord pointer tagged with kNameRecordTag.
//
// Invariants: only elements have attributes, declarations and children;
// attributes are never children; every child's parent is its element,
// except that the raw child stores (setChildAt, insertChildAt) leave the
// parent to their callers; a node's kind never changes.

#include "gc/collector/GCObject.h"
#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

class E4XNameRecord;
class E4XNamespaceList;
class E4XNodeList;
class Multiname;
class Namespace;
class OxmCore;
class String;
struct XMLSettings;

class E4XNode : public KKgc::GCTraceableObject {
public:
    // Kinds, one bit each, and the masks of kind sets.
    static constexpr uint32_t kAttribute = 2;
    static constexpr uint32_t kText = 4;
    static constexpr uint32_t kCDATA = 8;
    static constexpr uint32_t kComment = 16;
    static constexpr uint32_t kProcessingInstruction = 32;
    static constexpr uint32_t kElement = 64;
    static constexpr uint32_t kAnyButAttribute = 0x7c;
    static constexpr uint32_t kAnyButElement = 0x3e;
    static constexpr uint32_t kCharacterData = 0x3c;   // text, CDATA, comment, processing instruction
    static constexpr uint32_t kTextLike = 0x1c;        // text, CDATA, comment
    static constexpr uint32_t kCommentOrPI = 0x30;
    static constexpr uint32_t kTextOrCDATA = 0x0c;
    static constexpr uint32_t kAttributeOrText = 0x06;

    static constexpr uintptr_t kNameRecordTag = 1;

    ~E4XNode() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    E4XNode* getParent() const { return m_parent; }
    void setParent(E4XNode* parent);

    // ---- Kind operations (the base answers nothing). ----
    virtual String* getValue() const { return nullptr; }
    virtual void setValue(String*) { }
    virtual uint32_t getKind() const = 0;
    bool isKind(uint32_t mask) const { return getKind() & mask; }

    virtual uint32_t attributeCount() const { return 0; }
    virtual E4XNodeList* attributeList() const { return nullptr; }
    virtual E4XNode* attributeAt(uint32_t) const { return nullptr; }
    virtual uint32_t namespaceCount() const { return 0; }
    virtual E4XNamespaceList* namespaceList() const { return nullptr; }
    virtual uint32_t childCount() const { return 0; }
    // Null at or past the count.
    virtual E4XNode* childAt(uint32_t) const { return nullptr; }
    virtual void clearChildren() { }
    virtual void setChildAt(uint32_t, E4XNode*) { }
    virtual void insertChildAt(uint32_t, E4XNode*) { }
    virtual void removeChildAt(uint32_t) { }
    virtual void makeChildList() { }
    virtual void addAttribute(E4XNode*) { }
    virtual void setNotification(OxmCore*, Atom, Namespace*) { }
    virtual Atom getNotification() const { return kNullObjectAtom; }
    virtual uint32_t contentLength() const { return 0; }
    virtual void addInScopeNamespace(OxmCore*, Namespace*, Namespace*) { }
    // Makes this element the child's parent and appends it.
    virtual void appendNode(E4XNode*) { }
    // Unlinks the subtree: every descendant and attribute loses its parent
    // and its children.
    virtual void dispose(OxmCore* core);
    // The memory of the node and its subtree.
    virtual size_t bytesUsed(OxmCore* core) const;
    // bytesUsed of the root of the node's tree.
    size_t treeBytesUsed(OxmCore* core) const;

    // ---- Names. ----
    // False without a name; else 'out' gets the local name and namespace
    // ('publicNamespace' for a bare name), marked as an attribute name for
    // an attribute.
    bool fetchName(Multiname& out, Namespace* publicNamespace) const;
    // Null without a name.
    String* localName() const;
    // Null for a bare name (public namespace) or no name.
    Namespace* nameNamespace() const;
    E4XNameRecord* nameRecord() const;
    // Interns 'localName'; a null name with a null namespace clears the name.
    void storeName(OxmCore* core, String* localName, Namespace* ns);
    void storeNameFrom(OxmCore* core, const Multiname& name);

    // ---- Tree operations. ----
    // Clears the child's parent and removes it; nothing for an index out of range.
    void detachChildAt(uint32_t index);
    // A parentless copy of the subtree; comment and processing-instruction
    // children are left out while the settings ignore them.
    E4XNode* deepCopy(OxmCore* core, const XMLSettings& settings) const;
    // Same kind, qualified name, value, attributes in any order and children in order.
    bool deepEquals(OxmCore* core, const E4XNode* other) const;
    bool hasSimpleContent() const;
    bool hasComplexContent() const;
    // -1 for an attribute, a root, or a node its parent does not list.
    int32_t childIndex() const;
    // "attribute", "text" (text and CDATA), "comment", "processing-instruction", "element".
    String* kindName(OxmCore* core) const;

protected:
    explicit E4XNode(E4XNode* parent);
    KKgc::GC* gc() const;
    // Puts the name into 'record', which then holds it.
    void attachNameRecord(E4XNameRecord* record);

private:
    void setNameWord(uintptr_t word);

    E4XNode* m_parent;
    uintptr_t m_name = 0;
};

} // namespace qorex

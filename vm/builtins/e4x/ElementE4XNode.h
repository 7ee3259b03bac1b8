#pragma once
// An element: attributes, namespace declarations and children, each made on
// first use. The children word is 0, one child tagged with kInlineChildTag,
// or an E4XNodeList; the list (capacity 2, holding the inline child) is made
// when a second child comes or an operation needs it.

#include "vm/builtins/e4x/E4XNode.h"

namespace qorex {

class E4XPrefixScope;
struct E4XToken;

class ElementE4XNode final : public E4XNode {
public:
    static constexpr uintptr_t kInlineChildTag = 1;

    static ElementE4XNode* create(OxmCore* core, E4XNode* parent);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;
    uint32_t getKind() const override { return kElement; }

    uint32_t attributeCount() const override;
    E4XNodeList* attributeList() const override { return m_attributes; }
    E4XNode* attributeAt(uint32_t index) const override;
    uint32_t namespaceCount() const override;
    E4XNamespaceList* namespaceList() const override { return m_namespaces; }
    Namespace* namespaceAt(uint32_t index) const;
    uint32_t childCount() const override;
    E4XNode* childAt(uint32_t index) const override;
    void clearChildren() override;
    void setChildAt(uint32_t index, E4XNode* node) override;
    void insertChildAt(uint32_t index, E4XNode* node) override;
    void removeChildAt(uint32_t index) override;
    void makeChildList() override;
    void addAttribute(E4XNode* attribute) override;
    void setNotification(OxmCore* core, Atom function, Namespace* publicNamespace) override;
    Atom getNotification() const override;
    uint32_t contentLength() const override { return childCount(); }
    void addInScopeNamespace(OxmCore* core, Namespace* ns, Namespace* publicNamespace) override;
    void appendNode(E4XNode* child) override;
    void dispose(OxmCore* core) override;
    size_t bytesUsed(OxmCore* core) const override;

    // Removes the attribute at 'index' (< attributeCount()); its parent stays.
    void removeAttributeAt(uint32_t index);
    // Drops the attributes or the declarations.
    void clearAttributes();
    void clearNamespaces();
    void addNamespace(Namespace* ns);
    void removeNamespaceAt(uint32_t index);

    // ---- Namespaces. ----
    // The index of a declaration that 'ns' stands for, else -1.
    int32_t declaredNamespaceIndex(const Namespace* ns) const;
    // Appends the declarations of this element and (unless told otherwise)
    // its ancestors that 'list' does not cover yet, innermost first.
    void collectInScopeNamespaces(E4XNamespaceList* list, bool includeAncestors = true) const;

    // Fills the declarations and attributes from a start tag, entering the
    // declarations into 'scope' before the attributes' prefixes are
    // resolved in it; raises TypeError 1083, 1084 or 1104.
    void readTagAttributes(OxmCore* core, const E4XToken& token, Namespace* publicNamespace, E4XPrefixScope& scope);

    // ---- Insertion and replacement, with the cycle check (TypeError 1118). ----
    // The nodes of an XML list at index, index + 1, ...
    void insertChildren(OxmCore* core, uint32_t index, E4XNode* const* items, uint32_t count);
    // One node (or, for an attribute, its value as text) at the index.
    void insertChild(OxmCore* core, uint32_t index, E4XNode* node);
    void insertText(OxmCore* core, uint32_t index, String* text);
    // Replace the child at 'index' (past the end: append); answer the old child.
    E4XNode* replaceChild(OxmCore* core, uint32_t index, E4XNode* node);
    E4XNode* replaceChildWithText(OxmCore* core, uint32_t index, String* text);
    void replaceChildWithList(OxmCore* core, uint32_t index, E4XNode* const* items, uint32_t count);

private:
    explicit ElementE4XNode(E4XNode* parent) : E4XNode(parent) { }
    E4XNodeList* childList() const;   // null unless the list exists
    E4XNode* inlineChild() const;      // null unless one child is inline
    void setChildrenWord(uintptr_t word);
    // Raises TypeError 1118 when 'node' is this element or one of its ancestors.
    void checkCycle(OxmCore* core, const E4XNode* node) const;
    // Appends an empty position past the end for an index at or beyond the count.
    uint32_t positionForReplace(uint32_t index);
    E4XNode* storeReplacement(uint32_t index, bool inRange, E4XNode* node);

    E4XNodeList* m_attributes = nullptr;
    E4XNamespaceList* m_namespaces = nullptr;
    uintptr_t m_children = 0;
};

} // namespace qorex

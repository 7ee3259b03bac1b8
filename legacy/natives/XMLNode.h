#pragma once
// The records behind the legacy engine's XML objects: a node (XMLNode
// objects, kind 11) and a document (XML objects, kind 10), counted cells of
// the legacy heap, traced exactly.
//
// A node holds one text: an element its name, any other node its value. A
// parsed node's text is a slice of the document's source, shared by every
// node parsed from it; texts never change in place, so a clone shares its
// original's. A value whose references are still to be decoded is decoded
// on its first read.
//
// References: a parent counts each of its children, a child its parent and
// its sibling links (which content of different versions may leave
// pointing past a placeholder, so they must keep what they name). A node
// counts its attributes object, its childNodes array and its script
// object, which counts the node back (ScriptObject::setNativeCell): cycles
// are the collector's to free.
// Every store into a node goes through the marking barrier.

#include "legacy/objects/HeapCell.h"
#include "legacy/objects/RCScriptAtom.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace legacy {

class ScriptObject;

class TV2XMLNode : public HeapCell {
public:
    enum Type : uint8_t { kElement = 1, kText = 3, kDeclarationPlaceholder = 4, kDoctypePlaceholder = 5 };
    enum TextKind : uint8_t { kSourceText = 0, kName = 1, kValue = 2, kEncodedValue = 3 };

    // A shared immutable text and the part of it that is the node's.
    struct Text {
        std::shared_ptr<const std::u16string> string;
        uint32_t start = 0;
        uint32_t length = 0;
        std::u16string_view view() const { return string ? std::u16string_view(*string).substr(start, length) : std::u16string_view(); }
    };

    static TV2XMLNode* make(ScriptHeap& heap, uint8_t type);
    TV2XMLNode(ScriptHeap& heap, uint8_t type);
    ~TV2XMLNode() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;
    virtual bool isDocument() const { return false; }

    uint8_t type() const { return m_type; }
    void setType(uint8_t type) { m_type = type; }
    // True for the declaration and DOCTYPE placeholders of version 5 content.
    bool isPlaceholder() const { return m_type == kDeclarationPlaceholder || m_type == kDoctypePlaceholder; }

    // ---- Text ----
    TextKind textKind() const { return m_textKind; }
    const Text& text() const { return m_text; }
    void setText(Text text, TextKind kind);
    // The name; none when the text is not a name.
    std::optional<std::u16string_view> name() const;
    // The value, references decoded (once, then kept); none when the text is
    // not a value. 'version' is the content version decoding follows.
    std::optional<std::u16string_view> value(int32_t version);
    void setName(std::u16string name);
    void setValue(std::u16string value);
    // The name's prefix, local name and namespace URI, kept until the name
    // changes.
    struct NameParts {
        std::optional<std::u16string> prefix, localName, namespaceURI;
    };
    NameParts& nameParts();

    // ---- Tree ----
    TV2XMLNode* parent() const { return m_parent; }
    TV2XMLNode* nextSibling() const { return m_next; }
    TV2XMLNode* previousSibling() const { return m_previous; }
    std::span<TV2XMLNode* const> children() const { return m_children; }
    TV2XMLNode* firstChild() const { return m_children.empty() ? nullptr : m_children.front(); }
    TV2XMLNode* lastChild() const { return m_children.empty() ? nullptr : m_children.back(); }
    bool hasChildren() const { return !m_children.empty(); }
    // The child's place in the children, or -1.
    int64_t indexOf(const TV2XMLNode* child) const;
    // The raw list operations of the tree (XMLTree.h links and refreshes).
    void insertChildAt(size_t index, TV2XMLNode* child);
    void eraseChildAt(size_t index);
    void setParent(TV2XMLNode* parent);
    void setSiblings(TV2XMLNode* previous, TV2XMLNode* next);

    // ---- Objects ----
    ScriptObject* attributes() const { return m_attributes.objectValue(); }
    void setAttributes(ScriptObject* attributes);
    ScriptObject* childNodes() const { return m_childNodes.objectValue(); }
    void setChildNodes(ScriptObject* array);
    // The object standing for the node, when one has been made.
    ScriptObject* scriptObjectIfMade() const { return m_scriptObject.objectValue(); }
    void setScriptObject(ScriptObject* object);

private:
    TV2XMLNode* m_next = nullptr;
    TV2XMLNode* m_previous = nullptr;
    TV2XMLNode* m_parent = nullptr;
    RCScriptAtom m_attributes;
    Text m_text;
    TextKind m_textKind = kValue;
    uint8_t m_type;
    std::unique_ptr<NameParts> m_nameParts;
    RCScriptAtom m_childNodes;
    RCScriptAtom m_scriptObject;
    std::vector<TV2XMLNode*> m_children;
};

class TV2XMLDocument final : public TV2XMLNode {
public:
    enum IgnoreWhite : int32_t { kIgnoreWhite = 0, kKeepWhite = 1, kIgnoreWhiteNotSet = 2 };

    static TV2XMLDocument* make(ScriptHeap& heap);
    explicit TV2XMLDocument(ScriptHeap& heap);
    bool isDocument() const override { return true; }

    int32_t ignoreWhiteState = kIgnoreWhiteNotSet;
    bool contentTypeIsDefault = true;
    std::optional<std::u16string> contentType;
    std::optional<std::u16string> xmlDeclaration;
    std::optional<std::u16string> doctype;
    std::optional<bool> loaded;
    int32_t status = 0;
};

// The node of an XML or XMLNode object, the document of an XML object;
// null for anything else.
TV2XMLNode* xmlNodeOf(const ScriptObject* object);
TV2XMLDocument* xmlDocumentOf(const ScriptObject* object);

} // namespace legacy

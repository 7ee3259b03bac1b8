#pragma once
// The nodes that carry a value: attribute, text, CDATA, comment and
// processing instruction (whose value is the text after the target). The
// value is a counted String.

#include "vm/builtins/e4x/E4XNode.h"

namespace qorex {

class E4XValueNode : public E4XNode {
public:
    ~E4XValueNode() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;
    String* getValue() const override { return m_value; }
    void setValue(String* value) override;
    size_t bytesUsed(OxmCore* core) const override;

protected:
    E4XValueNode(E4XNode* parent, String* value);

private:
    String* m_value = nullptr;
};

// Makes a value node of 'kind' (any kind but element).
E4XValueNode* newE4XValueNode(OxmCore* core, uint32_t kind, E4XNode* parent, String* value);

#define QX_E4X_VALUE_NODE(Name, Kind) \
    class Name final : public E4XValueNode { \
    public: \
        static Name* create(OxmCore* core, E4XNode* parent, String* value); \
        uint32_t getKind() const override { return Kind; } \
    private: \
        Name(E4XNode* parent, String* value) : E4XValueNode(parent, value) { } \
    };

QX_E4X_VALUE_NODE(AttributeE4XNode, kAttribute)
QX_E4X_VALUE_NODE(TextE4XNode, kText)
QX_E4X_VALUE_NODE(CDATAE4XNode, kCDATA)
QX_E4X_VALUE_NODE(CommentE4XNode, kComment)
QX_E4X_VALUE_NODE(PIE4XNode, kProcessingInstruction)

#undef QX_E4X_VALUE_NODE

} // namespace qorex

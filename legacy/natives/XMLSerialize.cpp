/*
 * Turns a node tree back into markup by a depth-first walk that appends to one string. The two
 * entry points build a Writer, run its walk once and move the text out. Going down, enter writes a
 * node's opening and says whether the walk must descend. Coming back up, leave writes the end tag,
 * and both take the tag name from the same helper so that their tags pair up.
 */
#include "legacy/natives/XMLText.h"

#include "legacy/natives/GlobalNatives.h"
#include "legacy/natives/Utf16Text.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptVariable.h"
#include "legacy/objects/ValueConversions.h"

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace legacy::xmltext {

namespace {

void appendEscaped(std::u16string& out, std::u16string_view text)
{
    for (char16_t c : text) {
        if (const char* reference = xmlReferenceFor(c))
            out.append(reference, reference + std::strlen(reference));
        else
            out += c;
    }
}

class Writer {
public:
    explicit Writer(ScriptHeap& heap)
        : m_heap(heap)
    {
        m_out.reserve(128);
    }

    // For an element a holding an empty element b and the text x, enter writes "<a>", then "<b
    // />", then "x", and leave writes "</a>". Only a is ever on the stack, because enter answered
    // false for the other two.
    void write(TV2XMLNode* root)
    {
        // Each entry is a node whose opening is written and the index of
        // its next child to write.
        std::vector<std::pair<TV2XMLNode*, size_t>> open;
        if (!enter(root))
            return;
        open.emplace_back(root, 0);
        while (!open.empty()) {
            auto& [node, next] = open.back();
            if (next < node->children().size()) {
                // The index moves on before the push below, because emplace_back may move the
                // entries and leave the references node and next dangling.
                TV2XMLNode* child = node->children()[next++];
                if (enter(child))
                    open.emplace_back(child, 0);
                continue;
            }
            leave(node);
            open.pop_back();
        }
    }

    std::u16string take() { return std::move(m_out); }
    std::u16string& out() { return m_out; }

private:
    // Writes what comes before the node's children; true when it has some
    // to write.
    bool enter(TV2XMLNode* node)
    {
        if (node->type() != TV2XMLNode::kElement) {
            // A node without a value adds nothing, and a false answer means leave is not called
            // for it.
            if (const auto value = node->value(m_heap.contentVersion()))
                appendEscaped(m_out, *value);
            return false;
        }
        const auto name = nameOf(node);
        if (name) {
            m_out += u'<';
            m_out += *name;
        }
        writeAttributes(node);
        if (!name)
            return node->hasChildren();
        // This answer must stay false: leave would otherwise add an end tag to an element that "
        // />" has already closed.
        if (!node->hasChildren()) {
            m_out += u" />";
            return false;
        }
        m_out += u'>';
        return true;
    }

    void leave(TV2XMLNode* node)
    {
        if (const auto name = nameOf(node)) {
            m_out += u"</";
            m_out += *name;
            m_out += u'>';
        }
    }

    // An element's tag name; an empty name writes no tag ("<>" is no
    // XML), like no name at all.
    static std::optional<std::u16string_view> nameOf(TV2XMLNode* node)
    {
        const auto name = node->name();
        return name && !name->empty() ? name : std::nullopt;
    }

    void writeAttributes(TV2XMLNode* node)
    {
        ScriptObject* attributes = node->attributes();
        if (!attributes)
            return;
        ScriptVariableIterator members(*attributes, true);
        while (const ScriptVariable* member = members.next()) {
            if (member->isEmpty())
                continue;
            m_out += u' ';
            m_out += utf16Of(member->name->text);
            m_out += u"=\"";
            appendEscaped(m_out, utf16Of(atomToCString(member->value.plain(), m_heap.rules())));
            m_out += u'"';
        }
    }

    ScriptHeap& m_heap;
    std::u16string m_out;
};

} // namespace

std::u16string serialize(ScriptHeap& heap, TV2XMLNode* node)
{
    Writer writer(heap);
    writer.write(node);
    return writer.take();
}

std::u16string documentToString(ScriptHeap& heap, TV2XMLDocument* document)
{
    Writer writer(heap);
    // The declaration and DOCTYPE go in before the walk and are not escaped, as they are markup
    // already; a missing one adds nothing.
    writer.out() = document->xmlDeclaration.value_or(std::u16string()) + document->doctype.value_or(std::u16string());
    writer.write(document);
    return writer.take();
}

} // namespace legacy::xmltext

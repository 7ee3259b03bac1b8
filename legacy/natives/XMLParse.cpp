/*
 * Builds a document's tree from XML source and works out its whitespace and content type settings.
 * parse empties the document, then Parse::run pulls tokens and take turns each into nodes or
 * document fields. m_current is the open element that receives new nodes: it starts at the
 * document, moves down at a start tag and up at a matching end tag. Nodes slice one shared source
 * string, so token offsets must refer to that string. The final status is stored on the document,
 * and nodes built before an error stay in the tree.
 */
#include "legacy/natives/XMLText.h"

#include "legacy/formats/XMLTokenizer16.h"
#include "legacy/natives/Utf16Text.h"
#include "legacy/natives/XMLTree.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptVariable.h"
#include "legacy/objects/ValueConversions.h"

namespace legacy::xmltext {

namespace {

class Parse {
public:
    Parse(ScriptHeap& heap, TV2XMLDocument* document, std::u16string source)
        : m_heap(heap)
        , m_version(heap.contentVersion())
        , m_document(document)
        , m_source(std::make_shared<const std::u16string>(std::move(source)))
        , m_current(document)
    {
    }

    int32_t run()
    {
        XMLTokenizer16 tokenizer;
        // The whitespace rule is read once here and holds for the whole parse.
        tokenizer.setInput(m_source->data(), m_source->size(), m_version, false, ignoreWhite(m_document));
        XMLToken16 token;
        int32_t status = 0;
        for (;;) {
            status = int32_t(tokenizer.next(token));
            if (status != 0)
                break;
            status = take(token);
            // An error from the tree side ends the parse at once and skips the end-of-input checks
            // below.
            if (status != 0)
                return status;
        }
        if (status == int32_t(XMLResult::End))
            status = 0;
        // Input that ends with an element still open is an error: after "<a><b></b>" m_current is
        // still a, so the status is kMissingEndTag.
        if (status == 0 && m_current != m_document)
            status = kMissingEndTag;
        return status;
    }

private:
    TV2XMLNode::Text slice(const XMLToken16& token) const { return { m_source, uint32_t(token.start), uint32_t(token.length) }; }

    // Adds the node under the open element without opening it; element() does that itself.
    TV2XMLNode* append(uint8_t type, TV2XMLNode::Text text, TV2XMLNode::TextKind kind)
    {
        TV2XMLNode* node = TV2XMLNode::make(m_heap, type);
        node->setText(std::move(text), kind);
        xmltree::appendNewChild(m_heap, m_current, node);
        return node;
    }

    // A token's effect on the tree; the status it ends the parse with, or 0.
    int32_t take(const XMLToken16& token)
    {
        switch (token.kind) {
        case XMLToken16::kElement:
            return token.endTag ? endTag(token) : element(token);
        case XMLToken16::kDoctype:
            m_document->doctype = std::u16string(m_source->substr(token.start, token.length));
            placeholder(TV2XMLNode::kDoctypePlaceholder);
            return 0;
        case XMLToken16::kDeclaration:
            // Declarations add up, while a later DOCTYPE replaces an earlier one: pieces "A" and
            // "B" are kept as "AB".
            m_document->xmlDeclaration = m_document->xmlDeclaration.value_or(std::u16string()) + m_source->substr(token.start, token.length);
            placeholder(TV2XMLNode::kDeclarationPlaceholder);
            return 0;
        case XMLToken16::kText:
        case XMLToken16::kCdata:
            // Only plain text with references is marked for later decoding. CDATA is literal, so
            // "&amp;" inside it stays five characters long.
            append(TV2XMLNode::kText, slice(token),
                token.kind == XMLToken16::kText && token.hasReferences ? TV2XMLNode::kEncodedValue : TV2XMLNode::kValue);
            return 0;
        default:
            return 0;
        }
    }

    int32_t endTag(const XMLToken16& token)
    {
        // The token's text begins with the slash, which is skipped: start 5 and length 5 for
        // "/item" give the name at 6 with length 4.
        const std::u16string_view name = std::u16string_view(*m_source).substr(token.start + 1, token.length - 1);
        if (m_current->name() == name) {
            m_current = m_current->parent();
            return 0;
        }
        // Only one level up is examined to choose the error. "<a><b></a>" gives kMissingEndTag,
        // but "<a><b><c></a>" gives kUnmatchedEndTag, because the parent of c is b.
        const TV2XMLNode* parent = m_current->parent();
        return parent && parent->name() == name ? kMissingEndTag : kUnmatchedEndTag;
    }

    int32_t element(const XMLToken16& token)
    {
        TV2XMLNode* node = append(TV2XMLNode::kElement, slice(token), TV2XMLNode::kName);
        if (!token.attributes.empty()) {
            ScriptObject* attributes = xmltree::attributesObject(m_heap, node);
            // Stored last first, as serialising reverses them again.
            for (auto a = token.attributes.rbegin(); a != token.attributes.rend(); ++a) {
                ScriptAtom value;
                value.setString(m_heap, utf8Of(a->value).c_str(), m_version);
                attributes->setMemberByName(utf8Of(a->name), value);
            }
            noteId(node, attributes);
        }
        // An element such as "<br/>" has no end tag to come, so it must not become the open one.
        if (!token.emptyElement)
            m_current = node;
        return 0;
    }

    // Makes an element with an id reachable by that id from the document's script object, either
    // directly or through its idMap, as the content version decides. An empty id, or a document
    // with no script object, stores nothing.
    void noteId(TV2XMLNode* node, ScriptObject* attributes)
    {
        const ScriptVariable* id = attributes->findVariable("id");
        if (!id)
            return;
        const std::string text = atomToCString(id->value.plain(), m_heap.rules());
        ScriptObject* documentObject = m_document->scriptObjectIfMade();
        if (text.empty() || !documentObject)
            return;
        ScriptObject* nodeObject = xmltree::scriptObject(m_heap, node);
        if (!nodeObject)
            return;
        ScriptObject* holder = documentObject;
        if (xmltree::idsGoToIdMap(m_version)) {
            // The map is made when the first id needs it, and later ids find it again through the
            // same member.
            holder = documentObject->getMember("idMap").objectValue();
            if (!holder) {
                holder = m_heap.makeObject();
                documentObject->setMemberByName("idMap", ScriptAtom::object(holder));
            }
        }
        holder->setMemberByName(text, ScriptAtom::object(nodeObject));
    }

    void placeholder(uint8_t type)
    {
        // The placeholder only marks a position and has an empty value; the markup itself is kept
        // in the document's doctype or xmlDeclaration.
        if (xmltree::keepsPlaceholders(m_version))
            append(type, TV2XMLNode::Text { std::make_shared<const std::u16string>(), 0, 0 }, TV2XMLNode::kValue);
    }

    ScriptHeap& m_heap;
    const int32_t m_version;
    TV2XMLDocument* m_document;
    std::shared_ptr<const std::u16string> m_source;
    TV2XMLNode* m_current;
};

} // namespace

void parse(ScriptHeap& heap, TV2XMLDocument* document, std::u16string source)
{
    // Old content goes before the new source is read, so a failed parse does not bring it back.
    // The content type, the whitespace setting and the loaded flag are not reset here.
    document->setType(TV2XMLNode::kElement);
    document->doctype.reset();
    document->xmlDeclaration.reset();
    xmltree::removeFromParent(heap, document);
    xmltree::removeAllChildren(heap, document);
    document->setAttributes(nullptr);
    Parse parse(heap, document, std::move(source));
    // Has to precede run(). A script may have given the document a name, and a stray end tag with
    // that name would then match at the top level and move m_current to the document's null
    // parent.
    document->setText(TV2XMLNode::Text {}, TV2XMLNode::kSourceText);
    document->status = parse.run();
}

bool ignoreWhite(TV2XMLDocument* document)
{
    if (document->ignoreWhiteState == TV2XMLDocument::kIgnoreWhite)
        return true;
    if (document->ignoreWhiteState == TV2XMLDocument::kKeepWhite)
        return false;
    // With no setting of its own, the document follows ignoreWhite on its object's prototype, so a
    // script can set it once for many documents. Without an object, a prototype or a defined
    // value, whitespace is kept.
    ScriptObject* object = document->scriptObjectIfMade();
    ScriptObject* proto = object ? object->getProto() : nullptr;
    if (!proto)
        return false;
    const ScriptAtom value = proto->getMember("ignoreWhite");
    return !value.isUndefined() && atomToBoolean(value, object->heap().rules());
}

std::u16string defaultContentType(ScriptHeap& heap, TV2XMLDocument* document)
{
    // A type set by script wins even when it is empty; the prototype and the fixed default are for
    // documents that have none.
    if (!document->contentTypeIsDefault)
        return document->contentType.value_or(std::u16string());
    ScriptObject* object = document->scriptObjectIfMade();
    ScriptObject* proto = object ? object->getProto() : nullptr;
    if (xmltree::prototypeGivesContentType(heap.contentVersion()) && proto) {
        const ScriptAtom value = proto->getMember("contentType");
        if (!value.isUndefined())
            return utf16Of(atomToCString(value, heap.rules()));
    }
    return u"application/x-www-form-urlencoded";
}

} // namespace legacy::xmltext

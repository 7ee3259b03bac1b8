#include "vm/builtins/e4x/E4XTreeBuilder.h"

#include "vm/builtins/e4x/E4XNamespaces.h"
#include "vm/builtins/e4x/E4XPrefixScope.h"
#include "vm/builtins/e4x/E4XScanner.h"
#include "vm/builtins/e4x/E4XToken.h"
#include "vm/builtins/e4x/E4XValueNodes.h"
#include "vm/builtins/e4x/ElementE4XNode.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/xml/XMLWhitespace.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

namespace qorex {

namespace {

constexpr int32_t kInternedTextLimit = 31;

int32_t errorForScannerResult(int32_t result)
{
    switch (result) {
    case E4XScanner::kUnterminatedCDATA:
        return 1091;
    case E4XScanner::kUnterminatedXMLDeclaration:
        return 1092;
    case E4XScanner::kUnterminatedDoctype:
        return 1093;
    case E4XScanner::kUnterminatedComment:
        return 1094;
    case E4XScanner::kUnterminatedAttribute:
        return 1095;
    case E4XScanner::kUnterminatedProcessingInstruction:
        return 1097;
    default:
        return 1090;
    }
}

// Whether the end tag's name (after '/', from 'offset' in 'tag') equals 'text'.
bool tagPartEquals(const String* tag, int32_t offset, const String* text)
{
    return String::compare(text, tag, offset, tag->length() - offset) == 0;
}

class TreeBuilder {
public:
    TreeBuilder(OxmCore* core, const E4XParseOptions& options)
        : m_core(core)
        , m_options(options)
        , m_public(options.publicNamespace ? options.publicNamespace : core->namespaces().getPublicNamespace(0))
    {
    }

    E4XNode* build(String* source);

private:
    void startWrapper(Namespace* ns);
    void startTag(const E4XToken& token);
    void endTag(const E4XToken& token);
    void placeNode(E4XNode* node);
    E4XNode* processingInstruction(String* text);
    bool endTagMatches(const String* tag) const;
    [[noreturn]] void raise(int32_t id, String* a1 = nullptr, String* a2 = nullptr)
    {
        m_core->errors().throwErrorV(BuiltinClassId::TypeError, id, a1, a2);
    }

    OxmCore* m_core;
    const E4XParseOptions& m_options;
    Namespace* m_public;
    E4XPrefixScope m_scope;
    E4XNode* m_root = nullptr;
    ElementE4XNode* m_current = nullptr;   // null before the root and after it is closed
    bool m_wrapped = false;
};

E4XNode* TreeBuilder::build(String* source)
{
    // The scanner over the text, inside a wrapper element for a default namespace.
    if (!source)
        return nullptr;
    E4XScanner scanner(m_core, source, m_options.compatibility);
    scanner.reset(m_options.settings.ignoreWhitespace);
    scanner.setTrim(true);
    if (m_options.defaultNamespace)
        startWrapper(m_options.defaultNamespace);
    E4XToken token(m_core->gc());
    int32_t result;
    while ((result = scanner.getNext(token)) == E4XScanner::kToken) {
        m_core->pollInterrupts();
        switch (token.kind) {
        case E4XToken::kElement:
            if (token.text->length() > 0 && token.text->codeUnitAt(0) == '/')
                endTag(token);
            else
                startTag(token);
            break;
        case E4XToken::kText: {
            String* text = token.text;
            if (text->length() <= kInternedTextLimit)
                text = m_core->strings().internString(text);
            placeNode(TextE4XNode::create(m_core, nullptr, text));
            break;
        }
        case E4XToken::kCDATA:
            placeNode(CDATAE4XNode::create(m_core, nullptr, token.text));
            break;
        case E4XToken::kProcessingInstruction:
            if (!m_options.settings.ignoreProcessingInstructions)
                placeNode(processingInstruction(token.text));
            break;
        case E4XToken::kComment:
            if (!m_options.settings.ignoreComments)
                placeNode(CommentE4XNode::create(m_core, nullptr, token.text));
            break;
        default:   // XML and DOCTYPE declarations
            break;
        }
    }
    // The text must end cleanly, with every element closed.
    if (result != E4XScanner::kEndOfInput)
        raise(errorForScannerResult(result));
    if (m_current && (m_current != m_root || !m_wrapped))
        raise(kUnterminatedElementError, m_current->localName(), m_current->localName());
    return m_root;
}

void TreeBuilder::startWrapper(Namespace* ns)
{
    Namespace* declared = newE4XNamespace(m_core, m_core->strings().emptyString()->toAtom(), ns->uri());
    declared = m_core->namespaces().internNamespace(declared);
    ElementE4XNode* wrapper = ElementE4XNode::create(m_core, nullptr);
    wrapper->storeName(m_core, m_core->strings().internConstantString("parent"), declared);
    wrapper->addInScopeNamespace(m_core, declared, m_public);
    m_scope.enter(wrapper);
    m_root = m_current = wrapper;
    m_wrapped = true;
}

void TreeBuilder::placeNode(E4XNode* node)
{
    if (!m_root) {
        m_root = node;
        return;
    }
    if (!m_current) {
        // Whitespace after the root is not markup; anything else is refused.
        if (node->getKind() == E4XNode::kText && String::isXmlWhitespace(node->getValue()))
            return;
        raise(kMarkupAfterRoot);
    }
    m_current->appendNode(node);
}

void TreeBuilder::startTag(const E4XToken& token)
{
    ElementE4XNode* element = ElementE4XNode::create(m_core, nullptr);
    placeNode(element);
    element->readTagAttributes(m_core, token, m_public, m_scope);
    String* name = token.text;
    Namespace* ns = m_scope.resolve(m_core, &name, false);
    element->storeName(m_core, name, ns ? ns : m_public);
    if (token.empty)
        m_scope.leave();
    else
        m_current = element;
}

void TreeBuilder::endTag(const E4XToken& token)
{
    if (!m_current)
        raise(kMarkupAfterRoot);
    if (!endTagMatches(token.text)) {
        if (m_current == m_root)
            raise(kMarkupAfterRoot);
        raise(kUnterminatedElementError, m_current->localName(), m_current->localName());
    }
    if (m_wrapped && m_current == m_root)
        raise(kMarkupAfterRoot);
    m_scope.leave();
    m_current = m_current == m_root ? nullptr : static_cast<ElementE4XNode*>(m_current->getParent());
}

bool TreeBuilder::endTagMatches(const String* tag) const
{
    String* local = m_current->localName();
    Namespace* ns = m_current->nameNamespace();
    int32_t nameLength = tag->length() - 1;
    if (ns && ns->hasPrefix()) {
        String* prefix = atomPointer<String>(ns->prefix());
        if (nameLength == prefix->length() + 1 + local->length()
            && String::compare(prefix, tag, 1, prefix->length()) == 0 && tag->codeUnitAt(1 + prefix->length()) == ':'
            && tagPartEquals(tag, 2 + prefix->length(), local))
            return true;
    } else if (tagPartEquals(tag, 1, local)) {
        return true;
    }
    bool sameLocal = tagPartEquals(tag, 1, local);
    Namespace* code = m_options.codeDefaultNamespace ? m_options.codeDefaultNamespace : m_core->namespaces().defaultXmlNamespace();
    bool defaultURI = urisEqual(code, ns ? ns : m_public);
    if (m_options.compatibility.has(E4XParseOptions::kStrictEndTagNamespace))
        return sameLocal && defaultURI;
    return sameLocal || !defaultURI;
}

E4XNode* TreeBuilder::processingInstruction(String* text)
{
    int32_t space = String::indexOfCharCode(text, ' ', 0, text->length());
    String* target = text;
    String* value = m_core->strings().emptyString();
    if (space >= 0) {
        target = String::makeSubstring(m_core, text, 0, space);
        int32_t start = space;
        while (start < text->length() && isXMLWhitespace(text->codeUnitAt(start)))
            ++start;
        value = String::makeSubstring(m_core, text, start, text->length());
    }
    PIE4XNode* node = PIE4XNode::create(m_core, nullptr, value);
    node->storeName(m_core, target, m_public);
    return node;
}

} // namespace

E4XNode* parseE4XTree(OxmCore* core, String* source, const E4XParseOptions& options)
{
    TreeBuilder builder(core, options);
    return builder.build(source);
}

} // namespace qorex

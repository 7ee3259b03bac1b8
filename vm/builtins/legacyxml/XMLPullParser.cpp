/*
 * Runs an E4X scanner over one source string and copies each token it finds into a record the
 * caller owns. startParse must come before getNext, and calling it again drops the earlier scanner
 * and its position. Scanner results other than a token go straight back to the caller.
 */
#include "vm/builtins/legacyxml/XMLPullParser.h"

#include "vm/builtins/e4x/E4XScanner.h"
#include "vm/builtins/e4x/E4XToken.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

namespace qorex {

// The root covers the m_source field itself, so a String stored there later is kept alive without
// further registration.
XMLPullParser::XMLPullParser(OxmCore* core)
    : m_core(core)
    , m_sourceRoot(core->gc(), &m_source, sizeof m_source)
{
}

// Defined here, where E4XScanner is a complete type, as the unique_ptr needs to delete it.
XMLPullParser::~XMLPullParser() = default;

void XMLPullParser::startParse(String* source, bool ignoreWhite)
{
    if (!source)
        m_core->errors().throwErrorV(BuiltinClassId::TypeError, kNullParameter, m_core->strings().internConstantString("source"));
    // Set up in a local first, so the earlier scanner and its text stay in place until the new one
    // is ready.
    auto scanner = std::make_unique<E4XScanner>(m_core, source, m_core->defaultCompatibility());
    scanner->reset(ignoreWhite);
    m_source = scanner->source();
    m_scanner = std::move(scanner);
}

int32_t XMLPullParser::getNext(XMLTag* tag)
{
    if (!tag)
        m_core->errors().throwErrorV(BuiltinClassId::TypeError, kNullParameter, m_core->strings().internConstantString("tag"));
    if (!m_scanner)
        m_core->errors().throwErrorV(BuiltinClassId::TypeError, kNullParameter, m_core->strings().internConstantString("parser"));
    // The scanner's result, unless it found a token.
    E4XToken token(m_core->gc());
    int32_t result = m_scanner->getNext(token);
    if (result != E4XScanner::kToken)
        return result;
    // The token into the tag; a repeated attribute name keeps its last value.
    tag->type = uint32_t(token.kind);
    tag->value = token.text;
    tag->empty = token.empty;
    // The caller may pass the same tag again, so the previous token's attributes go first.
    tag->attributes.clear();
    tag->hasAttributes = token.attributePairs() > 0;
    uint32_t index = 0;
    String* name;
    String* value;
    while (token.nextAttribute(index, name, value)) {
        bool replaced = false;
        // Names sit at even indexes with their values right after. For a="1" b="2" a="3", the
        // third pair matches at i = 0 and overwrites index 1, leaving a, 3, b, 2.
        for (uint32_t i = 0; i < tag->attributes.length() && !replaced; i += 2) {
            if (String::equals(tag->attributes.get(i), name)) {
                tag->attributes.set(i + 1, value);
                replaced = true;
            }
        }
        if (!replaced) {
            tag->attributes.add(name);
            tag->attributes.add(value);
        }
    }
    return result;
}

} // namespace qorex

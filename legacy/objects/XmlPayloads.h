#pragma once
// The native payloads of XML objects: an XMLNode object (kind 11) carries
// its node, an XML object (kind 10) its document. The node and document
// types are the XML classes' own; the object only names them.

#include "legacy/objects/ScriptAtom.h"

#include <cstdint>

namespace legacy {

constexpr uint8_t kXmlDocumentKind = 10;
constexpr uint8_t kXmlNodeKind = 11;

// Stores the node (or document) as the object's native data and sets its
// kind; nothing for a value that is not an object or a missing payload.
void attachXmlNodePayload(const ScriptAtom& value, void* node);
void attachXmlDocumentPayload(const ScriptAtom& value, void* document);
// The node of an XML or XMLNode object, the document of an XML object;
// null for anything else.
void* xmlNodePayloadOf(const ScriptAtom& value);
void* xmlDocumentPayloadOf(const ScriptAtom& value);

} // namespace legacy

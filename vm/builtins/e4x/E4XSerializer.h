#pragma once
// Writes E4X trees as XML text: toXMLString and toString of XML and XMLList
// values. Namespaces that names use but no enclosing element declares get
// invented prefixes: "" while no default namespace is in scope, else "aaa",
// "aab", ... "zzz".

#include <cstdint>

namespace qorex {

class E4XNamespaceList;
class E4XNode;
class Multiname;
class Namespace;
class OxmCore;
class String;
struct XMLSettings;

// 'publicNamespace' is the running code's public namespace (null: the core's).
String* e4xToXMLString(OxmCore* core, const E4XNode* node, const XMLSettings& settings, Namespace* publicNamespace = nullptr);
// Attribute, text and CDATA: the value; simple content: the text of the
// children; anything else: e4xToXMLString.
String* e4xToString(OxmCore* core, const E4XNode* node, const XMLSettings& settings, Namespace* publicNamespace = nullptr);
// The debugger's part of an XML value's description: the kind name, a
// space and the node written without its children (an element's start tag).
String* e4xDebugText(OxmCore* core, const E4XNode* node, const XMLSettings& settings, Namespace* publicNamespace = nullptr);
// The items one after another, separated by line feeds.
String* e4xListToXMLString(OxmCore* core, const E4XNode* const* items, uint32_t count, const XMLSettings& settings,
                           Namespace* publicNamespace = nullptr);
String* e4xListToString(OxmCore* core, const E4XNode* const* items, uint32_t count, const XMLSettings& settings,
                        Namespace* publicNamespace = nullptr);

// The first namespace of 'list' with the name's URI, else one for that URI
// (prefix "" for the empty URI, else undefined).
Namespace* namespaceForName(OxmCore* core, const Multiname& name, const E4XNamespaceList* list);
Namespace* generatePrefixedNamespace(OxmCore* core, const Namespace* ns, const E4XNamespaceList* list);

} // namespace qorex

#pragma once
// The core's namespaces: the weak intern table, the public namespace of
// each version index, the URIs whose names carry version markers, the makers
// of namespaces, and the default XML namespace of running code. The public
// set and the versioned URIs live in root memory of the core's collector.

#include "vm/core/atoms/Atom.h"

#include <cstdint>
#include <memory>

namespace qorex {

class Namespace;
class NamespaceSet;
class NamespaceTable;
class OxmCore;
class String;
struct CoreNamespaceRoots;
struct MethodFrame;
enum class NamespaceKind : uint32_t;

class CoreNamespaces {
public:
    // Needs the core's strings made.
    explicit CoreNamespaces(OxmCore& core);
    // The service of 'core' for code that needs nothing else of the core and so
    // does not include OxmCore.h: one call, where core->namespaces() is inline.
    static CoreNamespaces& of(const OxmCore* core);
    ~CoreNamespaces();
    CoreNamespaces(const CoreNamespaces&) = delete;
    CoreNamespaces& operator=(const CoreNamespaces&) = delete;

    // ---- Interned weakly, like strings. ----
    // The unique namespace equal to 'ns'; a private namespace is returned unentered.
    Namespace* internNamespace(Namespace* ns);
    Namespace* findInternedNamespace(uintptr_t uriAndKind, int32_t apiVersion) const;
    const NamespaceTable& namespaceTable() const { return *m_table; }

    // ---- Making namespaces. ----
    // A new, unentered namespace: prefix undefined for a non-empty URI, the
    // empty string for the empty URI (also for a null one); the API version of the index.
    Namespace* newNamespace(String* uri, NamespaceKind kind, int32_t versionIndex);
    // newNamespace with API version 54 for the public kind, 0 for the others.
    Namespace* newNamespaceForURI(String* uri, NamespaceKind kind);
    // The Namespace constructor's one-argument form, at the current API
    // version: a namespace gives its URI and prefix, a QName object with a
    // URI that URI (prefix undefined), anything else its interned string
    // (prefix undefined, the empty string for the empty URI).
    Namespace* newNamespaceFromAtom(Atom value, NamespaceKind kind);
    // The two-argument form: null for a non-empty prefix with an empty URI
    // (the caller raises TypeError 1098). With a non-empty URI a prefix that
    // is neither undefined, empty nor an XML name is dropped (undefined).
    Namespace* newNamespaceFromPrefixAndURI(Atom prefix, Atom uri, NamespaceKind kind);

    // ---- Versions. ----
    // Entry 'versionIndex' of the public namespace set (empty URI, public kind).
    Namespace* getPublicNamespace(int32_t versionIndex) const;
    NamespaceSet* publicNamespaceSet() const;
    // The interned namespace of ns's URI and kind for 'versionIndex' when ns is
    // public with a versioned URI, else ns itself.
    Namespace* getVersionedNamespace(Namespace* ns, int32_t versionIndex);
    bool isVersionedURI(String* uri) const;
    // 'list': zero-terminated strings, ended by an empty one.
    void addVersionedURIs(const char* list);
    // When the last unit of *name is a version marker: *name becomes its
    // interned prefix without it, *versionIndex the marker's index; true.
    bool stripVersionMarker(String** name, int32_t* versionIndex);

    // ---- The default XML namespace. ----
    // The one in effect: the innermost frame's own, or its environment's
    // scope's; the public namespace of index 0 with no method frame; null
    // when no frame decides.
    Namespace* defaultXmlNamespace() const;
    // The frame's own default XML namespace: 'uri' at the current API version.
    void setDefaultXmlNamespace(MethodFrame* frame, String* uri);
    void setDefaultXmlNamespaceFromAtom(MethodFrame* frame, Atom uri);

private:
    OxmCore& m_core;
    std::unique_ptr<NamespaceTable> m_table;
    CoreNamespaceRoots* m_roots;   // root memory
};

} // namespace qorex

/*
 * Creates, interns and looks up the core's Namespace objects. makeNamespaces has to run first: it
 * builds the intern table, the set of versioned URIs and one empty-URI public namespace per API
 * version, and the lookups read these without a null check. The newNamespace functions return a
 * fresh object that is not in the intern table, and internNamespace is the step that enters one.
 * getVersionedNamespace joins the two, so that repeated requests for one URI and version share an
 * object.
 */
#include "vm/core/oxmcore/OxmCore.h"

#include "gc/collector/GC.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/CoreNamespaceRoots.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/names/NamespaceTable.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/toplevel/XmlSupport.h"

#include <cstring>
#include <new>

namespace qorex {

void OxmCore::makeNamespaces()
{
    m_namespaces = std::make_unique<NamespaceTable>(m_gc);
    m_namespaceRoots = new (m_gc->allocRootMemory(sizeof(CoreNamespaceRoots))) CoreNamespaceRoots;
    m_namespaceRoots->versionedURIs.initialize(m_gc, 16);
    // The empty URI counts as versioned, so getVersionedNamespace also maps the plain public
    // namespace to its counterpart in another version.
    m_namespaceRoots->versionedURIs.add(strings().emptyString()->toAtom(), kTrueAtom);
    NamespaceSet* set = NamespaceSet::create(m_gc, kApiVersionCount);
    // Stored in the roots before the loop allocates namespaces, so that the set is already held
    // there while it is being filled.
    m_namespaceRoots->publicNamespaces = set;
    for (int32_t i = 0; i < kApiVersionCount; ++i)
        set->setNamespace(m_gc, i, internNamespace(newNamespace(strings().emptyString(), NamespaceKind::Public, i)));
}

void OxmCore::destroyNamespaces()
{
    // The roots were built by placement new in root memory, so the destructor call and the release
    // are separate steps. Clearing the pointer lets a second call skip them.
    if (m_namespaceRoots) {
        m_namespaceRoots->versionedURIs.destroy();
        m_namespaceRoots->~CoreNamespaceRoots();
        m_gc->freeRootMemory(m_namespaceRoots);
        m_namespaceRoots = nullptr;
    }
    m_namespaces.reset();
}

Namespace* OxmCore::internNamespace(Namespace* ns)
{
    return m_namespaces->intern(ns);
}

Namespace* OxmCore::findInternedNamespace(uintptr_t uriAndKind, int32_t apiVersion) const
{
    return m_namespaces->find(uriAndKind, apiVersion);
}

Namespace* OxmCore::newNamespace(String* uri, NamespaceKind kind, int32_t versionIndex)
{
    if (!uri)
        uri = strings().emptyString();
    // An empty URI gets the empty prefix. With any other URI the prefix stays undefined, meaning
    // that none was given.
    Atom prefix = uri->isEmpty() ? strings().emptyString()->toAtom() : kUndefinedAtom;
    // versionIndex is a position in the list of versions, not a version itself; apiVersionFor
    // translates it for the current series.
    return Namespace::create(m_gc, prefix, uri, kind, apiVersionFor(apiSeries(), versionIndex));
}

Namespace* OxmCore::newNamespaceForURI(String* uri, NamespaceKind kind)
{
    if (!uri)
        uri = strings().emptyString();
    Atom prefix = uri->isEmpty() ? strings().emptyString()->toAtom() : kUndefinedAtom;
    return Namespace::create(m_gc, prefix, uri, kind, kind == NamespaceKind::Public ? kMaxApiVersion : 0);
}

namespace {

// The URI of a QName object whose URI is not null; null for any other value.
String* qnameUri(Atom value)
{
    if (!isObjectAtom(value))
        return nullptr;
    OxmObject* object = atomPointer<OxmObject>(value);
    Toplevel* toplevel = object->toplevel();
    XmlSupport* xml = toplevel ? toplevel->xmlSupport() : nullptr;
    Multiname name;
    // An object without a toplevel or without XML support is treated like one that is not a QName:
    // the callers then fall back to its string value.
    if (!xml || !xml->qnameMultiname(value, &name))
        return nullptr;
    Namespace* ns = name.singleNamespace();
    return ns ? ns->uri() : nullptr;
}

} // namespace

Namespace* OxmCore::newNamespaceFromAtom(Atom value, NamespaceKind kind)
{
    if (isNamespaceAtom(value)) {
        Namespace* from = atomPointer<Namespace>(value);
        // Prefix and URI carry over from the source, but the kind is the caller's and the version
        // is the current one.
        return Namespace::create(m_gc, from->prefix(), from->uri(), kind, currentApiVersion());
    }
    String* uri = qnameUri(value);
    Atom prefix = kUndefinedAtom;
    if (!uri) {
        uri = internAtomString(value);
        if (uri->isEmpty())
            prefix = strings().emptyString()->toAtom();
    }
    return Namespace::create(m_gc, prefix, uri, kind, currentApiVersion());
}

Namespace* OxmCore::newNamespaceFromPrefixAndURI(Atom prefix, Atom uri, NamespaceKind kind)
{
    String* uriText = qnameUri(uri);
    if (!uriText)
        uriText = internAtomString(uri);
    Atom prefixAtom = kUndefinedAtom;
    if (!uriText->isEmpty()) {
        // With a non-empty URI an unusable prefix is dropped, not refused: prefix "1a" is no XML
        // name, so the namespace is made with an undefined prefix.
        if (prefix != kUndefinedAtom) {
            String* text = internAtomString(prefix);
            if (text->isEmpty() || isXMLName(prefix))
                prefixAtom = text->toAtom();
        }
    } else {
        // The empty URI cannot be bound to a prefix: "a" with "" gives null, which callers must
        // handle, while "" or undefined with "" gives the empty prefix.
        if (prefix != kUndefinedAtom && !internAtomString(prefix)->isEmpty())
            return nullptr;
        prefixAtom = strings().emptyString()->toAtom();
    }
    return Namespace::create(m_gc, prefixAtom, uriText, kind, currentApiVersion());
}

Namespace* OxmCore::getPublicNamespace(int32_t versionIndex) const
{
    // An index out of range on either side, negative ones included, selects the last version.
    if (versionIndex < 0 || versionIndex >= kApiVersionCount)
        versionIndex = kApiVersionCount - 1;
    return m_namespaceRoots->publicNamespaces->namespaceAt(versionIndex);
}

NamespaceSet* OxmCore::publicNamespaceSet() const
{
    return m_namespaceRoots->publicNamespaces;
}

bool OxmCore::isVersionedURI(String* uri) const
{
    // The table is keyed by string atoms, so the URI is interned first, just as when it was added;
    // an equal but separate string would miss. Interning needs a non-const core, hence the cast.
    return uri && m_namespaceRoots->versionedURIs.get(const_cast<OxmCore*>(this)->strings().internString(uri)->toAtom()) == kTrueAtom;
}

void OxmCore::addVersionedURIs(const char* list)
{
    // The list is a run of NUL-terminated strings closed by an empty one: "a\0b\0\0" adds "a",
    // steps two bytes, adds "b" and stops at the last NUL.
    for (const char* p = list; p && *p; p += std::strlen(p) + 1)
        m_namespaceRoots->versionedURIs.add(strings().internStringLatin1(p)->toAtom(), kTrueAtom);
}

Namespace* OxmCore::getVersionedNamespace(Namespace* ns, int32_t versionIndex)
{
    if (ns->kind() != NamespaceKind::Public || !isVersionedURI(ns->uri()))
        return ns;
    // Searched by URI, kind and version first, so that a new object is allocated just for the
    // first request.
    if (Namespace* found = findInternedNamespace(ns->uriAndKind(), apiVersionFor(apiSeries(), versionIndex)))
        return found;
    return internNamespace(newNamespace(ns->uri(), ns->kind(), versionIndex));
}

// Splits a trailing version marker off a name. Both outputs are written only when the result is
// true, so a caller's defaults survive a name without a marker.
bool OxmCore::stripVersionMarker(String** name, int32_t* versionIndex)
{
    String* s = *name;
    if (!s || s->isEmpty())
        return false;
    // The marker is a single code unit whose distance from kVersionMarkerFirst is the index: "foo"
    // followed by kVersionMarkerFirst + 2 becomes "foo" with index 2. A name that is nothing but a
    // marker becomes the empty string.
    char16_t last = s->codeUnitAt(s->length() - 1);
    if (!isVersionMarker(last))
        return false;
    *versionIndex = int32_t(last - kVersionMarkerFirst);
    *name = s->length() == 1 ? strings().emptyString() : strings().internSubstring(s, 0, s->length() - 1);
    return true;
}

} // namespace qorex

/*
 * Creates, interns and looks up the namespaces of a core and decides which API version each one
 * carries. The constructor fills root memory with one interned public namespace per version and
 * with the set of versioned URIs, which later lookups read. The methods that make a namespace go
 * straight to Namespace::create, so their results are not interned until passed to
 * internNamespace. The default XML namespace is kept on method frames and found by walking them
 * outward.
 */
#include "vm/core/coreservices/CoreNamespaces.h"

#include "gc/collector/GC.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/coreservices/CoreXmlText.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/CoreNamespaceRoots.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/names/NamespaceTable.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/CoreHooks.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/toplevel/XmlSupport.h"

#include <cstring>
#include <new>

namespace qorex {

// The string service of the core must already work, since the empty string is used here, and
// m_table must exist before the loop interns into it.
CoreNamespaces::CoreNamespaces(OxmCore& core)
    : m_core(core)
    , m_table(std::make_unique<NamespaceTable>(core.gc()))
    , m_roots(new (core.gc()->allocRootMemory(sizeof(CoreNamespaceRoots))) CoreNamespaceRoots)
{
    KKgc::GC* gc = core.gc();
    m_roots->versionedURIs.initialize(gc, 16);
    // Marks the empty URI as versioned; without this getVersionedNamespace would hand back an
    // ordinary public namespace unchanged, whatever version was asked for.
    m_roots->versionedURIs.add(core.strings().emptyString()->toAtom(), kTrueAtom);
    NamespaceSet* set = NamespaceSet::create(gc, kApiVersionCount);
    m_roots->publicNamespaces = set;
    for (int32_t i = 0; i < kApiVersionCount; ++i)
        set->setNamespace(gc, i, internNamespace(newNamespace(core.strings().emptyString(), NamespaceKind::Public, i)));
}

CoreNamespaces::~CoreNamespaces()
{
    m_roots->versionedURIs.destroy();
    // The roots were built with placement new, so their destructor has to be called by hand before
    // the raw memory is freed.
    m_roots->~CoreNamespaceRoots();
    m_core.gc()->freeRootMemory(m_roots);
    m_table.reset();
}

Namespace* CoreNamespaces::internNamespace(Namespace* ns)
{
    return m_table->intern(ns);
}

Namespace* CoreNamespaces::findInternedNamespace(uintptr_t uriAndKind, int32_t apiVersion) const
{
    return m_table->find(uriAndKind, apiVersion);
}

// A null URI counts as empty. An empty URI gets the empty prefix, while any other gets an
// undefined prefix, meaning none was given. versionIndex is an index that apiVersionFor maps to
// the version stored in the namespace.
Namespace* CoreNamespaces::newNamespace(String* uri, NamespaceKind kind, int32_t versionIndex)
{
    if (!uri)
        uri = m_core.strings().emptyString();
    Atom prefix = uri->isEmpty() ? m_core.strings().emptyString()->toAtom() : kUndefinedAtom;
    return Namespace::create(m_core.gc(), prefix, uri, kind, apiVersionFor(m_core.apiSeries(), versionIndex));
}

Namespace* CoreNamespaces::newNamespaceForURI(String* uri, NamespaceKind kind)
{
    if (!uri)
        uri = m_core.strings().emptyString();
    Atom prefix = uri->isEmpty() ? m_core.strings().emptyString()->toAtom() : kUndefinedAtom;
    // Takes no version index: public namespaces get the highest API version and every other kind
    // gets 0.
    return Namespace::create(m_core.gc(), prefix, uri, kind, kind == NamespaceKind::Public ? kMaxApiVersion : 0);
}

namespace {

// The URI of a QName object whose URI is not null; null for any other value.
String* qnameUri(Atom value)
{
    if (!isObjectAtom(value))
        return nullptr;
    OxmObject* object = atomPointer<OxmObject>(value);
    // An object may have no Toplevel, and a Toplevel may have no XML support; either way the value
    // is treated as not being a QName.
    Toplevel* toplevel = object->toplevel();
    XmlSupport* xml = toplevel ? toplevel->xmlSupport() : nullptr;
    Multiname name;
    if (!xml || !xml->qnameMultiname(value, &name))
        return nullptr;
    Namespace* ns = name.singleNamespace();
    return ns ? ns->uri() : nullptr;
}

} // namespace

Namespace* CoreNamespaces::newNamespaceFromAtom(Atom value, NamespaceKind kind)
{
    if (isNamespaceAtom(value)) {
        Namespace* from = atomPointer<Namespace>(value);
        // Prefix and URI are carried over; only the kind and the API version are new.
        return Namespace::create(m_core.gc(), from->prefix(), from->uri(), kind, m_core.currentApiVersion());
    }
    String* uri = qnameUri(value);
    Atom prefix = kUndefinedAtom;
    if (!uri) {
        uri = m_core.internAtomString(value);
        if (uri->isEmpty())
            prefix = m_core.strings().emptyString()->toAtom();
    }
    return Namespace::create(m_core.gc(), prefix, uri, kind, m_core.currentApiVersion());
}

// Returns null for a non-empty prefix with an empty URI, so callers must check. With URI "u",
// prefix "a" is kept, but "1a" is not an XML name and leaves the prefix undefined. With an empty
// URI, an undefined or empty prefix becomes the empty string.
Namespace* CoreNamespaces::newNamespaceFromPrefixAndURI(Atom prefix, Atom uri, NamespaceKind kind)
{
    String* uriText = qnameUri(uri);
    if (!uriText)
        uriText = m_core.internAtomString(uri);
    Atom prefixAtom = kUndefinedAtom;
    if (!uriText->isEmpty()) {
        if (prefix != kUndefinedAtom) {
            String* text = m_core.internAtomString(prefix);
            if (text->isEmpty() || m_core.xmlText().isXMLName(prefix))
                prefixAtom = text->toAtom();
        }
    } else {
        if (prefix != kUndefinedAtom && !m_core.internAtomString(prefix)->isEmpty())
            return nullptr;
        prefixAtom = m_core.strings().emptyString()->toAtom();
    }
    return Namespace::create(m_core.gc(), prefixAtom, uriText, kind, m_core.currentApiVersion());
}

Namespace* CoreNamespaces::getPublicNamespace(int32_t versionIndex) const
{
    // Any index out of range, such as -1, selects the last version.
    if (versionIndex < 0 || versionIndex >= kApiVersionCount)
        versionIndex = kApiVersionCount - 1;
    return m_roots->publicNamespaces->namespaceAt(versionIndex);
}

NamespaceSet* CoreNamespaces::publicNamespaceSet() const
{
    return m_roots->publicNamespaces;
}

bool CoreNamespaces::isVersionedURI(String* uri) const
{
    // The table is keyed by string atoms, so the URI is interned first to give the same atom that
    // was added for equal text.
    return uri && m_roots->versionedURIs.get(m_core.strings().internString(uri)->toAtom()) == kTrueAtom;
}

void CoreNamespaces::addVersionedURIs(const char* list)
{
    // The list is a run of NUL-terminated strings ended by an empty one. The literal "a\0b\0" adds
    // "a" and "b", then stops at the literal's own terminator. A null list adds nothing.
    for (const char* p = list; p && *p; p += std::strlen(p) + 1)
        m_roots->versionedURIs.add(m_core.strings().internStringLatin1(p)->toAtom(), kTrueAtom);
}

Namespace* CoreNamespaces::getVersionedNamespace(Namespace* ns, int32_t versionIndex)
{
    if (ns->kind() != NamespaceKind::Public || !isVersionedURI(ns->uri()))
        return ns;
    // Looks in the table first, so a namespace is allocated only the first time a URI is needed in
    // a given version.
    if (Namespace* found = findInternedNamespace(ns->uriAndKind(), apiVersionFor(m_core.apiSeries(), versionIndex)))
        return found;
    return internNamespace(newNamespace(ns->uri(), ns->kind(), versionIndex));
}

// The marker is the last code unit, and its distance from kVersionMarkerFirst is the index:
// kVersionMarkerFirst + 2 gives 2. A name that is only a marker becomes the empty string. When the
// answer is false, neither output is touched.
bool CoreNamespaces::stripVersionMarker(String** name, int32_t* versionIndex)
{
    String* s = *name;
    if (!s || s->isEmpty())
        return false;
    char16_t last = s->codeUnitAt(s->length() - 1);
    if (!isVersionMarker(last))
        return false;
    *versionIndex = int32_t(last - kVersionMarkerFirst);
    *name = s->length() == 1 ? m_core.strings().emptyString() : m_core.strings().internSubstring(s, 0, s->length() - 1);
    return true;
}

Namespace* CoreNamespaces::defaultXmlNamespace() const
{
    const MethodFrame* frame = m_core.currentMethodFrame();
    if (!frame)
        return getPublicNamespace(0);
    // The nearest frame with its own namespace or an environment decides, and frames with neither
    // are skipped. The result is null if frames exist but none decides, so it differs from the
    // case of no frame at all.
    for (const MethodFrame* f = frame; f; f = f->next) {
        if (f->hasOwnDxns())
            return f->dxns;
        if (MethodEnv* env = f->env())
            return m_core.hooks().scopeDefaultXmlNamespace(env);
    }
    return nullptr;
}

void CoreNamespaces::setDefaultXmlNamespace(MethodFrame* frame, String* uri)
{
    frame->dxns = newNamespace(uri, NamespaceKind::Public, m_core.currentApiVersion());
    // Without this bit defaultXmlNamespace would ignore the dxns just stored and go on to the
    // environment's scope.
    frame->envWord |= MethodFrame::kOwnDxnsBit;
}

void CoreNamespaces::setDefaultXmlNamespaceFromAtom(MethodFrame* frame, Atom uri)
{
    setDefaultXmlNamespace(frame, m_core.internAtomString(uri));
}

} // namespace qorex

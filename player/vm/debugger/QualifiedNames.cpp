#include "player/vm/debugger/QualifiedNames.h"

#include "player/vm/debugger/ExportedObjects.h"
#include "player/vm/debugger/ValueRecords.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/strings/String.h"

#include <cstdio>

namespace coreplayer {

using namespace qorex;

uint32_t namespaceFlags(const Namespace* ns)
{
    if (!ns || ns->isPublic())
        return 0;
    switch (ns->kind()) {
    case NamespaceKind::Private:
        return MemberFlag::kPrivate;
    case NamespaceKind::Protected:
        return MemberFlag::kProtected;
    case NamespaceKind::Internal:
        return MemberFlag::kInternal;
    default:
        return MemberFlag::kNamedNamespace;
    }
}

std::string qualifiedName(ExportedObjects& ids, const void* owner, Namespace* ns, String* localName)
{
    std::string local = utf8Text(localName);
    if (!ns || ns->isPublic())
        return local;
    char id[24];
    std::snprintf(id, sizeof id, "%x", ids.exportValue(owner, ns->toAtom()));
    std::string uri = ns->uri() ? utf8Text(ns->uri()) : "(null)";
    return uri + "@" + id + "::" + local;
}

bool parseQualifiedName(PlayerOxmCore* core, const ExportedObjects& ids, std::string_view text, Multiname& out)
{
    size_t colons = text.find("::");
    if (colons == std::string_view::npos) {
        String* name = core->strings().internStringUTF8(text.data(), int32_t(text.size()));
        out = Multiname(core->namespaces().publicNamespaceSet(), name ? name : core->strings().emptyString());
        return name != nullptr;
    }
    std::string_view local = text.substr(colons + 2);
    String* name = core->strings().internStringUTF8(local.data(), int32_t(local.size()));
    if (!name)
        return false;
    std::string_view before = text.substr(0, colons);
    size_t at = before.rfind('@');
    Namespace* ns;
    if (at != std::string_view::npos) {
        std::optional<uint64_t> id = parseObjectId(before.substr(at + 1), 16);
        Atom value = id ? ids.valueOf((*id & ~uint64_t(AtomTag::kMask)) | AtomTag::kNamespace) : kUndefinedAtom;
        if (!isNamespaceAtom(value))
            return false;
        ns = atomPointer<Namespace>(value);
    } else {
        String* uri = core->strings().internStringUTF8(before.data(), int32_t(before.size()));
        if (!uri)
            return false;
        ns = core->namespaces().internNamespace(core->namespaces().newNamespace(uri, NamespaceKind::Public, kMaxApiVersion));
    }
    out = Multiname(ns, name, true);
    return true;
}

} // namespace coreplayer

#include "shell/app/PlatformAppServices.h"

#include "platform/files/CTFileManager.h"
#include "player/core/security/SecurityContext.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "scriptblocks/player/classes/NativeApplication.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

#include <algorithm>
#include <vector>

namespace shell {

namespace {

using coreplayer::SandboxType;

constexpr const char* kApplicationPermissions[] = {
    "file", "fileRead", "fileWrite", "fileAppstore", "filePathAccess", "fileTemp", "httpAll", "html", "window", "screen",
};

// The path of 'url' from its first "/" with its "." and ".." segments
// resolved (".." never climbs above the root).
std::string normalisePath(const std::string& path)
{
    std::vector<std::string> kept;
    size_t at = 0;
    const bool trailing = !path.empty() && path.back() == '/';
    while (at <= path.size()) {
        const size_t slash = path.find('/', at);
        const std::string segment = path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        if (segment == "..") {
            if (!kept.empty())
                kept.pop_back();
        } else if (!segment.empty() && segment != ".") {
            kept.push_back(segment);
        }
        at = slash == std::string::npos ? path.size() + 1 : slash + 1;
    }
    std::string out;
    for (const std::string& segment : kept)
        out += "/" + segment;
    if (out.empty() || trailing)
        out += "/";
    return out;
}

qorex::OxmObject* applicationObject(coreplayer::PlayerOxmCore& core, coreplayer::PlayerToplevel& top)
{
    qorex::ClassClosure* cls = top.playerClass(qorex::scriptblocks::player::classes::NativeApplication::id);
    const qorex::Multiname name(core.namespaces().getPublicNamespace(qorex::kMaxApiVersion), core.strings().internStringLatin1("nativeApplication"));
    const qorex::Atom made = qorex::getPropertyByBinding(cls, name);
    return qorex::isObjectAtom(made) ? qorex::atomPointer<qorex::OxmObject>(made) : nullptr;
}

} // namespace

void PlatformAppServices::setupApplication(coreplayer::PlayerOxmCore& core, coreplayer::PlayerToplevel& top, const std::string& appID)
{
    if (qorex::OxmObject* application = applicationObject(core, top))
        qorex::scriptblocks::player::NativeApplicationSlots::set_m_applicationID(application, core.strings().newStringUTF8(appID.c_str()));
}

std::string PlatformAppServices::applicationID() const
{
    qorex::OxmObject* application = applicationObject(m_core, m_top);
    qorex::String* id = application ? qorex::scriptblocks::player::NativeApplicationSlots::get_m_applicationID(application) : nullptr;
    if (!id)
        return std::string();
    qorex::StringUtf8Copy text(id);
    return std::string(text.data(), size_t(text.length()));
}

qorex::OxmObject* PlatformAppServices::checkPermission(const std::string& permission, const coreplayer::SecurityDomain* domain) const
{
    const SandboxType sandbox = domain ? domain->sandboxType() : SandboxType::Remote;
    if (sandbox == SandboxType::Runtime)
        return nullptr;
    if (sandbox == SandboxType::Application &&
        std::find(std::begin(kApplicationPermissions), std::end(kApplicationPermissions), permission) != std::end(kApplicationPermissions))
        return nullptr;
    if (m_sharesMainDomain && domain && domain == m_mainDomain)
        return nullptr;
    qorex::ClassClosure* cls = m_top.getBuiltinClass(qorex::BuiltinClassId::SecurityError);
    qorex::Atom argv[] = { cls->atom(), m_core.strings().newStringUTF8(permission.c_str())->toAtom() };
    return qorex::atomPointer<qorex::OxmObject>(cls->construct(1, argv));
}

bool PlatformAppServices::matchesAppScheme(const std::string& url) const
{
    qorex::ClassClosure* regExp = m_top.getBuiltinClass(qorex::BuiltinClassId::RegExp);
    qorex::Atom made[] = { regExp->atom(), m_core.strings().newStringUTF8("^(app|app-storage):/")->toAtom(),
        m_core.strings().newStringUTF8("i")->toAtom() };
    qorex::Atom pattern = regExp->construct(2, made);
    qorex::Atom argv[] = { pattern, m_core.strings().newStringUTF8(url.c_str())->toAtom() };
    const qorex::Multiname test(m_core.namespaces().getPublicNamespace(qorex::kMaxApiVersion), m_core.strings().internStringLatin1("test"));
    return qorex::callPropertyByBinding(qorex::atomPointer<qorex::OxmObject>(pattern), test, 1, argv) == qorex::kTrueAtom;
}

std::optional<std::string> PlatformAppServices::resolveAppURL(const std::string& relative, const std::string& base) const
{
    if (!matchesAppScheme(base) || relative.find(':') != std::string::npos)
        return std::nullopt;
    const size_t cut = relative.rfind('/', 0) == 0 ? base.find(':') : base.rfind('/');
    const std::string prefix = base.substr(0, cut + 1);
    const size_t question = relative.find('?');
    const std::string query = question == std::string::npos ? std::string() : relative.substr(question);
    const std::string joined = prefix + relative.substr(0, question);
    // The scheme, then its path with the dot segments resolved.
    const size_t colon = joined.find(':');
    return joined.substr(0, colon + 1) + normalisePath(joined.substr(colon + 1)) + query;
}

std::string PlatformAppServices::runtimeDataFolder(const platform::CTFileManager& files)
{
    return files.applicationSupportDirectory() + "/Mirel/QRI";
}

} // namespace shell

/*
 * Answers the VM core's questions about permissions and application URLs, and keeps the
 * application's identity in slots of the script-side application object. The static setters write
 * those slots and the getters read them back, finding the object anew through applicationObject
 * each time. URL work goes through fileURL, which lets a script File do the normalizing and turns
 * a script error into no result. A worker gets its own instance from forWorker.
 */
#include "shell/app/PlatformAppServices.h"

#include "platform/files/CTFileManager.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/url/ApplicationURLs.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/classes/NativeApplication.h"
#include "scriptblocks/player/PlayerBlockIds.h"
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
#include "vm/builtins/e4x/E4XValueParsing.h"
#include "vm/builtins/xml/XMLClass.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "scriptblocks/player/classes/File.h"

#include <algorithm>

namespace shell {

namespace {

using coreplayer::SandboxType;

// Compared as whole, case-sensitive strings by checkPermission, and consulted for the Application
// sandbox alone.
constexpr const char* kApplicationPermissions[] = {
    "file", "fileRead", "fileWrite", "fileAppstore", "filePathAccess", "fileTemp", "httpAll", "html", "window", "screen",
};

// Reads the class's public "nativeApplication" property. A value that is not an object gives null,
// which callers have to test for.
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
    // Without an application object the ID is dropped silently, and applicationID then answers "".
    if (qorex::OxmObject* application = applicationObject(core, top))
        qorex::scriptblocks::player::NativeApplicationSlots::set_m_applicationID(application, core.strings().newStringUTF8(appID.c_str()));
}

void PlatformAppServices::setApplicationDescriptor(coreplayer::PlayerOxmCore& core, coreplayer::PlayerToplevel& top,
    const std::string& xmlText, const std::string& version)
{
    qorex::OxmObject* application = applicationObject(core, top);
    if (!application)
        return;
    // Parsed first: a malformed descriptor raises before anything is stored.
    // The shell runs no script method, so there is no running default XML
    // namespace: the descriptor's unprefixed names take the public one.
    qorex::XMLClass* xmlClass = qorex::XMLClass::of(&top);
    qorex::Namespace* publicNamespace = core.namespaces().getPublicNamespace(qorex::kMaxApiVersion);
    qorex::E4XParseOptions options = xmlClass->parseOptions(publicNamespace);
    options.codeDefaultNamespace = publicNamespace;
    qorex::E4XNode* root = qorex::parseE4XValue(&core, core.strings().newStringUTF8(xmlText.c_str()), options);
    qorex::XMLObject* descriptor = xmlClass->newXML(root);
    qorex::scriptblocks::player::NativeApplicationSlots::set_m_applicationDescriptor(application, descriptor);
    qorex::scriptblocks::player::NativeApplicationSlots::set_m_applicationVersion(application, core.strings().newStringUTF8(version.c_str()));
}

namespace {

// A null string becomes "". The copy goes by length, so an embedded zero character does not cut
// the text.
std::string utf8(qorex::String* text)
{
    if (!text)
        return std::string();
    qorex::StringUtf8Copy copy(text);
    return std::string(copy.data(), size_t(copy.length()));
}

} // namespace

std::string PlatformAppServices::applicationID() const
{
    qorex::OxmObject* application = applicationObject(m_core, m_top);
    return utf8(application ? qorex::scriptblocks::player::NativeApplicationSlots::get_m_applicationID(application) : nullptr);
}

std::string PlatformAppServices::applicationVersion() const
{
    qorex::OxmObject* application = applicationObject(m_core, m_top);
    return utf8(application ? qorex::scriptblocks::player::NativeApplicationSlots::get_m_applicationVersion(application) : nullptr);
}

qorex::OxmObject* PlatformAppServices::checkPermission(const std::string& permission, const coreplayer::SecurityDomain* domain,
    coreplayer::PlayerToplevel& top) const
{
    // No domain counts as Remote, so such a caller gets the SecurityError.
    const SandboxType sandbox = domain ? domain->sandboxType() : SandboxType::Remote;
    if (sandbox == SandboxType::Runtime)
        return nullptr;
    // An application domain asking for an unlisted permission is not refused yet: it can still
    // pass as the shared main domain below.
    if (sandbox == SandboxType::Application &&
        std::find(std::begin(kApplicationPermissions), std::end(kApplicationPermissions), permission) != std::end(kApplicationPermissions))
        return nullptr;
    // The test for a null domain matters because m_mainDomain is null by default, and two nulls
    // would otherwise compare equal.
    if (m_sharesMainDomain && domain && domain == m_mainDomain)
        return nullptr;
    qorex::ClassClosure* cls = top.getBuiltinClass(qorex::BuiltinClassId::SecurityError);
    // The first entry is the class itself and is not counted, hence the argument count of 1 for
    // the message.
    qorex::Atom argv[] = { cls->atom(), m_core.strings().newStringUTF8(permission.c_str())->toAtom() };
    return qorex::atomPointer<qorex::OxmObject>(cls->construct(1, argv));
}

bool PlatformAppServices::matchesAppScheme(const std::string& url) const
{
    return coreplayer::isApplicationURL(url);
}

// A new script File set to 'url', and its url read back; none when the
// File raised.
std::optional<std::string> PlatformAppServices::fileURL(const std::string& url) const
{
    qorex::CoreStrings& strings = m_core.strings();
    // The frame is opened outside the try so that the handler can call beginCatch on it.
    // Constructing the File, setting its url and reading it back may each raise; any
    // ScriptException gives no result, while other exceptions pass through.
    qorex::ExceptionFrame frame(&m_core);
    try {
        qorex::ClassClosure* fileClass = m_top.playerClass(qorex::scriptblocks::player::classes::File::id);
        qorex::Atom argv[] = { fileClass->atom() };
        const qorex::Atom file = fileClass->construct(0, argv);
        qorex::String* urlName = strings.internStringLatin1("url");
        m_top.setPublicProperty(file, urlName, strings.newStringUTF8(url.c_str())->toAtom());
        qorex::StringUtf8Copy text(m_core.atomToString(m_top.getPublicProperty(file, urlName)));
        return std::string(text.data(), size_t(text.length()));
    } catch (const qorex::ScriptException&) {
        frame.beginCatch();
        return std::nullopt;
    }
}

std::optional<std::string> PlatformAppServices::canonicalizeAppURL(const std::string& url) const
{
    if (!matchesAppScheme(url))
        return std::nullopt;
    // Without "?" or "#" the cut is the full length and the tail is empty. For "app:/a
    // b.png?x=1#top" the File sees "app:/a b.png", and "?x=1#top" is appended unchanged.
    const size_t cut = std::min(url.find_first_of("?#"), url.size());
    const std::optional<std::string> canonical = fileURL(url.substr(0, cut));
    if (!canonical)
        return std::nullopt;
    return *canonical + url.substr(cut);
}

std::optional<std::string> PlatformAppServices::resolveAppURL(const std::string& relative, const std::string& base) const
{
    // A ":" anywhere in 'relative', its query included, counts as a scheme and gives no result.
    if (!matchesAppScheme(base) || relative.find(':') != std::string::npos)
        return std::nullopt;
    // With base "app:/dir/main.html", relative "img/a.png?v=2" takes the prefix "app:/dir/", so
    // the File gets "app:/dir/img/a.png" and "?v=2" follows its url. Relative "/a.png" takes the
    // prefix "app:" and becomes "app:/a.png".
    const size_t cut = relative.rfind('/', 0) == 0 ? base.find(':') : base.rfind('/');
    const std::string prefix = base.substr(0, cut + 1);
    // The query stays out of the File, which would take it as part of the
    // path, and is appended to the File's url.
    const size_t question = relative.find('?');
    const std::string query = question == std::string::npos ? std::string() : relative.substr(question);
    const std::optional<std::string> resolved = fileURL(prefix + relative.substr(0, question));
    if (!resolved)
        return std::nullopt;
    return *resolved + query;
}

std::unique_ptr<coreplayer::AppServices> PlatformAppServices::forWorker(coreplayer::PlayerOxmCore& workerCore,
    coreplayer::PlayerToplevel& workerTop, bool appPrivileges, const coreplayer::SecurityDomain* mainDomain) const
{
    // The new services hold references to the worker's core and toplevel, which must outlive them.
    // Nothing is inherited from this instance: the sharing flag and the domain come from the
    // arguments, and without 'appPrivileges' the stored domain has no effect.
    auto services = std::make_unique<PlatformAppServices>(workerCore, workerTop);
    services->setSharesMainDomain(appPrivileges, mainDomain);
    return services;
}

std::string PlatformAppServices::runtimeDataFolder(const platform::CTFileManager& files)
{
    // Builds the path alone; no folder is created here.
    return files.applicationSupportDirectory() + "/Mirel/QRI";
}

} // namespace shell

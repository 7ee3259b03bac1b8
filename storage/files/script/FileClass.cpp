// File's class natives: the system folders over the sandbox, temporary
// items, the platform URL conversions and the record accessors of the
// compiled path logic.

#include "storage/files/script/FileNatives.h"

#include "base/text/charsets/CharsetTable.h"
#include "platform/files/CTFileManager.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTable.h"
#include "storage/files/script/FilePaths.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/vm/caller/CallerContext.h"
#include "scriptblocks/player/ids/FileIds.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

using coreplayer::CorePlayer;
using coreplayer::PlayerToplevel;
using coreplayer::files::Privilege;
using coreplayer::files::SystemFolder;
namespace classes = qorex::scriptblocks::player::classes;

namespace {

constexpr int32_t kInvalidCall = 2037;
constexpr int32_t kNullPointer = 2007;
// The code page of the system's encoding here: Mac Roman.
constexpr int32_t kSystemCodePage = 10000;

std::string utf8(String* s)
{
    if (!s)
        return {};
    StringUtf8Copy copy(s);
    return std::string(copy.data(), size_t(copy.length()));
}

PlayerToplevel* topOf(ClassClosure* cls) { return static_cast<PlayerToplevel*>(cls->toplevel()); }

CorePlayer* playerOf(ClassClosure* cls)
{
    return coreplayer::corePlayerOf(topOf(cls)->playerCore());
}

// The player's file layer; IllegalOperationError 2014 without a player.
const platform::CTFileManager& layerOf(ClassClosure* cls)
{
    CorePlayer* player = playerOf(cls);
    if (!player)
        topOf(cls)->throwIllegalOperationError(coreplayer::kFeatureNotAvailable);
    return globalsOf(*player).fileManager();
}

String* text(ClassClosure* cls, const std::string& s)
{
    return CoreStrings::of(cls->core()).newStringUTF8(s.c_str(), int32_t(s.size()));
}

FileReferenceObject* requireReference(ClassClosure* cls, FileReferenceObject* reference)
{
    if (!reference)
        topOf(cls)->throwArgumentError(kNullPointer, CoreStrings::of(cls->core()).newStringUTF8("fileReference"));
    return reference;
}

} // namespace

OxmObject* FileClass::getRootDirectories()
{
    coreplayer::files::checkPrivilege(topOf(this), Privilege::FileRead);
    ClassClosure* cls = topOf(this)->playerClass(classes::File::id);
    Atom argv[1] = {cls->atom()};
    auto* root = atomPointer<FileObject>(cls->construct(0, argv));
    root->assignFile(std::string("/"), coreplayer::files::FileFlags::kProgrammatic, 0);
    Atom values[1] = {root->atom()};
    return topOf(this)->newArray(values, 1);
}

namespace {

// Movies of version 22 and later take the escaped URL form: every reserved
// character of a name is escaped and an escaped "#" decodes into the name.
// Older movies take the plain form, where a decoded "#" starts the
// fragment. No code running counts as the newest movie.
bool usesEscapedFileURLs(int32_t movieVersion) { return movieVersion >= 22; }

bool escapedFormFor(PlayerToplevel* top)
{
    coreplayer::ScriptMovie* movie = coreplayer::runningMovie(top);
    return !movie || usesEscapedFileURLs(movie->version());
}

} // namespace

String* FileClass::urlFromPath(String* path)
{
    std::string url;
    const platform::CTFileManager& layer = layerOf(this);
    const bool escaped = escapedFormFor(topOf(this));
    if (!path || !(escaped ? layer.pathToURL(utf8(path), url) : layer.pathToFileURL(utf8(path), url)))
        topOf(this)->throwIllegalOperationError(kInvalidCall);
    return text(this, url);
}

String* FileClass::pathFromUrl(String* url)
{
    std::string path;
    const platform::CTFileManager& layer = layerOf(this);
    const bool escaped = escapedFormFor(topOf(this));
    if (!url || !(escaped ? layer.urlToPath(utf8(url), path) : layer.urlToPathStrict(utf8(url), path)) || path.empty())
        topOf(this)->throwIllegalOperationError(kInvalidCall);
    return text(this, path);
}

String* FileClass::_getNativePathFor(FileReferenceObject* reference)
{
    if (!reference || !reference->hasPath())
        return nullptr;
    return text(this, reference->path());
}

uint32_t FileClass::_getFlagsFor(FileReferenceObject* reference) { return requireReference(this, reference)->flags(); }
uint32_t FileClass::_getRedlineFor(FileReferenceObject* reference) { return requireReference(this, reference)->redline(); }

void FileClass::_checkAccessFor(FileReferenceObject* reference)
{
    if (!reference)
        return coreplayer::files::checkPrivilege(topOf(this), Privilege::FileRead);
    reference->checkReadAccess();
}

void FileClass::_checkPathAccessFor(FileReferenceObject* reference) { requireReference(this, reference)->checkPathAccess(); }
void FileClass::_checkUpdateFor(FileReferenceObject* reference) { requireReference(this, reference)->checkWriteAccess(); }

String* FileClass::_getAppId()
{
    CorePlayer* player = playerOf(this);
    return text(this, player ? securityOf(*player).securityContexts().identity().applicationId : std::string());
}

String* FileClass::_getPubId()
{
    CorePlayer* player = playerOf(this);
    return text(this, player ? securityOf(*player).securityContexts().identity().publisherId : std::string());
}

String* FileClass::_systemCharset()
{
    const char* name = base::CharsetTable().nameForCodePage(kSystemCodePage);
    if (!name)
        topOf(this)->throwIllegalOperationError(coreplayer::kFeatureNotAvailable);
    return CoreStrings::of(core()).newStringUTF8(name);
}

const std::string& FileClass::folderPath(SystemFolder which)
{
    std::optional<std::string>& cached = m_folders[size_t(which)];
    if (cached)
        return *cached;
    if (which == SystemFolder::AppResource)
        coreplayer::files::checkPrivilege(topOf(this), Privilege::File);
    const platform::CTFileManager& layer = layerOf(this);
    std::string path;
    switch (which) {
    case SystemFolder::User:
        path = layer.homeDirectory();
        break;
    case SystemFolder::Documents:
        path = layer.documentsDirectory();
        break;
    case SystemFolder::Desktop:
        path = layer.desktopDirectory();
        break;
    case SystemFolder::Cache:
        path = layer.cachesDirectory();
        break;
    case SystemFolder::AppData: {
        const coreplayer::SandboxIdentity& identity = securityOf(*playerOf(this)).securityContexts().identity();
        path = coreplayer::files::applicationDataFolder(layer.applicationSupportDirectory(), identity.applicationId, identity.publisherId);
        break;
    }
    case SystemFolder::AppStorage:
        path = folderPath(SystemFolder::AppData) + "/" + coreplayer::files::kLocalStoreFolder;
        break;
    case SystemFolder::AppResource:
        path = layer.bundleDirectory();
        break;
    case SystemFolder::Count:
        topOf(this)->throwIllegalOperationError(coreplayer::kFeatureNotAvailable);
    }
    cached = coreplayer::files::normalizePath(path);
    return *cached;
}

String* FileClass::_folderPath(uint32_t which)
{
    if (which >= uint32_t(SystemFolder::Count))
        topOf(this)->throwIllegalOperationError(coreplayer::kFeatureNotAvailable);
    return text(this, folderPath(SystemFolder(which)));
}

String* FileClass::_createTempFile()
{
    coreplayer::files::checkPrivilege(topOf(this), Privilege::FileWrite);
    std::string path;
    if (layerOf(this).createTempFile(path) != 0)
        topOf(this)->throwIllegalOperationError(coreplayer::kFeatureNotAvailable);
    return text(this, path);
}

String* FileClass::_createTempDirectory()
{
    coreplayer::files::checkPrivilege(topOf(this), Privilege::FileWrite);
    std::string path;
    if (layerOf(this).createTempFolder(path) != 0)
        topOf(this)->throwIllegalOperationError(coreplayer::kFeatureNotAvailable);
    return text(this, path);
}

} // namespace qorex

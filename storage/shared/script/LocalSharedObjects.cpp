/*
 * Turns a player's security context into the origin from which shared-object paths are made, after
 * checking whether storage is allowed. The local and remote path functions share that origin and
 * the player's store, and refuse before either is used.
 */
#include "storage/shared/script/LocalSharedObjects.h"

#include "platform/files/CTFileManager.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "storage/files/script/FilePaths.h"
#include "storage/shared/SharedObjectList.h"

namespace coreplayer {

using storage::SharedObjectOrigin;

std::string applicationLocalStore(CorePlayer& player)
{
    const SandboxIdentity& identity = securityOf(player).securityContexts().identity();
    return files::applicationLocalStoreFolder(globalsOf(player).fileManager().applicationSupportDirectory(), identity.applicationId,
                                              identity.publisherId);
}

SharedObjectOrigin sharedObjectOrigin(CorePlayer& player, const SecurityContext& context)
{
    const std::string& url = context.getRealURL();
    switch (context.getSandboxType()) {
    case SandboxType::Application:
        // Application content keeps its store in its own folder, derived from the application and
        // publisher ids, instead of the player's shared one.
        return SharedObjectOrigin::application(url, applicationLocalStore(player));
    case SandboxType::LocalWithNetwork:
        return SharedObjectOrigin::fromUrl(url, SharedObjectOrigin::LocalKind::LocalWithNetwork);
    case SandboxType::LocalWithFile:
    case SandboxType::LocalTrusted:
        return SharedObjectOrigin::fromUrl(url, SharedObjectOrigin::LocalKind::Local);
    default:
        return SharedObjectOrigin::fromUrl(url);
    }
}

bool localSharedObjectPaths(CorePlayer& player, const SecurityContext& context, const std::string& name,
                            const std::string& localPath, bool secure, storage::SharedObjectPaths& out)
{
    if (!allowsThirdPartyStorage(player))
        return false;
    // A secure object is given only to content whose real URL begins with "https:", compared with
    // case.
    if (secure && context.getRealURL().rfind("https:", 0) != 0)
        return false;
    return storage::sharedObjectFilePath(sharedObjectsOf(player).store(), sharedObjectOrigin(player, context), localPath, name,
                                         secure, out);
}

bool remoteSharedObjectPaths(CorePlayer& player, const SecurityContext& context, const std::string& name, const std::string& uri,
                             const std::string& localPath, bool persistent, bool secure, storage::SharedObjectPaths& out)
{
    // Storage permission matters only for a persistent object; without persistence only the
    // identity is made and no file paths.
    if (persistent && !allowsThirdPartyStorage(player))
        return false;
    if (secure && context.getRealURL().rfind("https:", 0) != 0)
        return false;
    // Empty names are refused here, whereas the local variant leaves the name to
    // sharedObjectFilePath.
    if (name.empty() || uri.empty())
        return false;
    return storage::remoteSharedObjectFilePath(sharedObjectsOf(player).store(), sharedObjectOrigin(player, context), uri, localPath,
                                               name, persistent, secure, out);
}

// A missing context counts as not trusted.
bool inTrustedRealm(const SecurityContext* context) { return context && context->isVersionIndependentRealm(); }

std::array<std::string, 2> sharedObjectBackupFolders(CorePlayer& player)
{
    // The paths are only put together, not created, so either folder may be absent. The second is
    // the base in which SharedObjectStore keeps its store folder.
    return { applicationLocalStore(player) + "/#SharedObjects", globalsOf(player).fileManager().documentsDirectory() + "/#SharedObjects" };
}

} // namespace coreplayer

#pragma once
// Where the player's shared objects come from: the store's view of the
// content a security context holds, and the folders whose backup mark the
// class's preventBackup reads and writes.

#include "storage/shared/SharedObjectPaths.h"

#include <array>
#include <string>

namespace platform {
class CTFileManager;
}

namespace coreplayer {

class CorePlayer;
class SecurityContext;

// The application's "Local Store" folder in the sandbox: in its data
// folder, named by the application and publisher ids the player was given
// (File.applicationStorageDirectory's folder).
std::string applicationLocalStore(CorePlayer& player);

// The origin of content of 'context': application content keeps its shared
// objects under the Local Store; local files are local or local with
// network by their sandbox; anything else is known by its URL.
storage::SharedObjectOrigin sharedObjectOrigin(CorePlayer& player, const SecurityContext& context);

// The paths of a local shared object for content of 'context', under the
// store's rules: other domains' content only where the player's settings
// allow it, secure objects only for content served over https, and a name
// and local path the store accepts. False when refused.
bool localSharedObjectPaths(CorePlayer& player, const SecurityContext& context, const std::string& name,
                            const std::string& localPath, bool secure, storage::SharedObjectPaths& out);

// The paths of a remote shared object of the server URI 'uri'
// (normalised) for content of 'context': a local copy (when 'persistent')
// only where the player allows other domains' local shared objects, secure
// objects only for content served over https, a URI naming a real-time
// media server, and a name and local path the store accepts.
bool remoteSharedObjectPaths(CorePlayer& player, const SecurityContext& context, const std::string& name, const std::string& uri,
                             const std::string& localPath, bool persistent, bool secure, storage::SharedObjectPaths& out);

// Whether the context's realm is version-independent (trusted); false for none.
bool inTrustedRealm(const SecurityContext* context);

// The "#SharedObjects" folders of the Local Store and of Documents.
std::array<std::string, 2> sharedObjectBackupFolders(CorePlayer& player);

} // namespace coreplayer

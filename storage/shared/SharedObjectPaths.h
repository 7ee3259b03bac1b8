#pragma once
// The identity and file paths of a local shared object, from the content
// that asks for it, its name, an optional local path and the secure flag.

#include "storage/shared/SharedObjectStore.h"

#include <string>

namespace storage {

// Who asks: the content's URL and its local sandbox kind, or, for
// application content, the application storage folder that holds its store.
struct SharedObjectOrigin {
    enum class LocalKind : uint8_t { Network, Local, LocalWithNetwork };
    std::string url;
    LocalKind localKind = LocalKind::Network;
    std::string applicationStorage;   // non-empty: application content

    static SharedObjectOrigin fromUrl(std::string url, LocalKind kind = LocalKind::Network)
    {
        return { std::move(url), kind, {} };
    }
    static SharedObjectOrigin application(std::string url, std::string storageFolder)
    {
        return { std::move(url), LocalKind::Network, std::move(storageFolder) };
    }
};

struct SharedObjectPaths {
    std::string legacyFilePath;
    std::string filePath;        // written by flush
    std::string existingFile;    // read at creation; empty when none exists
    std::string legacyFolder;
    std::string folder;          // the domain's folder, measured and deleted as one
    std::string identity;        // key among live objects, compared without ASCII case
    std::string legacyRawPath;   // oldest location, read once and migrated
    std::string relativePath;    // kept only under a hashed long name (stored in the file)
};

// False when the name or local path is refused or the store cannot be
// made. 'localPath' empty means none.
bool sharedObjectFilePath(SharedObjectStore& store, const SharedObjectOrigin& origin, const std::string& localPath,
                          const std::string& name, bool secure, SharedObjectPaths& out);

// The same for a remote shared object of the server URI 'remoteUri'
// (normalised, absolute): its identity holds the URI's path in place of the
// content's, and its persistence copy (".sor", ".ssr" when secure) lies
// under the local path and the URI's path. Without 'persistent' only the
// identity is made and the file paths stay empty. False for a URI that
// names no real-time media server.
bool remoteSharedObjectFilePath(SharedObjectStore& store, const SharedObjectOrigin& origin, const std::string& remoteUri,
                                const std::string& localPath, const std::string& name, bool persistent, bool secure,
                                SharedObjectPaths& out);

} // namespace storage

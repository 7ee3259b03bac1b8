#pragma once
// Where a player's shared-object files live. The legacy root is the
// sandbox's Documents folder; the main root is Documents/#SharedObjects
// plus an 8-character store folder. The store folder is the first folder
// of 8 characters found there (so later runs and other players reuse it),
// or a new one named from random bytes when there is none. Both roots are
// computed once and cached; a root that cannot be made stays empty and the
// next call tries again.

#include "platform/files/CTFileManager.h"

#include <string>

namespace storage {

// The 32 letters store folders are named with (no I, O, 0 or 1).
constexpr const char* kStoreFolderAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

class SharedObjectStore {
public:
    explicit SharedObjectStore(const platform::CTFileManager& files) : m_files(files) { }

    // Empty on failure.
    const std::string& legacyRoot();
    const std::string& mainRoot();

    const platform::CTFileManager& files() const { return m_files; }

private:
    const platform::CTFileManager& m_files;
    std::string m_legacyRoot;
    std::string m_mainRoot;
};

// The name of a new store folder from 8 random bytes.
std::string storeFolderName(const uint8_t random[8]);

} // namespace storage

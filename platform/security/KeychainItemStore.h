#pragma once
// The keychain stand-in: generic-password items as sealed files in one
// folder (the sandbox's Library/Keychain).
//
//   <folder>/item.key                  the store's 256-bit key, mode 0600,
//                                      made on first use from SecureRandomSource
//   <folder>/<label>/<sha256(account)>  one item: "QKI1", a 12-byte nonce,
//                                      the AES-256-GCM ciphertext of the
//                                      data, its 16-byte tag; the account's
//                                      UTF-8 bytes are the additional data
//
// What this guarantees is encryption at rest with the key beside the items:
// it keeps the bytes from casual reading and detects any change to an item
// file (or an item file moved to another account's name), but anyone who can
// read the folder can read the key. There is no hardware keychain here.
//
// Writes (items and the key) go to a temporary file in the same folder,
// then fsync, then rename (link for the key, so two first uses agree on one
// key), then an fsync of the folder. Results are the platform codes the
// store's natives pass on: 0 done, 1 any failure of the platform (a file
// that cannot be read or written, a short or altered item file, a key file
// of the wrong size), never a partial item.

#include "platform/security/ItemStore.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class KeychainItemStore final : public ItemStore {
public:
    static constexpr int kDone = 0;
    static constexpr int kFailed = 1;
    // The label every item of the application carries.
    static constexpr std::string_view kLabel = "Mirel.APS";

    // 'folder': where the key and the items live (made on first write).
    explicit KeychainItemStore(std::string folder) : m_folder(std::move(folder)) { }

    const std::string& folder() const { return m_folder; }
    std::string keyPath() const { return m_folder + "/item.key"; }
    std::string itemFolder() const { return m_folder + "/" + std::string(kLabel); }
    std::string itemPath(std::string_view account) const;

    // Adds or replaces the item of 'account'.
    [[nodiscard]] int setItem(std::string_view account, const uint8_t* data, size_t length) override;
    // 0 with the bytes in 'out' (none for an item never set); 1 when the
    // item file cannot be read or does not open with the key.
    [[nodiscard]] int getItem(std::string_view account, std::optional<std::vector<uint8_t>>& out) override;
    // A missing item counts as removed.
    [[nodiscard]] int removeItem(std::string_view account) override;
    // Removes every item of the label; 1 when one of them stays.
    [[nodiscard]] int reset() override;

    // The sealed form of 'data' for 'account' under 'key' (32 bytes) with
    // 'nonce' (12 bytes), and its opening; exposed for the fuzz target and
    // the tests of the file form. open answers false for anything that is
    // not such a file or does not verify.
    static std::optional<std::vector<uint8_t>> seal(const uint8_t* key, const uint8_t* nonce, std::string_view account,
                                                    const uint8_t* data, size_t length);
    static bool open(const uint8_t* key, std::string_view account, const uint8_t* file, size_t length,
                     std::vector<uint8_t>& out);

    static constexpr size_t kKeyBytes = 32;
    static constexpr size_t kNonceBytes = 12;
    static constexpr size_t kTagBytes = 16;
    static constexpr std::string_view kMagic = "QKI1";

private:
    // The key, read or made. 'create': make it when missing.
    [[nodiscard]] bool loadKey(bool create);

    std::string m_folder;
    std::optional<std::vector<uint8_t>> m_key;
};

} // namespace platform

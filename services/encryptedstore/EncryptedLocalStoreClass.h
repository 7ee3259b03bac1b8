#pragma once
// The native class object of zolvo.data::EncryptedLocalStore: the four item
// natives over the platform's item store, and the store's folder.
//
// Every item native first asks for the "fileAppstore" privilege (raising
// the SecurityError on refusal). The script half turns the codes into errors. A player without the store: setItemNative
// answers 8, the others 0 and do nothing. Without a player (no sandbox to
// keep the items in) the answer is 3. The codes are the class's constants
// (0 done, 1 the platform failed, 6 a strongly bound item without an
// application hash).
//
// The items live in the sandbox's Library/Keychain (platform/security/
// KeychainItemStore.h); the store's own folder (encryptedLocalStorePath) is
// still computed and made once per class object, as content expects, but
// holds nothing.

#include "vm/core/classes/ClassClosure.h"

#include <memory>
#include <optional>
#include <string>

namespace platform { class ItemStore; }

namespace qorex {

class EncryptedLocalStoreClass final : public ClassClosure {
public:
    explicit EncryptedLocalStoreClass(DispatchTable* cvtable);
    EncryptedLocalStoreClass(DispatchTable* cvtable, CreateInstanceProc createInstance);
    ~EncryptedLocalStoreClass() override;

    // ---- Natives ----
    bool get_isSupported();
    uint32_t setItemNative(String* name, OxmObject* data, bool stronglyBound);
    // 'data' is a ByteArray (the script half makes it; other objects and
    // null count as none). On 0 with bytes: 'data' holds exactly them, at position 0. An item
    // never set or set empty leaves 'data' as it was.
    uint32_t getItemNative(String* name, OxmObject* data);
    uint32_t removeItemNative(String* name);
    // Mended: 1 when an item cannot be removed, as removeItemNative answers.
    uint32_t resetNative();

    // The store's folder: <application id> under <runtime data>/ELS below
    // content version 21, else <application support>/<application id>/ELS,
    // then "PrivateEncryptedData". Made (but for its last component) on the
    // first call; empty without a player.
    std::string storeFolder();

    // Puts 'store' in place of the sandbox's keychain store (made on first
    // use otherwise): how a test makes the platform fail with given codes.
    void useStore(std::unique_ptr<platform::ItemStore> store);

private:
    // The common start: the privilege, then the player's support; 'refusal'
    // when the player has no store. Null (with the answer in 'code') when the
    // native stops there.
    platform::ItemStore* begin(uint32_t refusal, uint32_t& code);

    std::unique_ptr<platform::ItemStore> m_store;
    std::optional<std::string> m_folder;
};

} // namespace qorex

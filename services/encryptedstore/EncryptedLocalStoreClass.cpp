/*
 * Implements the store's natives: each one calls begin, which checks the privilege and the
 * player's support and creates the item store on first use, then passes the name as UTF-8 to that
 * store. Store results come back as numeric codes, which EncryptedLocalStoreBodies.cpp turns into
 * script errors. The store and the folder path stay in the object, so later calls reuse them.
 */
#include "services/encryptedstore/EncryptedLocalStoreClass.h"

#include "platform/files/CTFileManager.h"
#include "platform/security/KeychainItemStore.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTable.h"
#include "storage/files/script/FileReferenceNatives.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "services/host/ServiceVersionRules.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/strings/StringUtf8Text.h"

namespace qorex {

namespace {

// These are row numbers of kCodeErrors in EncryptedLocalStoreBodies.cpp, so both must change
// together: 8 picks the IOError about an unsupported platform, 0 raises nothing.
constexpr uint32_t kDone = 0;
constexpr uint32_t kOutOfMemory = 3;
constexpr uint32_t kAppHashComputation = 6;
constexpr uint32_t kNotSupported = 8;

coreplayer::PlayerToplevel* topOf(ClassClosure* cls) { return static_cast<coreplayer::PlayerToplevel*>(cls->toplevel()); }

coreplayer::CorePlayer* playerOf(ClassClosure* cls)
{
    return coreplayer::corePlayerOf(topOf(cls)->playerCore());
}

std::string utf8(String* s)
{
    return utf8Text(s);
}

} // namespace

EncryptedLocalStoreClass::EncryptedLocalStoreClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
EncryptedLocalStoreClass::EncryptedLocalStoreClass(DispatchTable* cvtable, CreateInstanceProc createInstance)
    : ClassClosure(cvtable, createInstance)
{
}
EncryptedLocalStoreClass::~EncryptedLocalStoreClass() = default;

bool EncryptedLocalStoreClass::get_isSupported()
{
    coreplayer::CorePlayer* player = playerOf(this);
    return player && player->supportsEncryptedLocalStore();
}

// Works out the path once and keeps it. Without a player it answers an empty string and keeps
// nothing, so a later call tries again. Folder creation covers the parent only; the last part is
// just added to the path.
std::string EncryptedLocalStoreClass::storeFolder()
{
    if (m_folder)
        return *m_folder;
    coreplayer::CorePlayer* player = playerOf(this);
    if (!player)
        return std::string();
    const platform::CTFileManager& files = player->globals().fileManager();
    // The verified publisher identifier is always empty on this platform,
    // so the id part is the application id alone.
    const std::string id = player->security().securityContexts().identity().applicationId;
    std::string folder = !coreplayer::versions::keepsStoreInApplicationFolder(player->contentVersion())
                             ? files.applicationSupportDirectory() + "/Mirel/QRI/ELS/" + id
                             : files.applicationSupportDirectory() + "/" + id + "/ELS";
    (void)files.createFolders(folder);
    m_folder = folder + "/PrivateEncryptedData";
    return *m_folder;
}

// Takes ownership and replaces the current store. begin creates a keychain store only when none is
// set, so passing null brings the default back on the next call.
void EncryptedLocalStoreClass::useStore(std::unique_ptr<platform::ItemStore> store) { m_store = std::move(store); }

// Gives the store, or null with 'code' set for the caller to return. 'refusal' is the answer for a
// player without support: setItemNative passes 8, the others 0, so there a read finds nothing and
// a removal or reset raises no error. A missing player gives 3.
platform::ItemStore* EncryptedLocalStoreClass::begin(uint32_t refusal, uint32_t& code)
{
    coreplayer::files::checkPrivilege(topOf(this), coreplayer::files::Privilege::FileAppstore);
    coreplayer::CorePlayer* player = playerOf(this);
    if (player && !player->supportsEncryptedLocalStore()) {
        code = refusal;
        return nullptr;
    }
    if (!player) {
        code = kOutOfMemory;
        return nullptr;
    }
    if (!m_store)
        m_store = std::make_unique<platform::KeychainItemStore>(player->globals().fileManager().root() + "/Library/Keychain");
    (void)storeFolder();
    return m_store.get();
}

uint32_t EncryptedLocalStoreClass::setItemNative(String* name, OxmObject* object, bool stronglyBound)
{
    uint32_t code = kDone;
    // Runs before the strong binding test, so a player without support answers 8 even for a
    // strongly bound item.
    platform::ItemStore* store = begin(kNotSupported, code);
    if (!store)
        return code;
    // No application hash exists here, so a strongly bound item cannot be
    // made.
    if (stronglyBound)
        return kAppHashComputation;
    auto* data = dynamic_cast<ByteArrayObject*>(object);
    const ByteArray* array = data ? data->array() : nullptr;
    const uint32_t length = array ? array->length() : 0;
    // An empty array is passed as a null pointer with length 0.
    return uint32_t(store->setItem(utf8(name), length ? array->buffer().getData() : nullptr, length));
}

uint32_t EncryptedLocalStoreClass::getItemNative(String* name, OxmObject* object)
{
    auto* data = dynamic_cast<ByteArrayObject*>(object);
    uint32_t code = kDone;
    platform::ItemStore* store = begin(kDone, code);
    if (!store)
        return code;
    std::optional<std::vector<uint8_t>> bytes;
    code = uint32_t(store->getItem(utf8(name), bytes));
    // No stored hash is ever kept, so there is nothing to compare.
    if (code == kDone && bytes && bytes->size() > UINT32_MAX)
        return 1;
    // A missing or empty item leaves 'data' untouched and still reports done; static_getItem then
    // sees length 0 and returns null for both.
    if (code == kDone && bytes && !bytes->empty() && data) {
        ByteArray* array = data->array();
        array->setLength(0);
        array->setPosition(0);
        // The size test above keeps this cast from cutting the length.
        array->buffer().write(bytes->data(), uint32_t(bytes->size()));
        array->setPosition(0);
    }
    return code;
}

uint32_t EncryptedLocalStoreClass::removeItemNative(String* name)
{
    uint32_t code = kDone;
    platform::ItemStore* store = begin(kDone, code);
    return store ? uint32_t(store->removeItem(utf8(name))) : code;
}

uint32_t EncryptedLocalStoreClass::resetNative()
{
    uint32_t code = kDone;
    platform::ItemStore* store = begin(kDone, code);
    return store ? uint32_t(store->reset()) : code;
}

} // namespace qorex

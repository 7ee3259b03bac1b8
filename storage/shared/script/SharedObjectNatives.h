#pragma once
// The native half of zolvo.net::SharedObject. A SharedObjectObject made by
// getLocal serves one live shared object of the player's store
// (storage/shared's SharedObjectImpl, owned by the player's list): its
// `data` is the object the store writes to disk, and the numbered commands
// of the compiled methods (flush, size, clear, ...) run on it. An instance
// constructed directly, or one whose shared object the player dropped (a
// reset, the end of its VM core), serves none: its natives raise Error
// 2159 and its commands answer undefined.
//
// The shared object keeps `data` alive on its own, so that the last flush
// after the script object was released still finds it; the script object
// never outlives its pointer to the shared object unnoticed (the shared
// object tells it when it goes, and it tells the shared object when it is
// released).
//
// Main thread only.

#include "gc/barriers/RCPtr.h"
#include "net/script/bridge/OxmBridgeObject.h"
#include "storage/shared/SharedObjectImpl.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/strings/String.h"

namespace qorex {
class ArrayObject;
}

namespace coreplayer {

class SharedObjectObject final : public OxmBridgeObject, public CommandHandler, public storage::SharedObjectOwner {
public:
    SharedObjectObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~SharedObjectObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives ----
    qorex::Atom get_data();
    uint32_t get_objectEncoding();
    void set_objectEncoding(uint32_t value);
    qorex::Atom get_client();
    void set_client(qorex::Atom object);
    void setDirty(qorex::String* propertyName);

    // ---- The store's side ----
    // Serves 'shared' from now on (its data becomes this object's data).
    void attach(storage::SharedObjectImpl* shared);
    storage::SharedObjectImpl* shared() const { return m_shared; }
    void sharedObjectDestroyed() override;
    // A new empty `data` object, here and on the shared object.
    void resetData();
    // ---- What a remote object's server reports ----
    void dataReplaced(qorex::OxmObject* data) override;
    // A "sync" SyncEvent carrying the list.
    void reportSync(qorex::ArrayObject* changeList) override;
    // A "netStatus" event whose info holds code and level.
    void reportStatus(const std::string& code, const std::string& level) override;
    // The handler of that name on the client (or this object), with the
    // arguments; its errors are reported as uncaught.
    void callHandler(qorex::Atom name, qorex::ArrayObject* arguments) override;
    // The numbered commands on the shared object (CommandHandler).
    qorex::Atom runCommand(qorex::Toplevel* top, uint32_t command, const qorex::Atom* args, uint32_t count) override;

protected:
    // Commands without a legacy peer run on the shared object.
    CommandHandler* ownCommands() override { return this; }

private:
    qorex::Atom connectRemote(qorex::Toplevel* top, const qorex::Atom* args, uint32_t count);
    // Error 2159 without a shared object.
    storage::SharedObjectImpl& requireShared();

    storage::SharedObjectImpl* m_shared = nullptr;
    KKgc::RCPtr<qorex::OxmObject> m_data;
    KKgc::RCPtr<qorex::OxmObject> m_client;   // null: the object itself
};

} // namespace coreplayer

namespace qorex {

using coreplayer::SharedObjectObject;

class SharedObjectClass final : public ClassClosure {
public:
    explicit SharedObjectClass(DispatchTable* cvtable);
    SharedObjectClass(DispatchTable* cvtable, CreateInstanceProc createInstance);

    SharedObjectObject* getLocal(String* name, String* localPath, bool secure);
    SharedObjectObject* getRemote(String* name, String* remotePath, Atom persistence, bool secure);
    int32_t deleteAll(String* url);
    int32_t getDiskUsage(String* url);
    uint32_t get_defaultObjectEncoding() { return m_defaultObjectEncoding; }
    void set_defaultObjectEncoding(uint32_t value) { m_defaultObjectEncoding = value; }
    bool get_preventBackupImpl();
    void set_preventBackupImpl(bool value);

private:
    void initialise();

    bool m_preventBackup = false;
    uint32_t m_defaultObjectEncoding = 3;
};

} // namespace qorex

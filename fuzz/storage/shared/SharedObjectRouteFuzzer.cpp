// Any bytes as a shared-object message a connection received, routed to a
// connected remote object that has had its use answered: the events apply
// or the message ends, never a crash or a read past the message. The first
// byte picks the message type (15, 16 or 19). The object's reports walk
// the change list they are given.

#include "fuzz/support/Amf3ReaderClasses.h"
#include "platform/files/CTFileManager.h"
#include "storage/shared/SharedObjectConnection.h"
#include "storage/shared/SharedObjectList.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

using namespace qorex;

namespace {

const char* kUri = "rtmp://media.example.com/app";
const storage::SharedObjectOrigin kOrigin = storage::SharedObjectOrigin::fromUrl("http://example.com/game/run.qvx");

struct World {
    std::unique_ptr<fuzz::MiniFuzzRuntime> runtime;
    std::string root;
    std::unique_ptr<platform::CTFileManager> files;
    std::unique_ptr<storage::SharedObjectList> list;
};
World* g_world;

class Connection final : public storage::SharedObjectConnection {
public:
    ~Connection() { disconnectSharedObjects(); }
    std::string remoteUri() const override { return kUri; }
    uint32_t objectEncoding() const override { return encoding; }
    bool sendMessage(uint8_t, const storage::Bytes& body) override { return sent += body.size(), true; }
    bool remoteIdentity(const std::string& name, std::string& identity) override
    {
        storage::SharedObjectPaths paths;
        if (!storage::remoteSharedObjectFilePath(g_world->list->store(), kOrigin, kUri, {}, name, false, false, paths))
            return false;
        identity = paths.identity;
        return true;
    }
    uint32_t encoding = 3;
    size_t sent = 0;
};

// Reads back every item of each change list.
class Owner final : public storage::SharedObjectOwner {
public:
    void sharedObjectDestroyed() override { }
    void dataReplaced(OxmObject*) override { }
    void reportSync(ArrayObject* list) override
    {
        for (uint32_t i = 0; i < list->getLength(); ++i)
            seen += isObjectAtom(list->getUintProperty(i)) ? 1 : 0;
    }
    void reportStatus(const std::string& code, const std::string& level) override { seen += code.size() + level.size(); }
    void callHandler(Atom, ArrayObject* arguments) override { seen += arguments->getLength(); }
    size_t seen = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_world = new World;
    g_world->runtime = std::make_unique<fuzz::MiniFuzzRuntime>(fuzz::amf3ReaderClasses());
    g_world->runtime->builtins->installEmptyBodies();
    char folder[] = "/tmp/route-fuzz.XXXXXX";
    g_world->root = ::mkdtemp(folder) ? folder : "/tmp";
    g_world->files = std::make_unique<platform::CTFileManager>(g_world->root);
    g_world->list = std::make_unique<storage::SharedObjectList>(*g_world->files);
    std::atexit([] {
        g_world->list.reset();
        g_world->files.reset();
        ::rmdir(g_world->root.c_str());
        g_world->runtime.reset();
        delete g_world;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const uint8_t kTypes[3] = { 15, 16, 19 };
    const uint8_t type = kTypes[data[0] % 3];
    Toplevel* toplevel = g_world->runtime->builtins->toplevel();
    storage::SharedObjectPaths paths;
    if (!storage::remoteSharedObjectFilePath(g_world->list->store(), kOrigin, kUri, {}, "room", false, false, paths))
        std::abort();
    Connection connection;
    connection.encoding = data[0] & 4 ? 0 : 3;
    Owner owner;
    try {
        auto object = std::make_unique<storage::SharedObjectImpl>(toplevel, "room", std::move(paths), storage::kPersistentOnServer, kUri);
        object->setData(ClassClosure::newInstanceObject(toplevel->getBuiltinClass(BuiltinClassId::Object)));
        object->setOwner(&owner);
        storage::SharedObjectImpl* live = g_world->list->add(std::move(object));
        live->connect(connection, nullptr);
        live->markChanged("a");
        // The use answered, so that every event of the input is applied.
        storage::SharedObjectMessageWriter useSuccess(true, "room", 0, storage::kPersistentOnServer, 0);
        useSuccess.emptyEvent(storage::SharedObjectEventType::UseSuccess);
        storage::routeSharedObjectMessage(*g_world->list, 16, useSuccess.bytes().data(), useSuccess.bytes().size(), connection);
        live->sendPendingChanges(true, 0);
        storage::routeSharedObjectMessage(*g_world->list, type, data + 1, size - 1, connection);
        live->sendPendingChanges(true, 0);
        live->setOwner(nullptr);
        g_world->list->destroyAll();
    } catch (const ScriptException&) {
        CoreErrors::of(g_world->runtime->core).clearPendingException();
        g_world->list->destroyAll();
    }
    return 0;
}

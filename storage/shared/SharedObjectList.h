#pragma once
// The live shared objects of one player and its store. The list owns them:
// destroying it flushes and destroys every object still on it. A frame's
// pass and a player reset flush every object whose data changed; the frame
// pass also drops (after a last flush) the objects whose script object was
// released. Each object belongs to the VM core of its toplevel, which
// destroys its objects before it goes.

#include "storage/shared/SharedObjectConnection.h"
#include "storage/shared/SharedObjectImpl.h"
#include "storage/shared/SharedObjectStore.h"

#include <memory>
#include <string>
#include <vector>

namespace storage {

class SharedObjectList {
public:
    explicit SharedObjectList(const platform::CTFileManager& files) : m_store(files) { }
    ~SharedObjectList();
    SharedObjectList(const SharedObjectList&) = delete;
    SharedObjectList& operator=(const SharedObjectList&) = delete;

    SharedObjectStore& store() { return m_store; }

    // The live local object with this identity (ASCII case ignored) and secure flag.
    SharedObjectImpl* find(const std::string& identity, bool secure) const;
    // The live remote object with this identity and server URI (both ASCII
    // case ignored), persistence on the server and secure flag.
    SharedObjectImpl* findRemote(const std::string& identity, const std::string& remoteUri, bool onServer, bool secure) const;
    // Puts the object at the front of the list and gives it the next list id.
    SharedObjectImpl* add(std::unique_ptr<SharedObjectImpl> object);
    // Flushes the object and destroys it.
    void remove(SharedObjectImpl* object);
    size_t size() const { return m_objects.size(); }

    // Flushes every object; only changed ones are written. A script error
    // raised by one object's flush is cleared and the others go on.
    void flushAll();
    // The frame's work at 'nowMs' of the player's clock: remote objects
    // send their changes when their interval allows and objects whose close
    // waited are closed; then flushAll, dropping released objects after
    // their flush.
    void framePass(double nowMs);
    // Flushes and destroys every object, or every object of 'core'.
    void destroyAll();
    void destroyObjectsOf(const qorex::OxmCore* core);

    // Removes the shared-object files of the origin's domain (the files with
    // a shared-object extension, then the folders left empty) and marks its
    // live objects dirty so that their next flush writes them again. Answers
    // the domain's usage afterwards.
    uint32_t deleteAllSharedObjects(const SharedObjectOrigin& origin);
    // Bytes of the files in the domain's folder, saturated to 32 bits.
    uint32_t sharedObjectDiskUsage(const SharedObjectOrigin& origin);

private:
    void flushQuietly(SharedObjectImpl& object);
    template<class Drop> void flushAndDrop(Drop drop);

    SharedObjectStore m_store;
    std::vector<std::unique_ptr<SharedObjectImpl>> m_objects;   // front first
};

// A shared-object message of 'type' (15, 16 or 19) that 'connection'
// received: applied to the live remote object it names when that object
// uses this connection. Messages for other objects, objects on another
// connection, and AMF3 messages that do not start with 0 or come over a
// connection whose encoding is not 3, are dropped.
void routeSharedObjectMessage(SharedObjectList& list, uint8_t type, const uint8_t* message, size_t size,
                              SharedObjectConnection& connection);

// The sum of the file sizes under 'folder' (recursively), except the file
// 'excluded' (ASCII case ignored); saturated to 32 bits.
uint32_t folderTreeUsage(const std::string& folder, const std::string& excluded = {});

} // namespace storage

#pragma once
// What a remote shared object needs of the connection to its media server:
// the connection's URI and object encoding, a way to send a shared-object
// message, and the identity a received message's name has for the content
// that made the connection. The connection keeps the objects registered
// with it and disconnects them when it closes or goes away; an object
// unregisters when it disconnects or is destroyed.

#include "storage/shared/SharedObjectFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace storage {

class SharedObjectImpl;

class SharedObjectConnection {
public:
    SharedObjectConnection() = default;
    SharedObjectConnection(const SharedObjectConnection&) = delete;
    SharedObjectConnection& operator=(const SharedObjectConnection&) = delete;

    // The server URI, normalised.
    virtual std::string remoteUri() const = 0;
    virtual uint32_t objectEncoding() const = 0;
    // One message of 'type' (16 or 19); false when it could not be sent.
    virtual bool sendMessage(uint8_t type, const Bytes& body) = 0;
    // The identity of the remote object 'name' of this connection's server
    // for the connection's content; false when it has none.
    virtual bool remoteIdentity(const std::string& name, std::string& identity) = 0;

    void registerObject(SharedObjectImpl* object);
    void unregisterObject(SharedObjectImpl* object);
    bool isRegistered(const SharedObjectImpl* object) const;
    // Every registered object forgets the connection; their changes that
    // were sent and not answered are sent again after their next connect.
    void disconnectSharedObjects();

protected:
    // Implementations disconnect their objects before they go.
    ~SharedObjectConnection() = default;

private:
    std::vector<SharedObjectImpl*> m_objects;
};

} // namespace storage

#pragma once
// One live local shared object: its name and paths, the script `data`
// object whose properties it keeps on disk, the image of its last build
// (so that an unchanged object is never written) and the dirty flag.
//
// The property section starts with the object encoding (u32). Encoding 3
// and above (AMF3): names as AMF3 strings and values as AMF3 values sharing
// one reference table; encoding 2 and below (AMF0): names as u16-length
// UTF-8 and values as AMF0 values sharing one reference table. Each entry
// is followed by a flag byte (a remote object's change state).

#include "storage/shared/SharedObjectFile.h"
#include "storage/shared/SharedObjectMessage.h"
#include "storage/shared/SharedObjectPaths.h"
#include "vm/core/atoms/Atom.h"

#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace KKgc {
class GCRoot;
}

namespace qorex {
class ArrayObject;
class OxmCore;
class OxmObject;
class String;
class Toplevel;
}

namespace storage {

class Amf0ValueWriter;
class SharedObjectConnection;

// The script object a live shared object serves, told when the shared
// object goes (at a player reset, at the end of its VM core, or once the
// script object was released and the list dropped it), and, for a remote
// object, what the server's messages report: a new `data` object (clear),
// the change list of a sync, a status, and a handler the server calls.
// The reports may run script code.
class SharedObjectOwner {
public:
    virtual void sharedObjectDestroyed() = 0;
    virtual void dataReplaced(qorex::OxmObject* data) = 0;
    virtual void reportSync(qorex::ArrayObject* changeList) = 0;
    virtual void reportStatus(const std::string& code, const std::string& level) = 0;
    virtual void callHandler(qorex::Atom name, qorex::ArrayObject* arguments) = 0;

protected:
    ~SharedObjectOwner() = default;
};

// The flags word: persistent on disk (for a remote object: a persistence
// copy), persistent on the server, local, secure.
enum SharedObjectFlag : uint16_t { kPersistentOnDisk = 1, kPersistentOnServer = 2, kLocalObject = 4, kSecureObject = 8 };

// A remote object's property change states.
enum class ChangeState : uint8_t { Unchanged = 0, Changed = 1, Sent = 2, ChangedAfterSending = 3 };

class SharedObjectImpl {
public:
    // A local object. 'name' may carry one leading "/", which is not stored.
    SharedObjectImpl(qorex::Toplevel* toplevel, std::string name, SharedObjectPaths paths, bool secure);
    // A remote object of the server URI 'remoteUri' (normalised) with its
    // flags word (local bit clear).
    SharedObjectImpl(qorex::Toplevel* toplevel, std::string name, SharedObjectPaths paths, uint16_t flags, std::string remoteUri);
    ~SharedObjectImpl();
    SharedObjectImpl(const SharedObjectImpl&) = delete;
    SharedObjectImpl& operator=(const SharedObjectImpl&) = delete;

    qorex::OxmCore* core() const;
    const std::string& name() const { return m_name; }
    const SharedObjectPaths& paths() const { return m_paths; }
    const std::string& identity() const { return m_paths.identity; }
    bool isSecure() const { return m_secure; }
    bool isDirty() const { return m_dirty; }
    void setDirty() { m_dirty = true; }
    uint32_t objectEncoding() const { return m_objectEncoding; }
    // Null before one is set and after release(): the script object is gone
    // and nothing hands this object out again.
    SharedObjectOwner* owner() const { return m_owner; }
    void setOwner(SharedObjectOwner* owner) { m_owner = owner; }
    bool isReleased() const { return m_released; }
    void release()
    {
        m_owner = nullptr;
        m_released = true;
    }
    void setObjectEncoding(uint32_t encoding) { m_objectEncoding = encoding; }
    uint16_t flags() const { return m_flags; }
    bool isLocal() const { return m_flags & kLocalObject; }
    bool isPersistent() const { return m_flags & kPersistentOnDisk; }
    uint32_t version() const { return m_version; }
    void resetVersion() { m_version = 0; }

    // The script object whose enumerable properties are stored. Kept alive
    // by this object (a root) until replaced.
    qorex::OxmObject* data() const { return m_rooted[0]; }
    void setData(qorex::OxmObject* data);

    // The file image of the current data; 'empty' tells whether no property
    // was written. Raises script errors (1001 for encoding 0). Empty when
    // the image cannot be made whole (past the buffer limit).
    std::optional<Bytes> serialize(bool& empty) const;
    // Builds the image and marks the object dirty when it differs from the
    // cached one (which it then replaces); an image that cannot be made
    // leaves the object dirty with no image to write.
    void detectChanges();
    // True when written or when there was nothing to write; false when the
    // write failed or the image could not be made (the object stays
    // dirty and the file as it was), or there is no file path.
    bool flush(double minimumDiskSpace = 0, bool clearing = false);
    // Writes or, for an empty image, removes the file.
    bool writeFile(const Bytes& image, bool empty);
    // Fills `data` from the existing file or, failing that, migrates the
    // oldest location. Bad headers leave `data` empty; a value running past
    // the property section raises EOFError 2030.
    void readFile();
    // The same for the bytes of a file already read.
    void loadImage(const Bytes& file);
    // The image length, or 0 without properties.
    uint32_t size() const;

    // ---- Remote objects ----
    const std::string& remoteUri() const { return m_remoteUri; }
    SharedObjectConnection* connection() const { return m_connection; }
    // The minimum time between change messages (infinite: only on demand)
    // and the clock of the last one, in ms of the player's clock.
    double syncInterval() const { return m_syncInterval; }
    void setSyncInterval(double ms) { m_syncInterval = ms; }
    void setLastSyncTime(double ms) { m_lastSyncTime = ms; }
    bool isAwaitingAnswer() const { return m_awaitingAck; }
    bool hasChangesToSend() const { return m_remoteDirty; }
    bool inCallback() const { return m_inCallback; }
    ChangeState changeState(const std::string& property) const;
    // Marks a property of `data` as changed locally (it is sent with the
    // next batch).
    void markChanged(const std::string& property);
    // Takes the connection, registers with it and sends the use message;
    // the name carries "?" and 'parameter' when one is given. False when
    // the message could not be sent.
    bool connect(SharedObjectConnection& connection, const std::string* parameter);
    // One send-message event: 'arguments' (the handler name first) as
    // AMF0 values. Nothing without a connection or while a close waits.
    void send(const qorex::Atom* arguments, uint32_t count);
    // The batch of local changes, when one is due: unless 'forced', at
    // most once per sync interval of 'nowMs'; never while a batch waits for
    // its answer.
    void sendPendingChanges(bool forced, double nowMs);
    // Close: put off until the frame pass while a report of this object
    // runs; else flush (persistent objects), send the last changes and the
    // release event, and disconnect.
    void close(double nowMs);
    bool closeRequested() const { return m_closeRequested; }
    // Forgets the connection; properties sent and not answered count as
    // changed again.
    void disconnect();
    // Applies a received message of 'type' whose header is 'header' (found
    // by the routing for this object).
    void applySyncMessage(uint8_t type, const uint8_t* message, size_t size, const SharedObjectMessageHeader& header);

private:
    void readProperties(const Bytes& file, size_t begin, size_t end);
    // The section of an object of encoding 2 or below (after its u32).
    void readAmf0Properties(qorex::OxmObject& object, const uint8_t* data, size_t size);
    void loadProperty(qorex::OxmObject& object, qorex::String* name, qorex::Atom value, bool pending);
    std::optional<Bytes> serializeAmf0(bool& empty) const;
    // The flag byte stored after a property's value.
    uint8_t storedChangeState(qorex::String* name) const;
    bool amf3Traffic() const;
    uint8_t messageType() const;
    SharedObjectMessageWriter newMessage(std::string_view name) const;
    // One value of an event: the marker 17 and AMF3, or AMF0 through the
    // message's writer.
    void writeValue(Amf0ValueWriter& amf0, qorex::Atom value, Bytes& out) const;
    bool readValue(const uint8_t* data, size_t size, size_t& position, bool amf3Message, qorex::Atom& value) const;
    qorex::OxmObject* newPlainObject() const;
    qorex::Atom propertyKey(const std::string& name) const;

    qorex::Toplevel* m_toplevel;
    std::string m_name;
    SharedObjectPaths m_paths;
    bool m_secure;
    uint16_t m_flags;
    std::string m_remoteUri;
    uint32_t m_version = 0;
    SharedObjectConnection* m_connection = nullptr;
    std::map<std::string, ChangeState> m_changes;   // remote: properties not in state 0
    double m_syncInterval = 0;
    double m_lastSyncTime = 0;
    bool m_awaitingAck = false;
    bool m_useSuccessPending = true;
    bool m_remoteDirty = false;
    bool m_inCallback = false;
    bool m_closeRequested = false;
    bool m_dirty = false;
    bool m_released = false;
    SharedObjectOwner* m_owner = nullptr;
    uint32_t m_objectEncoding = 3;
    uint32_t m_reservedFlags = 0;
    Bytes m_cachedImage;
    bool m_cachedEmpty = true;
    bool m_imageFailed = false;
    qorex::OxmObject* m_rooted[1] = { nullptr };
    std::unique_ptr<KKgc::GCRoot> m_root;
};

} // namespace storage

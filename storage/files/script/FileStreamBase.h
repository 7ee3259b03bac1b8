#pragma once
// What every file stream of a FileStream is: an asynchronous object of the
// player, registered with its manager (which deletes it once it has ended),
// with the typed reads and writes built on its own read and write, and the
// operations the script object passes on to it.
//
// The stream knows its script object until it detaches: detaching clears
// the object's stream, so the object never reaches a stream that the
// manager is about to delete. Ending a stream (a new open, the object's
// end, the player's end) detaches it, closes it and cancels it.
//
// Main thread only (an asynchronous stream's worker has its own rules).

#include "player/core/async/ASyncManager.h"
#include "vm/builtins/bytes/DataInput.h"
#include "vm/builtins/bytes/DataOutput.h"

#include <cstdint>
#include <string>

namespace platform {
class CTFileManager;
}

namespace qorex {
class FileStreamObject;
class OxmCore;
}

namespace coreplayer {

// The open-mode bits of a file stream (the platform file layer's own).
namespace filemode {
constexpr uint32_t kRead = 0x01;
constexpr uint32_t kWrite = 0x02;
constexpr uint32_t kCreate = 0x10;
constexpr uint32_t kTruncate = 0x20;
constexpr uint32_t kAppend = 0x40;

constexpr uint32_t kReadMode = kRead;
constexpr uint32_t kWriteMode = kWrite | kCreate | kTruncate;
constexpr uint32_t kUpdateMode = kRead | kWrite | kCreate;
constexpr uint32_t kAppendMode = kWrite | kCreate | kAppend;
} // namespace filemode

class FileStreamBase : public ASyncObject, public qorex::DataInput, public qorex::DataOutput {
public:
    FileStreamBase(CorePlayer* player, qorex::OxmCore* core, qorex::FileStreamObject* owner, uint32_t mode);
    ~FileStreamBase() override;

    qorex::OxmCore* core() const override { return m_core; }
    uint32_t mode() const { return m_mode; }
    bool closed() const { return m_closed; }
    bool appends() const { return m_mode & filemode::kAppend; }
    qorex::FileStreamObject* owner() const { return m_owner; }

    virtual uint64_t position() = 0;
    virtual void seek(uint64_t position) = 0;
    virtual void truncate() = 0;
    // Closing reports nothing; the stream answers closed() from then on.
    virtual void close() = 0;
    // The owner's listeners for "ioError", "progress", "complete" or
    // "close" changed.
    virtual void listenersChanged() { }
    virtual void setReadAhead(uint64_t bytes) { (void)bytes; }

    // The owner forgets the stream (and the stream its owner).
    void detach();
    // Detached, closed without raising, and cancelled: the manager
    // deletes it once nothing works on it any more.
    void detachCloseAndFinish();

protected:
    // The missing folders above 'path', made before a file is opened for
    // writing; false with the layer's error id (2038 when it gives none).
    static bool makeParentFolders(const platform::CTFileManager& files, const std::string& path, int32_t& error);
    // IOError with 'id'; IllegalOperationError 2037.
    [[noreturn]] void throwIOError(int32_t id) const;
    [[noreturn]] void throwIllegalOperation() const;
    void markClosed()
    {
        m_closed = true;
        m_mode = 0;
    }
    // close() without raising: what ending the stream runs.
    virtual void closeQuietly() = 0;
    // The stream has ended: nothing it reports may reach script code.
    virtual void ended() { }

private:
    // The player's end cancels every object: the stream lets go of its
    // owner and ends.
    void onCancel() override
    {
        detach();
        ended();
    }

    qorex::OxmCore* m_core;
    qorex::FileStreamObject* m_owner;
    uint32_t m_mode;
    bool m_closed = false;
};

} // namespace coreplayer

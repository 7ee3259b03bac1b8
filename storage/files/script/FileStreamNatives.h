#pragma once
// The native half of zolvo.filesystem::FileStream: one stream at a time
// over a File, synchronous (open: SyncFileStream) or with a worker
// (openAsync: AsyncFileStream). open and openAsync parse the mode ("read", "write",
// "update", "append"), run the file's access checks, end the stream the
// object had and make the new one; the typed reads and writes, position,
// truncate and close go to that stream. A call that needs an open stream
// (readable for reads, writable for writes) raises IOError 2029 without
// one; the stream's endian and objectEncoding follow the object's.
//
// Main thread only.

#include "player/events/dispatcher/EventDispatcherObject.h"
#include "vm/builtins/bytes/DataInput.h"
#include "vm/builtins/bytes/DataOutput.h"
#include "vm/builtins/bytes/DataStreamNatives.h"
#include "vm/core/classes/ClassClosure.h"

#include <cstdint>
#include <memory>

namespace coreplayer {
class CorePlayer;
class FileObject;
class FileStreamBase;
}

namespace qorex {

class FileStreamClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

class FileStreamObject final : public coreplayer::EventDispatcherObject,
                               public DataInputNatives<FileStreamObject>,
                               public DataOutputNatives<FileStreamObject> {
public:
    // Read-ahead without a limit.
    static constexpr uint64_t kUnlimited = ~uint64_t(0);

    FileStreamObject(DispatchTable* ivtable, OxmObject* delegate);
    // Ends the stream the object still has.
    ~FileStreamObject() override;

    // ---- Natives ----
    // ArgumentError 2007 naming "file" for null, 2004 for an unknown mode;
    // IllegalOperationError 2037 for a file without a path; the access
    // checks' SecurityError; IOError with the file layer's id when the
    // file cannot be opened (the object then has no stream).
    void open(coreplayer::FileObject* file, String* fileMode);
    // The same checks; the file is opened on the stream's worker, and its
    // failure arrives as "ioError".
    void openAsync(coreplayer::FileObject* file, String* fileMode);
    void close();
    double get_position();
    // RangeError 2006 for a negative value or NaN; IllegalOperationError
    // 2037 in append mode.
    void set_position(double value);
    double get_readAhead();
    void set_readAhead(double value);
    void truncate();
    uint32_t get_bytesAvailable();

    // ArgumentError 2007 naming "bytes" for null.
    void readBytes(OxmObject* bytes, uint32_t offset, uint32_t length);
    void writeBytes(OxmObject* bytes, uint32_t offset, uint32_t length);
    // ArgumentError 2007 naming "charSet" (or "value") for null.
    String* readMultiByte(uint32_t length, String* charSet);
    void writeMultiByte(String* value, String* charSet);
    // ArgumentError 2007 naming "value" for null.
    void writeUTF(String* value);
    void writeUTFBytes(String* value);
    Atom readObject();
    void writeObject(Atom object);
    uint32_t get_objectEncoding() { return m_objectEncoding; }
    // ArgumentError 2008 naming "objectEncoding" unless 0 or 3.
    void set_objectEncoding(uint32_t version);
    String* get_endian();
    // ArgumentError 2007 naming "endian" for null; 2008 naming "type".
    void set_endian(String* type);

    // ---- The stream's side ----
    coreplayer::FileStreamBase* stream() const { return m_stream; }
    // The stream detached itself.
    void streamDetached() { m_stream = nullptr; }
    // Which of "ioError", "progress", "complete" and "close" are listened to.
    bool hasIoErrorListener() const { return m_hasIoErrorListener; }
    bool hasProgressListener() const { return m_hasProgressListener; }
    bool hasCompleteListener() const { return m_hasCompleteListener; }
    bool hasCloseListener() const { return m_hasCloseListener; }

protected:
    void listenerAdded(String* type) override;
    void listenerRemoved(String* type) override;

private:
    friend class DataInputNatives<FileStreamObject>;
    friend class DataOutputNatives<FileStreamObject>;
    DataInput& dataInput();
    DataOutput& dataOutput();
    // The stream when it is open (and has the mode bit); IOError 2029.
    coreplayer::FileStreamBase& openStream(uint32_t modeBit = 0);
    // The checks both opens run; answers the mode bits.
    uint32_t checkOpen(coreplayer::FileObject* file, String* fileMode);
    void endStream();
    // The player; IllegalOperationError 2014 without one.
    coreplayer::CorePlayer* requirePlayer();
    // Takes the object's endian and encoding, and goes to the player's manager.
    void adopt(coreplayer::CorePlayer* player, std::unique_ptr<coreplayer::FileStreamBase> stream);
    void listenersChanged();
    [[noreturn]] void throwNullArgument(const char* name);

    coreplayer::FileStreamBase* m_stream = nullptr;
    uint64_t m_readAhead = kUnlimited;
    uint32_t m_objectEncoding = kDefaultObjectEncoding;
    bool m_littleEndian = false;
    bool m_hasIoErrorListener = false;
    bool m_hasProgressListener = false;
    bool m_hasCompleteListener = false;
    bool m_hasCloseListener = false;
};

} // namespace qorex

#pragma once
// The native half of zolvo.net::URLStream: one load of a URLRequest at a
// time, whose bytes script code reads as they arrive.
//
// load classifies the request for the calling code (a refusal is thrown
// there), makes a ScriptURLStream (the provider's callback) and a read
// buffer, and puts the provider on the player's loader queue: nothing is
// dispatched during load. The queue's drain starts it: the cross-domain
// request for the URL decides, then the transfer runs. Every response URL
// is decided again, and delivery is held meanwhile (the buffer answers no
// bytes, "progress" and "complete" wait). Each load ends with "httpStatus"
// and then one of "complete", "ioError" or "securityError".
//
// The stream roots its owner, the request and the security context while
// the load runs, so a URLStream (or URLLoader) nobody keeps still hears
// its load. Released streams whose notification is still on the stack are
// kept until a later release deletes them.
//
// Main thread only.

#include "gc/barriers/RCPtr.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "vm/builtins/bytes/DataInput.h"
#include "vm/builtins/bytes/DataStreamNatives.h"
#include "vm/core/classes/ClassClosure.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qnet {
class ByteQueue;
}

namespace coreplayer {
class ScriptURLStream;
}

namespace qorex {

class ByteArrayObject;
class URLRequestObject;

class URLStreamClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

// The read buffer of one load: a memory chunk queue, or a temporary file
// when it is made with the disk cache on. While 'held' it answers no bytes.
class URLStreamBuffer final : public DataInput {
public:
    // 'memoryLimit': the most unread body bytes kept in memory (0: none).
    URLStreamBuffer(OxmCore* core, bool fileBacked, uint64_t memoryLimit);
    ~URLStreamBuffer() override;
    OxmCore* core() const override { return m_core; }

    uint32_t available() override;
    // EOFError 2030 while held or when fewer than 'count' bytes are there.
    void read(void* destination, uint32_t count) override;
    // False when the bytes could not be kept.
    bool append(const uint8_t* bytes, size_t length);
    // Whether 'more' bytes would take a memory buffer's unread bytes (held
    // or not) past 'memoryLimit' (0: none); a file-backed one never is.
    bool passesLimit(size_t more) const;
    const uint64_t memoryLimit;
    void setExpectedLength(int64_t length);

    bool held = false;
    const bool fileBacked;

private:
    OxmCore* m_core;
    std::unique_ptr<qnet::ByteQueue> m_queue;
};

class URLStreamObject final : public coreplayer::EventDispatcherObject, public DataInputNatives<URLStreamObject> {
public:
    URLStreamObject(DispatchTable* ivtable, OxmObject* delegate);
    ~URLStreamObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives ----
    // TypeError 2007 naming "request" for null; the refusal's SecurityError;
    // the request's own errors (2007 "url", 2096, 2145).
    void load(URLRequestObject* request);
    // IOError 2029 without a buffer (every read, bytesAvailable and close).
    // TypeError 2007 naming "bytes" for null (the player block passes a ByteArray as an object).
    void readBytes(OxmObject* bytes, uint32_t offset, uint32_t length);
    void readInto(ByteArrayObject* bytes, uint32_t offset, uint32_t length);
    // The fixed-width reads, readUTF and readUTFBytes come from DataInputNatives.
    String* readMultiByte(uint32_t length, String* charSet);
    Atom readObject();
    uint32_t get_bytesAvailable();
    uint32_t get_objectEncoding() { return m_objectEncoding; }
    // ArgumentError 2008 naming "objectEncoding" for anything but 0 and 3.
    void set_objectEncoding(uint32_t version);
    String* get_endian();
    // TypeError 2007 naming "String" for null; ArgumentError 2008 naming "type".
    void set_endian(String* type);
    bool get_connected();
    void close();
    bool get_diskCacheEnabled() { return m_diskCacheEnabled; }
    double get_position() { return 0; }
    void set_position(double) { }
    double get_length() { return 0; }
    void stop() { }

    // ---- What the running load reports (ScriptURLStream) ----
    URLStreamBuffer* buffer() const { return m_buffer.get(); }
    URLRequestObject* request() const { return m_request.get(); }
    coreplayer::ScriptURLStream* stream() const { return m_stream; }
    uint32_t bytesLoaded() const { return m_bytesLoaded; }
    void addLoaded(size_t n) { m_bytesLoaded += uint32_t(n); }
    void setBytesTotal(uint32_t n) { m_bytesTotal = n; }
    bool completePending() const { return m_completePending; }
    void setCompletePending(bool on) { m_completePending = on; }
    // Drops the stream: no event of its load reaches script any more.
    void detachStream();

    void dispatchOpen();
    void dispatchProgress();
    void dispatchComplete();
    // "httpStatus" with the final URL recorded as the request's responseURL.
    void dispatchHttpStatus(int32_t status, const std::string& streamURL, const std::string& finalURL);
    void dispatchIOError(const std::string& url);
    void dispatchSecurityError(int32_t id, const std::string& a1, const std::string& a2);
    bool listensFor(const char* type);

private:
    friend class DataInputNatives<URLStreamObject>;
    // Detaches the stream, destroys the buffer, drops the request.
    void release();
    // The buffer; IOError 2029 without one.
    DataInput& dataInput();

    std::unique_ptr<URLStreamBuffer> m_buffer;
    int32_t m_readDepth = 0;
    coreplayer::ScriptURLStream* m_stream = nullptr;
    // Released streams not yet deleted (a notification of theirs was running).
    std::vector<std::unique_ptr<coreplayer::ScriptURLStream>> m_streams;
    KKgc::RCPtr<URLRequestObject> m_request;
    uint32_t m_endian = 0;
    uint32_t m_objectEncoding = 3;
    uint32_t m_bytesLoaded = 0;
    uint32_t m_bytesTotal = 0;
    bool m_completePending = false;
    bool m_diskCacheEnabled = false;
};

} // namespace qorex

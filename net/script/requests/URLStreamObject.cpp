#include "net/script/requests/URLStreamNatives.h"

#include "player/vm/messages/PlayerErrorIds.h"
#include "net/script/requests/URLRequestNatives.h"

#include "net/bytestreams/ByteChunkStream.h"
#include "net/bytestreams/FileBackedByteStream.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/vm/caller/CallerContext.h"
#include "net/script/requests/ScriptURLStream.h"
#include "net/script/requests/URLRequestOperations.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/bytes/ByteStreamHost.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace qorex {

namespace {

String* text(OxmCore* core, const std::string& s) { return core->strings().newStringUTF8(s.data(), int32_t(s.size())); }

// Releases the object's new load unless dismissed: a load that throws
// leaves nothing behind.
class ReleaseUnlessDismissed {
public:
    explicit ReleaseUnlessDismissed(std::function<void()> release) : m_release(std::move(release)) { }
    ~ReleaseUnlessDismissed()
    {
        if (m_release)
            m_release();
    }
    void dismiss() { m_release = nullptr; }

private:
    std::function<void()> m_release;
};

} // namespace

// ---- URLStreamBuffer ----

URLStreamBuffer::URLStreamBuffer(OxmCore* core, bool fileBacked, uint64_t memoryLimit)
    : memoryLimit(memoryLimit)
    , fileBacked(fileBacked)
    , m_core(core)
{
    if (fileBacked)
        m_queue = std::make_unique<qnet::FileBackedByteStream>();
    else
        m_queue = std::make_unique<qnet::ByteChunkStream>();
}

URLStreamBuffer::~URLStreamBuffer() = default;

uint32_t URLStreamBuffer::available() { return held ? 0 : m_queue->available(); }

void URLStreamBuffer::read(void* destination, uint32_t count)
{
    if (held || m_queue->available() < count)
        throwEOFError();
    m_queue->read(destination, count, false);
}

bool URLStreamBuffer::append(const uint8_t* bytes, size_t length)
{
    while (length > 0) {
        const uint32_t piece = uint32_t(std::min<size_t>(length, std::numeric_limits<uint32_t>::max()));
        if (!m_queue->write(bytes, piece))
            return false;
        bytes += piece;
        length -= piece;
    }
    return true;
}

bool URLStreamBuffer::passesLimit(size_t more) const
{
    return !fileBacked && memoryLimit > 0 && uint64_t(m_queue->available()) + more > memoryLimit;
}

void URLStreamBuffer::setExpectedLength(int64_t length)
{
    m_queue->setExpectedLength(uint32_t(uint64_t(length)), uint32_t(uint64_t(length) >> 32));
}

// ---- URLStreamObject ----

URLStreamObject::URLStreamObject(DispatchTable* ivtable, OxmObject* delegate) : EventDispatcherObject(ivtable, delegate) { }

URLStreamObject::~URLStreamObject()
{
    for (auto& stream : m_streams)
        stream->detach();
    m_streams.clear();
    m_stream = nullptr;
    m_buffer.reset();
    m_request.clear();
}

bool URLStreamObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_request.get());
    return false;
}

void URLStreamObject::detachStream()
{
    coreplayer::ScriptURLStream* stream = m_stream;
    m_stream = nullptr;
    if (stream)
        stream->detach();
    // Streams whose notifications have ended are deleted now.
    std::erase_if(m_streams, [](const std::unique_ptr<coreplayer::ScriptURLStream>& s) { return s->detached() && !s->busy(); });
}

void URLStreamObject::release()
{
    detachStream();
    m_buffer.reset();
    m_request.clear();
}

void URLStreamObject::load(URLRequestObject* request)
{
    release();
    coreplayer::PlayerToplevel* top = playerToplevel();
    if (!request)
        top->throwNullArgumentError("request");
    const coreplayer::Caller caller = coreplayer::callerOf(top);
    const coreplayer::UrlResolution resolved = coreplayer::resolveRequestURL(request);
    const std::string url = resolved.url();
    const bool upload = coreplayer::isMultipartUpload(request, false);
    const int kind = securityOf(*caller.player).classifyNavigationURL(url, caller.context, 1, upload);
    ReleaseUnlessDismissed guard([this] { release(); });
    if (kind != 1)
        top->throwSecurityError(coreplayer::SecurityViolation(kind), core()->strings().internStringLatin1("URLStream.load"),
                                text(core(), caller.url), text(core(), url));
    m_bytesLoaded = m_bytesTotal = 0;
    m_completePending = false;
    auto stream = std::make_unique<coreplayer::ScriptURLStream>(*caller.player, *this, caller.context);
    m_stream = stream.get();
    m_streams.push_back(std::move(stream));
    coreplayer::LoadedRequest loaded = coreplayer::loadURLRequest(m_stream->provider(), request, 1, caller.context);
    m_stream->urlText = std::move(loaded.urlText);
    m_stream->headerNames = std::move(loaded.headerNames);
    m_stream->discardsBytes = loaded.hasDigest;
    m_request = request;
    m_stream->provider().deliverErrorBodies = willTrigger(core()->strings().internConstantString("httpResponseStatus"));
    m_buffer = std::make_unique<URLStreamBuffer>(core(), m_diskCacheEnabled, globalsOf(*caller.player).settings().urlStreamMemoryLimit);
    m_buffer->setObjectEncoding(m_objectEncoding);
    m_buffer->setEndian(Endian(m_endian));
    requestsOf(*caller.player).enqueueProviderStream(&m_stream->provider());
    guard.dismiss();
}

DataInput& URLStreamObject::dataInput()
{
    if (!m_buffer)
        toplevel()->throwIOError(coreplayer::kNothingOpen);
    return *m_buffer;
}

void URLStreamObject::readBytes(OxmObject* bytes, uint32_t offset, uint32_t length)
{
    readInto(dynamic_cast<ByteArrayObject*>(bytes), offset, length);
}

void URLStreamObject::readInto(ByteArrayObject* bytes, uint32_t offset, uint32_t length)
{
    DataInput& input = dataInput();
    if (!bytes)
        toplevel()->throwTypeError(kNullParameter, core()->strings().internConstantString("bytes"));
    if (length == 0)
        length = input.available();
    input.readBytes(bytes->array()->buffer(), offset, length);
}


String* URLStreamObject::readMultiByte(uint32_t length, String* charSet)
{
    DataInput& input = dataInput();
    if (!charSet)
        toplevel()->throwTypeError(kNullParameter, core()->strings().internConstantString("charSet"));
    return input.readMultiByte(length, charSet);
}

Atom URLStreamObject::readObject()
{
    DataInput& input = dataInput();
    ByteStreamHost& host = ByteStreamHost::of(toplevel());
    struct Depth {
        int32_t& depth;
        explicit Depth(int32_t& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } reading(m_readDepth);
    return host.readObject(toplevel(), input, m_objectEncoding);
}

uint32_t URLStreamObject::get_bytesAvailable() { return dataInput().available(); }

void URLStreamObject::set_objectEncoding(uint32_t version)
{
    m_objectEncoding = acceptedObjectEncoding(toplevel(), version);
    if (m_buffer)
        m_buffer->setObjectEncoding(version);
}

String* URLStreamObject::get_endian()
{
    return endianName(core(), Endian(m_endian));
}

void URLStreamObject::set_endian(String* type)
{
    if (!type)
        toplevel()->throwTypeError(kNullParameter, core()->strings().internConstantString("String"));
    m_endian = uint32_t(endianFromName(toplevel(), type));
    if (m_buffer)
        m_buffer->setEndian(Endian(m_endian));
}

bool URLStreamObject::get_connected()
{
    if (!m_buffer)
        return false;
    return !(m_buffer->fileBacked && m_stream && m_stream->provider().cancelled());
}

void URLStreamObject::close()
{
    if (!m_buffer || m_readDepth > 0)
        toplevel()->throwIOError(coreplayer::kNothingOpen);
    release();
}

// ---- Events ----

bool URLStreamObject::listensFor(const char* type) { return hasListenersFor(core()->strings().internConstantString(type), false); }

void URLStreamObject::dispatchOpen() { coreplayer::dispatchSimpleEvent(this, core()->strings().internConstantString("open"), false, false); }

void URLStreamObject::dispatchProgress()
{
    coreplayer::dispatchProgressEvent(this, core()->strings().internConstantString("progress"), false, false, m_bytesLoaded, m_bytesTotal);
}

void URLStreamObject::dispatchComplete() { coreplayer::dispatchSimpleEvent(this, core()->strings().internConstantString("complete"), false, false); }

void URLStreamObject::dispatchHttpStatus(int32_t status, const std::string& streamURL, const std::string& finalURL)
{
    if (m_request)
        m_request->setResponseURL(finalURL);
    coreplayer::dispatchHTTPStatusEvent(this, core()->strings().internConstantString("httpStatus"), false, false, status,
                                        text(core(), streamURL), text(core(), finalURL));
}

void URLStreamObject::dispatchIOError(const std::string& url)
{
    coreplayer::dispatchIOErrorEventWithText(this, core()->strings().internConstantString("ioError"), false, false,
                                             coreplayer::kStreamError, text(core(), url));
}

void URLStreamObject::dispatchSecurityError(int32_t id, const std::string& a1, const std::string& a2)
{
    coreplayer::dispatchSecurityErrorEvent(this, id, text(core(), a1), text(core(), a2));
}

} // namespace qorex

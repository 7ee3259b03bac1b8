#include "net/script/sockets/SocketNatives.h"

#include "net/address/IPAddress.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/url/UrlText.h"
#include "player/events/helpers/EventHelpers.h"
#include "net/script/sockets/NetVersionRules.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/timers/script/TimerNatives.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/vm/caller/CallerContext.h"
#include "net/script/requests/URLRequestOperations.h"
#include "scriptblocks/player/classes/SecureSocket.h"
#include "scriptblocks/player/classes/Socket.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/bytes/ByteStreamHost.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <algorithm>
#include <memory>

namespace qorex {

namespace {

constexpr int32_t kInvalidSocket = 2002;
constexpr int32_t kInvalidPort = 2003;
constexpr int32_t kLocalWithFileSockets = 2010;
constexpr int32_t kSocketError = 2031;

// Bytes received and not yet read are kept up to this much; a peer that
// sends more before script code reads is cut off with "ioError".
constexpr uint32_t kReceiveLimitBytes = 64u << 20;

using coreplayer::SandboxType;

String* text(OxmCore* core, const std::string& s) { return core->strings().newStringUTF8(s.data(), int32_t(s.size())); }

// A Depth guard: raised for the life of a serialisation call.
struct DepthScope {
    int32_t& depth;
    explicit DepthScope(int32_t& d) : depth(d) { ++depth; }
    ~DepthScope() { --depth; }
};

} // namespace

// ---- SocketStream ----

SocketImplLink::~SocketImplLink()
{
    if (m_impl) {
        m_impl->streamGone();
        delete m_impl;
    }
}

template <class Connection>
void SocketStreamOf<Connection>::onConnect(bool failed)
{
    if (m_impl)
        m_impl->onConnect(failed);
}

template <class Connection>
void SocketStreamOf<Connection>::onData(int32_t error, const uint8_t* bytes, uint32_t length)
{
    if (m_impl)
        m_impl->onData(error, bytes, length);
}

template <class Connection>
void SocketStreamOf<Connection>::onClose()
{
    if (m_impl)
        m_impl->onClose();
}

template <class Connection>
void SocketStreamOf<Connection>::onOutputProgress(uint32_t bytesPending, uint32_t bytesSent)
{
    if (m_impl)
        m_impl->onOutputProgress(bytesPending, bytesSent);
}

template class SocketStreamOf<coreplayer::TCPSocketStream>;
template class SocketStreamOf<coreplayer::TLSSocketStream>;

// ---- SocketImpl ----

namespace {

template <class Stream>
SocketImpl* linkNewConnection(Stream* stream, SocketObject& owner, bool secure)
{
    auto* impl = new SocketImpl(owner, *stream, secure);
    stream->setImpl(impl);
    return impl;
}

} // namespace

SocketImpl* SocketImpl::create(coreplayer::CorePlayer* player, SocketObject& owner, bool secure)
{
    if (secure)
        return linkNewConnection(new SecureSocketStream(player), owner, true);
    return linkNewConnection(new SocketStream(player), owner, false);
}

SocketImpl* SocketImpl::createForAccepted(coreplayer::CorePlayer* player, SocketObject& owner, int descriptor)
{
    return linkNewConnection(new SocketStream(player, descriptor), owner, false);
}

SocketImpl::SocketImpl(SocketObject& owner, coreplayer::TCPSocketStream& stream, bool secure)
    : m_owner(&owner)
    , m_stream(&stream)
    , m_core(owner.core())
    , m_secure(secure)
{
    setEndian(Endian::Big);
    setObjectEncoding(3);
}

SocketImpl::~SocketImpl()
{
    // The stream goes first at a player's end: the owner must not keep a
    // pointer to this attempt.
    if (m_owner)
        m_owner->implClosed(this, m_failed);
    m_owner = nullptr;
}

void SocketImpl::read(void* destination, uint32_t count)
{
    if (m_receiveBuffer.available() < count)
        throwEOFError();
    m_receiveBuffer.read(destination, count, false);
}

void SocketImpl::write(const void* source, uint32_t count)
{
    if (m_stream && !m_stream->write(source, count))
        throwMemoryError();
}

void SocketImpl::connect(const std::string& host, int32_t port, int32_t mode)
{
    if (!m_stream || m_stream->cancelled() || !m_owner)
        return;
    coreplayer::CorePlayer* player = m_stream->player();
    if (!player)
        return;
    // The host as the policy check judges it, and as the connect then reads it.
    qnet::IPAddress address;
    const std::string printed =
        address.parse(host, false) || address.parse(host, true) ? address.toString() : host;
    m_printedHost = printed;
    const std::string resource = (m_secure ? "tlssocket://" : "xmlsocket://") + printed + ":" + std::to_string(port);
    const std::string label = host + ":" + std::to_string(port);
    coreplayer::SecurityContext* context = m_owner->securityContext();
    const int32_t streamId = m_stream->id();
    auto request = std::make_unique<coreplayer::CrossDomainRequest>(securityOf(*player).host(), context,
        context ? context->identityURL() : std::string(), resource, coreplayer::DomainMatch::Exact,
        [player, streamId](coreplayer::CrossDomainRequest& decided, bool allowed) {
            auto* stream = dynamic_cast<SocketImplLink*>(globalsOf(*player).asyncManager().findActive(streamId));
            if (stream && stream->impl())
                stream->impl()->onPolicyResult(decided, allowed);
        });
    request->requesterRealUrl = coreplayer::securityContextURL(context);
    request->targetLabel = label;
    request->needsData = true;
    request->needsHeaders = false;
    request->isLegacySocket = false;
    request->secureSocket = m_secure;
    request->addressState = mode;
    request->socketHost = host;
    request->port = port;
    const coreplayer::GlobalsSettings& settings = globalsOf(*player).settings();
    if (settings.disableSockets) {
        const bool enabled = std::any_of(settings.enableSocketsTo.begin(), settings.enableSocketsTo.end(),
            [&](const std::string& name) { return coreplayer::equalsNoCase(name, host); });
        if (!enabled) {
            SocketObject* owner = m_owner;
            coreplayer::dispatchSecurityErrorEvent(owner, coreplayer::kCannotLoadData,
                text(m_core, request->requesterRealUrl), text(m_core, label));
            m_failed = false;
            close();
            return;
        }
    }
    securityOf(*player).checkURLRequestSecurity(std::move(request));
}

void SocketImpl::onPolicyResult(coreplayer::CrossDomainRequest& request, bool allowed)
{
    if (!m_stream || m_stream->cancelled())
        return;
    if (!allowed) {
        m_failed = true;
        return;
    }
    bool started;
    if (request.socketAddress.isValid()) {
        m_connectMode = request.addressState;
        started = m_stream->connectAddress(request.socketAddress, request.socketHost, request.port);
    } else {
        m_connectMode = 3;
        started = m_stream->connect(m_printedHost, request.port);
    }
    if (!started && m_stream && !m_stream->cancelled() && m_owner)
        m_owner->onErrorEvent();
}

void SocketImpl::close()
{
    if (SocketObject* owner = m_owner) {
        m_owner = nullptr;
        owner->implClosed(this, m_failed);
    }
    if (coreplayer::TCPSocketStream* stream = m_stream) {
        m_stream = nullptr;
        stream->close();
        if (!stream->cancelled())
            stream->cancelAndRelease();
    }
}

void SocketImpl::onConnect(bool failed)
{
    SocketObject* owner = m_owner;
    if (!owner || !m_stream)
        return;
    owner->onConnectResult(*m_stream);
    if (failed && m_connectMode == 2) {
        // A cached address that no longer answers: once more from the start.
        owner->connectWithMode(m_stream->getHost(), m_stream->getPort(), 1);
    } else if (failed) {
        owner->onErrorEvent();
    } else if (m_timedOut) {
        // Too late: the time-out has reported this attempt already.
        m_failed = true;
        close();
    } else {
        owner->onConnectEvent();
    }
}

void SocketImpl::onData(int32_t error, const uint8_t* bytes, uint32_t length)
{
    SocketObject* owner = m_owner;
    if (!owner)
        return;
    if (error || uint64_t(m_receiveBuffer.available()) + length > kReceiveLimitBytes
        || !m_receiveBuffer.write(bytes, length)) {
        owner->onErrorEvent();
        return;
    }
    owner->onDataEvent(length);
}

void SocketImpl::onClose()
{
    if (SocketObject* owner = m_owner)
        owner->onCloseEvent();
}

void SocketImpl::onOutputProgress(uint32_t bytesPending, uint32_t bytesSent)
{
    if (SocketObject* owner = m_owner)
        owner->onOutputProgressEvent(bytesPending, bytesSent);
}

// ---- SocketObject ----

SocketObject::SocketObject(DispatchTable* ivtable, OxmObject* delegate) : EventDispatcherObject(ivtable, delegate) { }

SocketObject::~SocketObject() { closeImpl(); }

bool SocketObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_securityContext.get());
    return false;
}

void SocketObject::implClosed(SocketImpl* impl, bool failed)
{
    if (m_impl != impl)
        return;
    m_failureOccurred = failed;
    m_impl = nullptr;
}

void SocketObject::closeImpl()
{
    if (SocketImpl* impl = m_impl)
        impl->close();
    m_impl = nullptr;
}

SocketImpl* SocketObject::adopt(SocketImpl* impl)
{
    // The manager owns the stream (and with it the impl) from here on.
    coreplayer::TCPSocketStream* stream = impl->stream();
    globalsOf(*playerCore()->corePlayer()).asyncManager().adopt(std::unique_ptr<coreplayer::ASyncObject>(stream));
    stream->setScriptPlayer(m_connectingMovie);
    impl->setEndian(m_littleEndian ? Endian::Little : Endian::Big);
    impl->setObjectEncoding(m_objectEncoding);
    m_impl = impl;
    return impl;
}

void SocketObject::connectWithMode(const std::string& host, int32_t port, int32_t mode)
{
    closeImpl();
    m_failureOccurred = false;
    coreplayer::CorePlayer* player = playerCore()->corePlayer();
    if (!player)
        return;
    adopt(SocketImpl::create(player, *this, isSecure()))->connect(host, port, mode);
}

void SocketObject::attachAcceptedSocket(int descriptor)
{
    closeImpl();
    m_failureOccurred = false;
    coreplayer::CorePlayer* player = playerCore()->corePlayer();
    if (!player)
        return;
    adopt(SocketImpl::createForAccepted(player, *this, descriptor));
}

void SocketObject::internalConnect(String* host, int32_t port)
{
    coreplayer::PlayerToplevel* top = playerToplevel();
    const coreplayer::Caller caller = coreplayer::callerOf(top);
    m_securityContext = caller.context;
    m_connectingMovie = coreplayer::runningMovie(top);
    closeImpl();
    coreplayer::PlayerOxmCore* core = playerCore();
    ClassClosure* securityError = top->getBuiltinClass(BuiltinClassId::SecurityError);
    if (securityOf(*caller.player).allowNetworkingMode() == coreplayer::NetworkingMode::None)
        core->throwPlayerError(securityError, coreplayer::kNetworkingRefused, text(core, caller.url),
            text(core, "Socket.connect"), core->strings().internConstantString("none"));
    if (uint32_t(port) >= 65536)
        core->throwPlayerError(securityError, kInvalidPort);
    std::string name;
    if (host) {
        m_host = qorex::utf8Text(host);
        name = m_host;
    }
    if (name.empty())
        name = securityOf(*caller.player).getURLDomain(caller.url, true);
    if (caller.context && caller.context->getSandboxType() == SandboxType::LocalWithFile)
        core->throwPlayerError(securityError, kLocalWithFileSockets);
    m_connectionResultSet = false;
    connectWithMode(name, port, 0);
}

String* SocketObject::internalGetSecurityErrorMessage(String* host, int32_t port)
{
    coreplayer::PlayerOxmCore* core = playerCore();
    coreplayer::SecurityContext* context = coreplayer::callerSecurityContext(playerToplevel());
    std::string target = host ? qorex::utf8Text(host) : std::string();
    target += ":" + std::to_string(port);
    String* args[2] = {text(core, coreplayer::securityContextURL(context)), text(core, target)};
    return core->formatPlayerErrorMessage(coreplayer::kCannotLoadData, args, 2);
}

bool SocketObject::didFailureOccur() { return m_impl ? m_impl->noteTimedOut() : m_failureOccurred; }

bool SocketObject::wasCalledByAppContent(String* version)
{
    coreplayer::SecurityContext* context = m_securityContext.get();
    if (!context || context->getSandboxType() != SandboxType::Application)
        return false;
    if (!version || version->length() == 0)
        return true;
    if (qorex::utf8Text(version) == "qri2.0") {
        coreplayer::CorePlayer* player = playerCore()->corePlayer();
        return player && coreplayer::versions::countsVersion2AppCalls(applicationContentVersionOf(*player));
    }
    return false;
}

SocketImpl& SocketObject::requireImpl()
{
    if (!m_impl)
        toplevel()->throwIOError(kInvalidSocket);
    return *m_impl;
}

DataInput& SocketObject::dataInput() { return requireImpl(); }
DataOutput& SocketObject::dataOutput() { return requireImpl(); }

void SocketObject::internalClose()
{
    if (!m_impl || m_serializationDepth != 0)
        toplevel()->throwIOError(kInvalidSocket);
    SocketImpl* impl = m_impl;
    if (coreplayer::TCPSocketStream* stream = impl->stream())
        stream->setState(coreplayer::ASyncStream::kClosed, true);
    // A failed connect may have replaced the attempt (its one retry): that
    // one is closed too.
    impl->close();
    closeImpl();
}

void SocketObject::flush()
{
    SocketImpl& impl = requireImpl();
    if (coreplayer::TCPSocketStream* stream = impl.stream())
        stream->flush();
}

bool SocketObject::get_connected()
{
    return m_impl && m_impl->stream() && m_impl->stream()->state() == coreplayer::ASyncStream::kConnected;
}

uint32_t SocketObject::get_bytesAvailable() { return requireImpl().available(); }

uint32_t SocketObject::get_bytesPending()
{
    coreplayer::TCPSocketStream* stream = requireImpl().stream();
    return !stream || stream->cancelled() ? 0 : stream->bytesPending();
}

String* SocketObject::get_localAddress()
{
    coreplayer::requireApplicationSandbox(playerToplevel());
    coreplayer::TCPSocketStream* stream = m_impl ? m_impl->stream() : nullptr;
    int32_t family = 0;
    return stream ? text(core(), stream->getLocalAddress(&family)) : nullptr;
}

String* SocketObject::get_remoteAddress()
{
    coreplayer::requireApplicationSandbox(playerToplevel());
    coreplayer::TCPSocketStream* stream = m_impl ? m_impl->stream() : nullptr;
    int32_t family = 0;
    return stream ? text(core(), stream->getPeerAddress(&family)) : nullptr;
}

int32_t SocketObject::get_localPort()
{
    coreplayer::requireApplicationSandbox(playerToplevel());
    coreplayer::TCPSocketStream* stream = m_impl ? m_impl->stream() : nullptr;
    return stream ? stream->getLocalPort() : 0;
}

int32_t SocketObject::get_remotePort()
{
    coreplayer::requireApplicationSandbox(playerToplevel());
    coreplayer::TCPSocketStream* stream = m_impl ? m_impl->stream() : nullptr;
    return stream ? stream->getPeerPort() : 0;
}

void SocketObject::readBytes(OxmObject* bytes, uint32_t offset, uint32_t length)
{
    DataInput& input = dataInput();
    auto* array = dynamic_cast<ByteArrayObject*>(bytes);
    if (!array)
        toplevel()->throwTypeError(kNullParameter, core()->strings().internConstantString("bytes"));
    if (length == 0)
        length = input.available();
    input.readBytes(array->array()->buffer(), offset, length);
}

void SocketObject::writeBytes(OxmObject* bytes, uint32_t offset, uint32_t length)
{
    DataOutput& output = dataOutput();
    auto* array = dynamic_cast<ByteArrayObject*>(bytes);
    if (!array)
        toplevel()->throwTypeError(kNullParameter, core()->strings().internConstantString("bytes"));
    output.writeBytes(array->array()->buffer(), offset, length);
}

String* SocketObject::readMultiByte(uint32_t length, String* charSet)
{
    DataInput& input = dataInput();
    if (!charSet)
        toplevel()->throwTypeError(kNullParameter, core()->strings().internConstantString("charSet"));
    return input.readMultiByte(length, charSet);
}

void SocketObject::writeMultiByte(String* value, String* charSet)
{
    DataOutput& output = dataOutput();
    if (!value)
        toplevel()->throwTypeError(kNullParameter, core()->strings().internConstantString("value"));
    if (!charSet)
        toplevel()->throwTypeError(kNullParameter, core()->strings().internConstantString("charSet"));
    output.writeMultiByte(value, charSet);
}

void SocketObject::writeUTF(String* value)
{
    DataOutput& output = dataOutput();
    if (!value)
        toplevel()->throwTypeError(kNullParameter, core()->strings().internConstantString("value"));
    output.writeUTF(value);
}

void SocketObject::writeUTFBytes(String* value)
{
    DataOutput& output = dataOutput();
    if (!value)
        toplevel()->throwTypeError(kNullParameter, core()->strings().internConstantString("value"));
    output.writeUTFBytes(value);
}

Atom SocketObject::readObject()
{
    DataInput& input = dataInput();
    ByteStreamHost& host = ByteStreamHost::of(toplevel());
    DepthScope reading(m_serializationDepth);
    return host.readObject(toplevel(), input, m_objectEncoding);
}

void SocketObject::writeObject(Atom object)
{
    DataOutput& output = dataOutput();
    ByteStreamHost& host = ByteStreamHost::of(toplevel());
    DepthScope writing(m_serializationDepth);
    host.writeObject(toplevel(), output, m_objectEncoding, object);
}

void SocketObject::set_objectEncoding(uint32_t version)
{
    m_objectEncoding = acceptedObjectEncoding(toplevel(), version);
    if (m_impl)
        m_impl->setObjectEncoding(version);
}

String* SocketObject::get_endian()
{
    return endianName(core(), m_littleEndian ? Endian::Little : Endian::Big);
}

void SocketObject::set_endian(String* type)
{
    if (!type)
        toplevel()->throwTypeError(kNullParameter, core()->strings().internConstantString("endian"));
    m_littleEndian = endianFromName(toplevel(), type) == Endian::Little;
    if (m_impl)
        m_impl->setEndian(m_littleEndian ? Endian::Little : Endian::Big);
}

// ---- Events ----

void SocketObject::stopTimeoutTimer()
{
    if (coreplayer::TimerObject* timer = scriptblocks::player::SocketSlots::get__timeoutTimer(this))
        timer->stop();
}

void SocketObject::onConnectEvent()
{
    stopTimeoutTimer();
    coreplayer::PlayerOxmCore* core = playerCore();
    coreplayer::dispatchSimpleEvent(this, core->strings().internConstantString("connect"), false, false);
}

void SocketObject::onDataEvent(uint32_t length)
{
    coreplayer::dispatchProgressEvent(this, core()->strings().internConstantString("socketData"), false, false, length, 0);
}

void SocketObject::onCloseEvent()
{
    SocketImpl* impl = m_impl;
    coreplayer::dispatchSimpleEvent(this, core()->strings().internConstantString("close"), false, false);
    if (impl && m_impl == impl)
        impl->close();
}

void SocketObject::onOutputProgressEvent(uint32_t bytesPending, uint32_t bytesSent)
{
    coreplayer::CorePlayer* player = playerCore()->corePlayer();
    if (!player || !coreplayer::versions::sendsOutputProgress(contentVersionOf(*player)))
        return;
    coreplayer::dispatchProgressEvent(this, core()->strings().internConstantString("outputProgress"), false, false,
        bytesPending, bytesSent);
}

void SocketObject::onErrorEvent()
{
    stopTimeoutTimer();
    SocketImpl* impl = m_impl;
    coreplayer::dispatchIOErrorEvent(this, core()->strings().internConstantString("ioError"), false, false, kSocketError,
        text(core(), m_host));
    if (impl && m_impl == impl)
        impl->close();
}

// ---- SecureSocket ----

bool SecureSocketClass::get_isSupported()
{
    return coreplayer::TLSSocketStream::isSupported(core()->currentApiVersion());
}

bool SocketObject::isSecure()
{
    if (m_kind == 0) {
        ClassClosure* secure = playerToplevel()->playerClass(scriptblocks::player::classes::SecureSocket::id);
        m_kind = secure && secure->isType(atom()) ? 2 : 1;
    }
    return m_kind == 2;
}

void SocketObject::onConnectResult(coreplayer::TCPSocketStream& stream)
{
    if (auto* secure = dynamic_cast<coreplayer::TLSSocketStream*>(&stream)) {
        m_connectionResult = secure->connectionResult();
        m_connectionResultSet = true;
    }
}

void SocketObject::addBinaryChainBuildingCertificate(OxmObject* certificate, bool trusted)
{
    (void)trusted;
    // Taken for native use first (a shareable array is refused); this system
    // cannot decode a certificate, so nothing is ever added.
    if (auto* array = dynamic_cast<ByteArrayObject*>(certificate))
        ByteArrayLock hold(array->array()->buffer(), true);
    toplevel()->throwArgumentError(kInvalidParameter);
}

} // namespace qorex

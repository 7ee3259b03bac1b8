#include "net/script/sockets/DatagramSocketNatives.h"

#include "net/address/SocketAddress.h"
#include "net/sockets/SocketNames.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/async/NetworkASyncMessageImpl.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/player/PlatformObjectFactory.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/caller/CallerContext.h"
#include "net/script/requests/URLRequestOperations.h"
#include "net/script/sockets/ServerSocketNatives.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/classes/DatagramSocket.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qorex {

namespace {

constexpr int32_t kInvalidSocket = 2002;
constexpr int32_t kInvalidPort = 2003;
constexpr int32_t kSocketError = 2031;
constexpr int32_t kMessageTooLong = 3224;
constexpr int32_t kSendWhenConnected = 3225;

class DatagramReceivedMessage final : public coreplayer::NetworkASyncMessageImpl {
public:
    explicit DatagramReceivedMessage(ReceivedDatagram datagram) : NetworkASyncMessageImpl(0), m_datagram(std::move(datagram)) { }
    void run(coreplayer::ASyncObject* target) override
    {
        static_cast<PlatformDatagramSocket*>(target)->deliverDatagram(m_datagram);
    }

private:
    ReceivedDatagram m_datagram;
};

class DatagramErrorMessage final : public coreplayer::NetworkASyncMessageImpl {
public:
    explicit DatagramErrorMessage(int32_t errorId) : NetworkASyncMessageImpl(0), m_errorId(errorId) { }
    void run(coreplayer::ASyncObject* target) override { static_cast<PlatformDatagramSocket*>(target)->deliverError(m_errorId); }

private:
    int32_t m_errorId;
};

String* text(OxmCore* core, const std::string& s) { return core->strings().newStringUTF8(s.data(), int32_t(s.size())); }

// "0.0.0.0", "::", "0" and the like: no peer can be reached there.
bool isUnspecified(const std::string& host)
{
    return std::all_of(host.begin(), host.end(), [](char c) { return c == '0' || c == '.' || c == ':'; });
}

} // namespace

// ---- PlatformDatagramSocket ----

bool PlatformDatagramSocket::bind(const addrinfo* list)
{
    if (descriptor() >= 0)
        return false;
    for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6)
            continue;
        const int descriptor = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, entry->ai_protocol);
        if (descriptor < 0)
            continue;
        const int on = 1;
        if ((entry->ai_family == AF_INET6 && ::setsockopt(descriptor, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) != 0)
            || ::bind(descriptor, entry->ai_addr, entry->ai_addrlen) != 0) {
            ::close(descriptor);
            continue;
        }
        hold(descriptor);
        return true;
    }
    return false;
}

bool PlatformDatagramSocket::connect(const addrinfo* list)
{
    if (descriptor() < 0)
        return false;
    for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
        if (::connect(descriptor(), entry->ai_addr, entry->ai_addrlen) == 0)
            return true;
    }
    return false;
}

PlatformDatagramSocket::SendResult PlatformDatagramSocket::sendTo(const uint8_t* bytes, uint32_t length,
                                                                  const addrinfo* list)
{
    if (descriptor() < 0)
        return SendResult::Failed;
    if (!list) {
        if (::send(descriptor(), bytes, length, MSG_NOSIGNAL) >= 0)
            return SendResult::Sent;
        return errno == EMSGSIZE ? SendResult::TooLong : SendResult::Failed;
    }
    for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
        if (::sendto(descriptor(), bytes, length, MSG_NOSIGNAL, entry->ai_addr, entry->ai_addrlen) >= 0)
            return SendResult::Sent;
        if (errno == EMSGSIZE)
            return SendResult::TooLong;
    }
    return SendResult::Failed;
}

void PlatformDatagramSocket::receiveLoop()
{
    std::vector<uint8_t> buffer(kReceiveBufferBytes);
    qnet::SocketName local;
    qnet::getSocketName(descriptor(), local);
    while (!cancelled()) {
        if (!waitReadable(kReceiveWaitMs) || cancelled())
            continue;
        sockaddr_storage from {};
        socklen_t fromLength = sizeof from;
        const ssize_t length = ::recvfrom(descriptor(), buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from),
                                          &fromLength);
        if (length <= 0) {
            if (length < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                pause(kFailurePauseMs);
            continue;
        }
        qnet::SocketAddress source;
        source.set(&from, fromLength);
        qnet::SocketName sender;
        qnet::formatSocketAddress(source, sender);
        ReceivedDatagram datagram;
        datagram.bytes.assign(buffer.begin(), buffer.begin() + length);
        datagram.sourceAddress = sender.text;
        datagram.sourcePort = sender.port;
        datagram.destinationAddress = local.text;
        datagram.destinationPort = local.port;
        postMessage(new DatagramReceivedMessage(std::move(datagram)));
    }
}

void PlatformDatagramSocket::shutdown()
{
    m_owner = nullptr;
    cancelAndClose();
}

void PlatformDatagramSocket::onCancel()
{
    ThreadedSocket::onCancel();
    if (DatagramSocketImpl* owner = m_owner) {
        m_owner = nullptr;
        owner->platformGone(this);
    }
}

void PlatformDatagramSocket::onPlayerEnd()
{
    ThreadedSocket::onPlayerEnd();
    if (DatagramSocketImpl* owner = m_owner) {
        m_owner = nullptr;
        owner->platformEnded(this);
    }
}

void PlatformDatagramSocket::deliverDatagram(ReceivedDatagram& datagram)
{
    if (DatagramSocketImpl* owner = m_owner)
        owner->onDatagram(datagram);
}

void PlatformDatagramSocket::deliverError(int32_t errorId)
{
    if (DatagramSocketImpl* owner = m_owner)
        owner->onError(errorId);
}

// ---- DatagramSocketImpl ----

DatagramSocketImpl::~DatagramSocketImpl()
{
    if (PlatformDatagramSocket* platform = m_platform) {
        m_platform = nullptr;
        platform->shutdown();
    }
}

Toplevel* DatagramSocketImpl::toplevel() const { return m_owner->toplevel(); }

qnet::AddressList DatagramSocketImpl::resolve(String* address, int32_t port)
{
    qnet::AddressList list;
    const std::string host = address ? qorex::utf8Text(address) : std::string();
    if (!qnet::resolvePassiveAddress(host, port, false, &list))
        toplevel()->throwArgumentError(kInvalidParameter);
    return list;
}

void DatagramSocketImpl::bind(int32_t port, String* address)
{
    if (m_bound || m_closed || m_platform)
        toplevel()->throwIOError(kInvalidSocket);
    if (uint32_t(port) >= 65536)
        toplevel()->throwRangeError(kInvalidPort);
    qnet::AddressList list = resolve(address, port);
    coreplayer::CorePlayer* player = m_owner->playerCore()->corePlayer();
    if (!player)
        toplevel()->throwIOError(kInvalidSocket);
    auto owned = std::make_unique<PlatformDatagramSocket>(player, this);
    m_platform = owned.get();
    globalsOf(*player).asyncManager().adopt(std::move(owned));
    m_closeEventArmed = true;
    // A failed bind keeps the platform socket: every further bind fails
    // too, until close.
    if (!m_platform->bind(list.get()))
        toplevel()->throwIOError(kInvalidSocket);
    m_bound = true;
}

void DatagramSocketImpl::bindImplicitly(const addrinfo* list)
{
    if (m_bound)
        return;
    OxmCore* core = m_owner->core();
    bind(0, core->strings().internConstantString(list->ai_family == AF_INET ? "0.0.0.0" : "::"));
}

void DatagramSocketImpl::connect(String* address, int32_t port)
{
    m_connected = false;
    if (port < 1 || port > 65535)
        toplevel()->throwRangeError(kInvalidPort);
    const std::string host = address ? qorex::utf8Text(address) : std::string();
    if (host.empty() || isUnspecified(host))
        toplevel()->throwArgumentError(kInvalidParameter);
    qnet::AddressList list = resolve(address, port);
    if (m_bound) {
        qnet::SocketName local;
        qnet::getSocketName(m_platform ? m_platform->descriptor() : -1, local);
        if (qnet::systemFamily(local.family) != list->ai_family)
            toplevel()->throwIOError(kInvalidSocket);
    } else {
        bindImplicitly(list.get());
    }
    if (!m_platform || !m_platform->connect(list.get()))
        toplevel()->throwIOError(kInvalidSocket);
    m_connected = true;
}

void DatagramSocketImpl::receive()
{
    if (!m_bound)
        bind(0, m_owner->core()->strings().internConstantString("0.0.0.0"));
    if (!m_platform || !m_bound || !m_platform->startReceiving())
        toplevel()->throwIOError(kInvalidSocket);
}

void DatagramSocketImpl::close()
{
    if (!m_platform)
        toplevel()->throwIOError(kInvalidSocket);
    m_closeEventArmed = false;
    shutdown(false);
}

void DatagramSocketImpl::send(OxmObject* bytes, uint32_t offset, uint32_t length, String* address, int32_t port)
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
    top->checkNullArgument(bytes ? bytes->atom() : kNullObjectAtom, "bytes");
    auto* array = dynamic_cast<ByteArrayObject*>(bytes);
    if (!array)
        top->throwArgumentError(kInvalidParameter);
    const uint32_t total = array->array()->length();
    offset = std::min(offset, total);
    if (length == 0)
        length = total - offset;
    if (length > total - offset)
        top->throwRangeError(kIndexOutOfBounds);
    if (length == 0)
        return;
    PlatformDatagramSocket::SendResult result;
    if (m_connected) {
        if (address || port != 0)
            top->throwErrorOfClass(BuiltinClassId::IllegalOperationError, kSendWhenConnected);
        result = m_platform ? m_platform->sendTo(array->array()->buffer().getData() + offset, length, nullptr)
                            : PlatformDatagramSocket::SendResult::Failed;
    } else {
        if (!address || address->length() == 0)
            top->throwArgumentError(kInvalidParameter);
        if (port < 1 || port > 65535)
            top->throwRangeError(kInvalidPort);
        qnet::AddressList list = resolve(address, port);
        bindImplicitly(list.get());
        result = m_platform ? m_platform->sendTo(array->array()->buffer().getData() + offset, length, list.get())
                            : PlatformDatagramSocket::SendResult::Failed;
    }
    if (result == PlatformDatagramSocket::SendResult::TooLong)
        m_platform->postMessage(new DatagramErrorMessage(kMessageTooLong));
    else if (result == PlatformDatagramSocket::SendResult::Failed)
        top->throwIOError(m_connected ? kSocketError : kInvalidSocket);
}

String* DatagramSocketImpl::getLocalAddress()
{
    qnet::SocketName name;
    if (!m_platform)
        return nullptr;
    qnet::getSocketName(m_platform->descriptor(), name);
    return text(m_owner->core(), name.text);
}

String* DatagramSocketImpl::getRemoteAddress()
{
    qnet::SocketName name;
    if (!m_platform)
        return nullptr;
    qnet::getPeerName(m_platform->descriptor(), name);
    return text(m_owner->core(), name.text);
}

int32_t DatagramSocketImpl::getLocalPort()
{
    qnet::SocketName name;
    if (m_platform)
        qnet::getSocketName(m_platform->descriptor(), name);
    return name.port;
}

int32_t DatagramSocketImpl::getRemotePort()
{
    qnet::SocketName name;
    if (m_platform)
        qnet::getPeerName(m_platform->descriptor(), name);
    return name.port;
}

bool DatagramSocketImpl::isSupported(int32_t apiVersion) const { return serverSocketsSupported(apiVersion); }

void DatagramSocketImpl::shutdown(bool dispatchClose)
{
    if (PlatformDatagramSocket* platform = m_platform) {
        m_platform = nullptr;
        platform->shutdown();
    }
    if (dispatchClose && m_closeEventArmed && m_owner) {
        coreplayer::PlayerOxmCore* core = m_owner->playerCore();
        if (!core->gc()->isDestroying())
            coreplayer::dispatchSimpleEvent(m_owner, core->strings().internConstantString("close"), false, false);
    }
    m_closeEventArmed = false;
    m_connected = m_bound = false;
    m_closed = true;
}

void DatagramSocketImpl::platformGone(PlatformDatagramSocket* socket)
{
    if (m_platform != socket)
        return;
    m_platform = nullptr;
    shutdown(true);
}

void DatagramSocketImpl::platformEnded(PlatformDatagramSocket* socket)
{
    if (m_platform != socket)
        return;
    m_platform = nullptr;
    shutdown(false);
}

void DatagramSocketImpl::onDatagram(ReceivedDatagram& datagram)
{
    OxmCore* core = m_owner->core();
    ByteArrayObject* bytes = ByteArrayObject::create(toplevel()->getBuiltinClass(BuiltinClassId::ByteArray));
    bytes->array()->buffer().write(datagram.bytes.data(), uint32_t(datagram.bytes.size()));
    bytes->array()->setPosition(0);
    coreplayer::dispatchDatagramSocketDataEvent(m_owner, core->strings().internConstantString("data"), false, false,
                                                text(core, datagram.sourceAddress), datagram.sourcePort,
                                                text(core, datagram.destinationAddress), datagram.destinationPort, bytes);
}

void DatagramSocketImpl::onError(int32_t errorId)
{
    OxmCore* core = m_owner->core();
    coreplayer::dispatchIOErrorEventWithText(m_owner, core->strings().internConstantString("ioError"), false, false, errorId,
                                     core->strings().internConstantString(""));
}

// ---- The script classes ----

bool DatagramSocketClass::get_isSupported() { return serverSocketsSupported(core()->currentApiVersion()); }

DatagramSocketObject::~DatagramSocketObject()
{
    if (m_impl)
        m_impl->shutdown(false);
}

DatagramSocketImpl& DatagramSocketObject::impl()
{
    if (!m_impl)
        m_impl = coreplayer::platformObjectsOf(*playerToplevel()).createDatagramSocket(this);
    return *m_impl;
}

} // namespace qorex

namespace qorex::scriptblocks::player {

void DatagramSocketBodies::instanceInit(script::Env env, DatagramSocketObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    self->setImpl(coreplayer::platformObjectsOf(*top).createDatagramSocket(self));
    coreplayer::requireApplicationSandbox(top);
}

} // namespace qorex::scriptblocks::player

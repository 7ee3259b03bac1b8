#include "net/script/sockets/ServerSocketNatives.h"

#include "net/sockets/HostResolution.h"
#include "net/sockets/SocketNames.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/async/NetworkASyncMessageImpl.h"
#include "player/core/player/PlayerFacts.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/vm/caller/CallerContext.h"
#include "net/script/requests/URLRequestOperations.h"
#include "net/script/sockets/SocketNatives.h"
#include "scriptblocks/player/classes/ServerSocket.h"
#include "scriptblocks/player/classes/Socket.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qorex {

namespace {

constexpr int32_t kInvalidSocket = 2002;
constexpr int32_t kInvalidPort = 2003;

// An accepted descriptor on its way to the main thread. A message that is
// dropped (its listener cancelled, its player gone) closes the descriptor.
class AcceptedConnectionMessage final : public coreplayer::NetworkASyncMessageImpl {
public:
    explicit AcceptedConnectionMessage(int descriptor) : NetworkASyncMessageImpl(0), m_descriptor(descriptor) { }
    ~AcceptedConnectionMessage() override
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    void run(coreplayer::ASyncObject* target) override
    {
        const int descriptor = m_descriptor;
        m_descriptor = -1;
        static_cast<ServerSocketListener*>(target)->deliver(descriptor);
    }

private:
    int m_descriptor;
};

} // namespace

// ---- ServerSocketListener ----

bool ServerSocketListener::bind(const addrinfo* list)
{
    if (!list || descriptor() >= 0)
        return false;
    const int descriptor = ::socket(list->ai_family, list->ai_socktype | SOCK_CLOEXEC, list->ai_protocol);
    if (descriptor < 0)
        return false;
    const int on = 1;
    // The thread waits in poll: a connection reset between poll and accept
    // must not leave accept blocked.
    bool ok = ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK) == 0;
    if (ok && list->ai_family == AF_INET6)
        ok = ::setsockopt(descriptor, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) == 0;
    if (!ok || ::bind(descriptor, list->ai_addr, list->ai_addrlen) != 0) {
        ::close(descriptor);
        return false;
    }
    hold(descriptor);
    return true;
}

bool ServerSocketListener::startAccepting(int32_t backlog)
{
    if (threadStarted() || descriptor() < 0)
        return false;
    // Listening before listen() returns: a peer that connects right after
    // is queued, not refused. A failing listen() is not reported; no
    // connection ever comes then.
    (void)::listen(descriptor(), backlog > 0 ? backlog : kDefaultBacklog);
    return startThread([this] { acceptLoop(); });
}

void ServerSocketListener::acceptLoop()
{
    while (!cancelled()) {
        if (!waitReadable(-1) || cancelled())
            continue;
        const int accepted = ::accept4(descriptor(), nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted < 0) {
            const int error = errno;
            if (error != EINTR && error != ECONNABORTED && error != EAGAIN && error != EWOULDBLOCK)
                pause(kFailurePauseMs);
            continue;
        }
        postMessage(new AcceptedConnectionMessage(accepted));
    }
}

void ServerSocketListener::shutdown()
{
    m_owner = nullptr;
    cancelAndClose();
}

void ServerSocketListener::onCancel()
{
    ThreadedSocket::onCancel();
    // Cancelled from outside (the player ends): the owner is told.
    if (ServerSocketObject* owner = m_owner) {
        m_owner = nullptr;
        owner->listenerGone(this);
    }
}

void ServerSocketListener::onPlayerEnd()
{
    ThreadedSocket::onPlayerEnd();
    if (ServerSocketObject* owner = m_owner) {
        m_owner = nullptr;
        owner->listenerEnded(this);
    }
}

void ServerSocketListener::deliver(int descriptor)
{
    if (ServerSocketObject* owner = m_owner)
        owner->onAccepted(descriptor);
    else
        ::close(descriptor);
}

// ---- ServerSocketClass ----

bool ServerSocketClass::get_isSupported() { return serverSocketsSupported(core()->currentApiVersion()); }

// ---- ServerSocketObject ----

ServerSocketObject::~ServerSocketObject() { shutdown(false); }

bool ServerSocketObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_creator.get());
    return false;
}

void ServerSocketObject::bind(int32_t port, String* address)
{
    if (m_bound || m_closed || m_listener)
        toplevel()->throwIOError(kInvalidSocket);
    if (uint32_t(port) >= 65536)
        toplevel()->throwRangeError(kInvalidPort);
    qnet::AddressList list;
    if (!qnet::resolvePassiveAddress(address ? qorex::utf8Text(address) : std::string(), port, true, &list))
        toplevel()->throwArgumentError(kInvalidParameter);
    coreplayer::CorePlayer* player = playerCore()->corePlayer();
    if (!player)
        toplevel()->throwIOError(kInvalidSocket);
    auto owned = std::make_unique<ServerSocketListener>(player, this);
    ServerSocketListener* listener = owned.get();
    globalsOf(*player).asyncManager().adopt(std::move(owned));
    m_listener = listener;
    m_closeEventArmed = true;
    if (!listener->bind(list.get())) {
        m_listener = nullptr;
        listener->shutdown();
        toplevel()->throwIOError(kInvalidSocket);
    }
    m_bound = true;
}

void ServerSocketObject::listen(int32_t backlog)
{
    if (!m_bound)
        toplevel()->throwIOError(kInvalidSocket);
    if (backlog < 0)
        toplevel()->throwRangeError(kIndexOutOfBounds);
    if (!m_listener)
        toplevel()->throwIOError(kInvalidSocket);
    // A second listen leaves the running thread as it is.
    if (!m_listener->threadStarted() && !m_listener->startAccepting(backlog))
        toplevel()->throwIOError(kInvalidSocket);
    m_listening = true;
}

void ServerSocketObject::close()
{
    if (!m_listener)
        toplevel()->throwIOError(kInvalidSocket);
    m_closeEventArmed = false;
    shutdown(false);
}

void ServerSocketObject::shutdown(bool dispatchClose)
{
    if (ServerSocketListener* listener = m_listener) {
        m_listener = nullptr;
        listener->shutdown();
    }
    m_listening = m_bound = false;
    m_closed = true;
    if (dispatchClose && m_closeEventArmed) {
        m_closeEventArmed = false;
        coreplayer::CorePlayer* player = playerCore()->corePlayer();
        if (player && !isPlayerClosing(*player) && !isContentAborted(*player))
            coreplayer::dispatchSimpleEvent(this, core()->strings().internConstantString("close"), false, false);
    }
}

void ServerSocketObject::listenerGone(ServerSocketListener* listener)
{
    if (m_listener != listener)
        return;
    m_listener = nullptr;
    shutdown(true);
}

void ServerSocketObject::listenerEnded(ServerSocketListener* listener)
{
    if (m_listener != listener)
        return;
    m_listener = nullptr;
    m_closeEventArmed = false;
    shutdown(false);
}

String* ServerSocketObject::get_localAddress()
{
    qnet::SocketName name;
    if (!m_listener)
        return nullptr;
    qnet::getSocketName(m_listener->descriptor(), name);
    return core()->strings().newStringUTF8(name.text.data(), int32_t(name.text.size()));
}

int32_t ServerSocketObject::get_localPort()
{
    qnet::SocketName name;
    if (!m_listener)
        return 0;
    qnet::getSocketName(m_listener->descriptor(), name);
    return name.port;
}

void ServerSocketObject::onAccepted(int descriptor)
{
    coreplayer::PlayerOxmCore* core = playerCore();
    coreplayer::PlayerToplevel* top = playerToplevel();
    coreplayer::PlayerCodeContext* creator = m_creator.get();
    if (!creator) {
        ::close(descriptor);
        return;
    }
    // The Socket and the event belong to the code that made this object.
    MethodFrame code;
    code.enter(core, creator->asCodeContext());
    {
        ExceptionFrame frame(core);
        try {
            ClassClosure* socketClass = top->playerClass(scriptblocks::player::classes::Socket::id);
            Atom argv[1] = {socketClass->atom()};
            auto* socket = atomPointer<SocketObject>(socketClass->construct(0, argv));
            socket->attachAcceptedSocket(descriptor);
            descriptor = -1;
            coreplayer::dispatchServerSocketConnectEvent(this, core->strings().internConstantString("connect"), false,
                                                         false, socket);
        } catch (const ScriptException&) {
            frame.beginCatch();
            if (descriptor >= 0)
                ::close(descriptor);
            core->handleUncaughtException(core->errors().pendingException(), top, creator->movie());
        }
    }
    code.exit(core);
}

} // namespace qorex

namespace qorex::scriptblocks::player {

void ServerSocketBodies::instanceInit(script::Env env, ServerSocketObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    coreplayer::requireApplicationSandbox(top);
    if (CodeContext* context = env.core()->findCodeContext())
        self->setCreator(coreplayer::PlayerCodeContext::from(context));
}

} // namespace qorex::scriptblocks::player

// The route of a connection, on its writer thread: the attempts in their
// order for the scheme, the proxy type and whether the URL gave a port;
// each attempt from a reset channel; 'closed' read between attempts, so a
// connection closed meanwhile stops the sequence.
//
// Discovery, for a zone other than -1 and a host that is not this machine,
// may find a node to go through first. rtmpt, and rtmps without a TLS
// socket, open the HTTP tunnel. Not built yet, so its attempts fail: the
// peer-to-peer session. The TLS upgrade of a proxied socket is not offered
// on this platform, so rtmps through a CONNECT proxy always fails.

#include "net/realtime/rtmp/RtmpConnection.h"
#include "net/realtime/rtmp/RtmpProxyReply.h"
#include "net/realtime/rtmp/RtmpTlsFailure.h"

#include "base/Clock.h"
#include "base/text/strings/CStringUtils.h"
#include "media/stream/tags/KmxTag.h"
#include "platform/threads/PlatformSleep.h"

#include <sched.h>
#include <system_error>

namespace qnet {

namespace {

bool isLocalHost(const std::string& host)
{
    return base::equalsNoCaseASCII(host, "localhost") || host == "127.0.0.1" || host == "::1";
}

bool viaProxy(RtmpProxyType type) { return type == RtmpProxyType::Connect || type == RtmpProxyType::Best; }

} // namespace

RtmpProxyType rtmpProxyTypeFromText(const std::string& text)
{
    if (base::equalsNoCaseASCII(text, "http"))
        return RtmpProxyType::Http;
    if (base::equalsNoCaseASCII(text, "connect"))
        return RtmpProxyType::Connect;
    if (base::equalsNoCaseASCII(text, "best"))
        return RtmpProxyType::Best;
    if (base::equalsNoCaseASCII(text, "connectonly"))
        return RtmpProxyType::ConnectOnly;
    return RtmpProxyType::None;
}

int32_t RtmpPortTable::defaultPort(RtmpScheme scheme) const
{
    switch (scheme) {
    case RtmpScheme::Rtmp:
        return rtmp;
    case RtmpScheme::Rtmpt:
        return rtmpt;
    case RtmpScheme::Rtmps:
        return rtmps;
    case RtmpScheme::Rtmfp:
        return rtmfp;
    }
    return -1;
}

void RtmpConnection::openRoute(const ConnectJob& job)
{
    const int32_t port = job.port < 0 ? m_settings.ports.defaultPort(job.scheme) : job.port;
    const bool discovery = job.options.zpadZone != -1 && !isLocalHost(job.host);
    bool ok = discovery && connectThroughNode(job);
    const bool viaNode = ok;
    // Connecting only through a discovered node, nothing else is tried.
    if (!ok && !(discovery && job.options.zpadOnly)) {
        ok = connectWithFallbacks(job.host, port, job.port, job.scheme);
        if (!ok && job.scheme == RtmpScheme::Rtmp && job.port < 0)
            ok = tryConnect(job.host, m_settings.ports.lastTry, RtmpScheme::Rtmpt, false, false);
    }
    if (!ok || !isOpen()) {
        markClosed(1);
        close(0);
        m_tunnel->close();
        m_engine->clearControlQueues();
        return;
    }
    handOverConnectCommand(viaNode);
    m_readerRunning.store(true, std::memory_order_release);
    try {
        m_readerThread = std::thread([this] {
            readerLoop();
            m_readerRunning.store(false, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        m_readerRunning.store(false, std::memory_order_release);
        markClosed(1);
    }
    sched_yield();
    writerLoop();
}

bool RtmpConnection::connectThroughNode(const ConnectJob& job)
{
    std::optional<ZpadNode> node;
    {
        ZpadManager manager(m_clock, m_settings.discovery);
        manager.discover(uint16_t(job.options.zpadPort), job.options.uri, job.options.zpadZone,
            job.options.zpadWait, &m_abandoned);
        node = manager.bestNode();
    }
    if (!node || !isOpen())
        return false;
    close(0);
    // A node that named no port is reached on the scheme's own.
    const int32_t port = node->port < 0 ? m_settings.ports.defaultPort(job.scheme) : node->port;
    if (!tryConnect(node->host, port, job.scheme, false, false))
        return false;
    std::lock_guard<std::mutex> hold(m_nodeLock);
    m_discoveredNode = std::move(node);
    return true;
}

void RtmpConnection::handOverConnectCommand(bool viaNode)
{
    std::lock_guard<std::mutex> hold(m_commandLock);
    KmxTag*& used = viaNode ? m_viaNodeCommand : m_directCommand;
    KmxTag*& other = viaNode ? m_directCommand : m_viaNodeCommand;
    delete other;
    other = nullptr;
    if (used)
        m_handoff.hold(used);
    used = nullptr;
}

bool RtmpConnection::connectWithFallbacks(const std::string& host, int32_t port, int32_t urlPort, RtmpScheme kind)
{
    const RtmpProxyType proxy = isOpen() ? m_proxyType : RtmpProxyType::None;
    const bool native = kind == RtmpScheme::Rtmps
        && (viaProxy(proxy) || proxy == RtmpProxyType::ConnectOnly);
    if (kind == RtmpScheme::Rtmpt && viaProxy(proxy) && tryConnect(host, port, RtmpScheme::Rtmp, false, true))
        return true;
    if (proxy == RtmpProxyType::ConnectOnly)
        return tryConnect(host, port, kind, native, true);
    bool ok = tryConnect(host, port, kind, native, false);
    if (!ok && kind != RtmpScheme::Rtmpt && viaProxy(proxy))
        ok = tryConnect(host, port, kind, native, true);
    if (!ok && proxy == RtmpProxyType::Best && kind == RtmpScheme::Rtmps)
        ok = tryConnect(host, port, kind, false, false);
    if (ok || urlPort >= 0 || kind != RtmpScheme::Rtmp)
        return ok;
    // Portless rtmp: the other usual ports, plainly, the first that opens.
    return tryConnect(host, m_settings.ports.secondTry, RtmpScheme::Rtmp, false, false)
        || tryConnect(host, m_settings.ports.lastTry, RtmpScheme::Rtmp, false, false);
}

bool RtmpConnection::tryConnect(const std::string& host, int32_t port, RtmpScheme kind, bool nativeTls, bool throughProxy)
{
    if (!isOpen())
        return false;
    const bool ok = attempt(host, port, kind, nativeTls, throughProxy);
    if (RtmpConnectionOwner* told = owner())
        told->onRouteAttempt({ host, port, kind, nativeTls, throughProxy, ok });
    return ok;
}

bool RtmpConnection::attempt(const std::string& host, int32_t port, RtmpScheme kind, bool nativeTls, bool throughProxy)
{
    close(0);
    m_tunnel->close();
    m_tunnelMode.store(kDirect, std::memory_order_release);
    m_tlsOnSocket.store(false, std::memory_order_release);
    switch (kind) {
    case RtmpScheme::Rtmp:
        m_sendSize = kSendBufferSize;
        return throughProxy ? connectThroughProxy(host, port, false) : openChannel(host, port, false);
    case RtmpScheme::Rtmps:
        if (nativeTls) {
            m_sendSize = kSendBufferSize;
            bool ok;
            if (throughProxy) {
                // The upgrade after CONNECT is not offered here.
                ok = connectThroughProxy(host, port, true) && m_channel.startTLS() == CFStreamSocket::kSecureOpen;
                if (!ok)
                    close(0);
            } else {
                ok = openChannel(host, port, true);
            }
            if (ok) {
                m_tlsOnSocket.store(true, std::memory_order_release);
                return true;
            }
            const char* code = rtmpTlsStatus(rtmpTlsFailureCode(m_channel.tlsResult()));
            close(0);
            if (code)
                if (RtmpConnectionOwner* told = owner())
                    told->queueStatusCode(code);
            return false;
        }
        [[fallthrough]];
    case RtmpScheme::Rtmpt:
        m_sendSize = kTunnelSendBufferSize;
        return openTunnel(host, port, kind == RtmpScheme::Rtmps);
    case RtmpScheme::Rtmfp:
        // The peer-to-peer session is not hosted yet.
        m_sendSize = kSendBufferSize;
        m_handoff.close();
        return false;
    }
    return false;
}

bool RtmpConnection::openTunnel(const std::string& host, int32_t port, bool https)
{
    m_tunnel->setContentType(m_contentType);
    m_tunnelMode.store(https ? kTunnelHttps : kTunnelHttp, std::memory_order_release);
    if (m_tunnel->open(host, port, https))
        return true;
    m_tunnelMode.store(kDirect, std::memory_order_release);
    return false;
}

bool RtmpConnection::openChannel(const std::string& host, int32_t port, bool secure)
{
    const bool started = secure ? m_channel.openSecure(host, port) == CFStreamSocket::kSecureOpen
                                : m_channel.open(host, port);
    if (!started)
        return false;
    // The connect runs on the channel's worker; close() ends it at once.
    while (m_channel.status() == CFStreamSocket::Status::Opening && isOpen())
        platform::sleepMillis(CFStreamSocket::kPollMs / 4);
    if (!isOpen()) {
        // Closed while this opened: its close may have come before the
        // opening began, so nothing may stay open behind it.
        close(0);
        return false;
    }
    return m_channel.status() == CFStreamSocket::Status::Open;
}

bool RtmpConnection::sendAll(const uint8_t* bytes, size_t length)
{
    size_t sent = 0;
    while (sent < length) {
        if (!isOpen())
            return false;
        const long taken = m_channel.write(bytes + sent, length - sent);
        if (taken < 0)
            return false;
        if (taken == 0 && m_channel.waitReady(true, 250) < 0)
            return false;
        sent += size_t(taken);
    }
    return true;
}

bool RtmpConnection::connectThroughProxy(const std::string& host, int32_t port, bool tls)
{
    std::string proxyHost;
    int32_t proxyPort = 0;
    if (!m_settings.proxy || m_settings.proxy->getProxyForHost(host, port, tls, proxyHost, proxyPort) != 1)
        return false;
    if (!openChannel(proxyHost, proxyPort, false))
        return false;
    RtmpConnectionOwner* told = owner();
    const int version = told ? told->contentVersion() : 17;
    const std::string line = rtmpConnectRequest(host, port, version);
    if (!sendAll(reinterpret_cast<const uint8_t*>(line.data()), line.size())) {
        close(0);
        return false;
    }
    // Read to the blank line and never past it: what follows is the server's.
    RtmpProxyReply reply(kProxyReplyLimit);
    const uint64_t deadline = base::monotonicMillis() + kProxyReplyTimeoutMs;
    while (!reply.complete() && !reply.failed() && isOpen() && base::monotonicMillis() < deadline) {
        const int ready = m_channel.waitReady(false, 100);
        if (ready < 0)
            break;
        if (ready == 0)
            continue;
        uint8_t piece[4];
        const long count = m_channel.read(piece, reply.bytesWanted());
        if (count < 0)
            break;
        reply.take(piece, size_t(count));
    }
    const int status = reply.complete() ? reply.statusCode() : 0;
    if (status == 200) {
        m_tunnelMode.store(kThroughProxy, std::memory_order_release);
        return true;
    }
    if (status == 401)
        if (RtmpConnectionOwner* queued = owner())
            queued->queueStatusCode(kProxyAuthFailed);
    close(0);
    return false;
}

} // namespace qnet

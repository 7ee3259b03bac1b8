/*
 * Starts helper peers as child processes and puts a connection between them and recorders that
 * turn each callback into a line of text. A test binds streams to the owner by id, connects, then
 * polls the recorded lines until the expected ones are there. The transport reaches a stream only
 * through the owner's lookup, and the stream takes over the messages it is handed. Recorded lines
 * sit behind mutexes and are read as copies, so a test can look while callbacks still add to them.
 * The connection fixture ties owner, connection and queue together and takes them down in a fixed
 * order.
 */
#pragma once
// What the transport's tests run against: the test peers' RTMP server (with
// its proxy front) as a child, an owner that records what the transport
// tells it and a stream endpoint that records every entry point called.

#include "media/stream/tags/KmxTag.h"
#include "net/realtime/rtmp/RtmpConnection.h"
#include "net/realtime/rtmp/RtmpStreamEndpoint.h"
#include "platform/threads/PlatformSleep.h"
#include "platform/tls/TlsChannel.h"
#include "tests/net/realtime/rtmfp/crypto/HexText.h"
#include "tests/net/realtime/peers/TestPeer.h"
#include "tests/net/realtime/rtmp/RtmpChunkerRecords.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/TestFolders.h"

#include "base/Clock.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace rtmptest {

using peertest::kPeers;
using peertest::lines;
using peertest::TestPeer;

using KmxTag = media::stream::KmxTag;

// A loopback port nothing listens on (bound, then let go).
inline int32_t closedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // The port field stays 0, so bind lets the kernel pick a free port and getsockname reads back
    // which one it chose.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int32_t port = -1;
    // If either call fails the result stays -1, which a caller can tell from a real port.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// The test peers' RTMP server.
class RtmpServer final : public TestPeer {
public:
    explicit RtmpServer(const std::string& name, std::vector<std::string> extra = {})
        : TestPeer("rtmp_server.py", name, std::move(extra))
    {
    }
};

// The test peers' discovery node: it ends once it heard both requests (and
// a second of replies), or at 'bound'.
class ZpadNodePeer final : public TestPeer {
public:
    ZpadNodePeer(const std::string& name, const std::vector<std::string>& answers, int bound = 10)
        : TestPeer("zpad_responder.py", name, arguments(answers, bound))
    {
    }
    uint16_t udpPort() const { return uint16_t(port()); }

private:
    // Static because it runs while the base class's arguments are being built, before there is an
    // object. Each answer gets its own flag: answers a and b with bound 10 give --bound 10
    // --answer a --answer b.
    static std::vector<std::string> arguments(const std::vector<std::string>& answers, int bound)
    {
        std::vector<std::string> out { "--bound", std::to_string(bound) };
        for (const std::string& reply : answers)
            out.insert(out.end(), { "--answer", reply });
        return out;
    }
};

// Certificates made at test time (make_certs.py) in the test's folder,
// the CA trusted while this lives (process-wide, cleared however the test
// ends, so no later test trusts a file in a removed folder).
class TestCertificates {
public:
    TestCertificates()
        : m_folder(qx::test::temporaryPath("certificates"))
    {
        std::filesystem::create_directories(m_folder);
        qx::test::ChildProcess maker(qx::test::ChildOptions { .argv = { "/usr/bin/python3", kPeers + "make_certs.py", m_folder } });
        // False when the script outlasts 30 seconds or exits with a status other than 0. The
        // constructor doesn't throw for this, so a test has to ask made() before it relies on the
        // files.
        m_made = maker.waitForExit(qx::test::Milliseconds(30000)) && maker.status() == 0;
        platform::setTlsTrustFile(m_folder + "/ca.pem");
    }
    ~TestCertificates() { platform::setTlsTrustFile(""); }
    // A copy's destructor would reset the process-wide trust file while the first object still
    // needs it.
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    bool made() const { return m_made; }
    // NAME.pem and NAME.key without the extension.
    std::string path(const std::string& name) const { return m_folder + "/" + name; }

private:
    std::string m_folder;
    bool m_made = false;
};

// Something listens on 127.0.0.1:'port' (TCP).
inline bool listening(int32_t port)
{
    char local[16];
    std::snprintf(local, sizeof local, "0100007F:%04X", unsigned(port));
    for (const std::string& line : lines(qx::test::readFile("/proc/net/tcp")))
        if (line.find(local) != std::string::npos && line.find(" 0A ") != std::string::npos)
            return true;
    return false;
}

// Compares whole lines, so a line that merely has the text inside it does not match.
inline bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& l : lines)
        if (l == line)
            return true;
    return false;
}

// Every entry point a stream endpoint is asked, as a line.
class RecordingStream final : public qnet::RtmpStreamEndpoint {
public:
    explicit RecordingStream(bool buffered) : m_buffered(buffered) { }
    ~RecordingStream() = default;

    bool closing() const override { return false; }
    bool bufferedMode() const override { return m_buffered; }
    // Adds up bytes per message kind over all calls; a kind's first use starts from 0.
    void countReceivedBytes(uint8_t kind, uint32_t bytes) override { m_bytes[kind] += bytes; }
    void receiveTag(KmxTag* message) override { take("receiveTag", message); }
    void routeAudio(KmxTag* message) override { take("routeAudio", message); }
    void enterDirectMode(KmxTag* message) override { take("enterDirectMode", message); }
    void queueIncoming(int track, KmxTag* message) override { take("queue" + std::to_string(track), message); }
    void restartInput(bool flush) override { log("restartInput " + std::to_string(flush)); }
    void markEndOfInput() override { log("markEndOfInput"); }
    void setRecorded(bool recorded) override { log("setRecorded " + std::to_string(recorded)); }
    void useRecordedBufferTime() override { log("useRecordedBufferTime"); }
    void bufferEvent(uint16_t type) override { log("bufferEvent " + std::to_string(type)); }
    void truncateAt(uint32_t time, bool endOfSequence) override
    {
        log("truncateAt " + std::to_string(time) + " " + std::to_string(endOfSequence));
    }
    void endRetainedPause() override { log("endRetainedPause"); }
    void resetSwitchPoint() override { log("resetSwitchPoint"); }

    std::vector<std::string> calls()
    {
        // The copy is made while the lock is held, so the caller's list stays as it is when later
        // calls are logged.
        std::lock_guard<std::mutex> hold(m_lock);
        return m_calls;
    }
    uint32_t bytesOf(uint8_t kind) { return m_bytes[kind]; }

private:
    // Ends the life of the message it is given: the text is built first, because kind and data are
    // gone after the delete. A message of kind 20 with bytes 02 00 01 78, queued on track 2,
    // becomes "queue2 20 02000178".
    void take(const std::string& what, KmxTag* message)
    {
        log(what + " " + std::to_string(message->kind()) + " " + hexOf(message->data(), message->dataSize()));
        delete message;
    }
    void log(const std::string& line)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_calls.push_back(line);
    }

    bool m_buffered;
    std::mutex m_lock;
    std::vector<std::string> m_calls;
    std::map<uint8_t, uint32_t> m_bytes;
};

// Records what the transport tells its owner; its streams are bound by id.
class RecordingOwner final : public qnet::RtmpConnectionOwner {
public:
    void postStatus(const char* code, const char* level) override { log(m_statuses, std::string(code) + " " + level); }
    void queueStatusCode(const char* code) override { log(m_codes, code); }
    qnet::RtmpMessageQueue* connectionQueue() override { return queue; }
    // The lock is held while 'use' runs, so a bind from another thread waits until the stream call
    // is over. The mutex is not recursive: 'use' must not call bind or withStream on this owner.
    // An unknown id returns false and 'use' is not called.
    bool withStream(uint32_t id, const std::function<void(qnet::RtmpStreamEndpoint&)>& use) override
    {
        std::lock_guard<std::mutex> hold(m_streamLock);
        auto found = m_streams.find(id);
        if (found == m_streams.end())
            return false;
        use(*found->second);
        return true;
    }
    int contentVersion() const override { return version; }
    uint32_t serverCapabilities() const override { return capabilities; }
    void onRouteAttempt(const qnet::RtmpRouteAttempt& attempt) override
    {
        // Indexed by the numeric value of the attempt's kind, so 1 is rtmp, 3 rtmpt, 4 rtmps and 7
        // rtmfp; a value above 7 would read past the table. A plain attempt on port 1935 that
        // worked is logged as "rtmp 1935 ok".
        static const char* const kinds[] = { "", "rtmp", "", "rtmpt", "rtmps", "", "", "rtmfp" };
        log(m_attempts, std::string(kinds[int(attempt.kind)]) + " " + std::to_string(attempt.port)
                + (attempt.nativeTls ? " tls" : "") + (attempt.throughProxy ? " proxy" : "")
                + (attempt.succeeded ? " ok" : " failed"));
    }

    // Keeps the bare pointer without owning it, so the stream must outlive every lookup. Binding
    // an id again replaces its stream.
    void bind(uint32_t id, RecordingStream* stream)
    {
        std::lock_guard<std::mutex> hold(m_streamLock);
        m_streams[id] = stream;
    }
    std::vector<std::string> attempts() { return copy(m_attempts); }
    std::vector<std::string> codes() { return copy(m_codes); }
    std::vector<std::string> statuses() { return copy(m_statuses); }

    qnet::RtmpMessageQueue* queue = nullptr;
    int version = 17;
    // With 0, the dispatch test's user control event 44 leaves no line on the stream.
    uint32_t capabilities = 0;

private:
    void log(std::vector<std::string>& into, const std::string& line)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        into.push_back(line);
    }
    // Takes the list by reference so that it is read only once the lock is held.
    std::vector<std::string> copy(const std::vector<std::string>& from)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return from;
    }

    std::mutex m_lock;
    std::vector<std::string> m_attempts, m_codes, m_statuses;
    // Separate from m_lock, so a stream call made under withStream can still lead to a status
    // being logged without blocking on itself.
    std::mutex m_streamLock;
    std::map<uint32_t, RecordingStream*> m_streams;
};

// An AMF0 "connect" command (transaction 1, an object with "app").
inline KmxTag* connectCommand(const std::string& app)
{
    // String marker 02, then the two-byte length 7 of "connect".
    std::vector<uint8_t> bytes { 0x02, 0x00, 0x07 };
    for (char c : std::string("connect"))
        bytes.push_back(uint8_t(c));
    // Number marker 00, then 1.0 as a big-endian double.
    const uint8_t one[] = { 0x00, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0 };
    bytes.insert(bytes.end(), one, one + sizeof one);
    // Object marker 03, the key "app" with its two-byte length, then a string value. The high byte
    // of the value's length is fixed at 0, so 'app' may be at most 255 bytes long.
    bytes.insert(bytes.end(), { 0x03, 0x00, 0x03, 'a', 'p', 'p', 0x02, 0x00, uint8_t(app.size()) });
    bytes.insert(bytes.end(), app.begin(), app.end());
    // An empty key followed by marker 09 closes the object. With app "live" the whole command is
    // 35 bytes.
    bytes.insert(bytes.end(), { 0x00, 0x00, 0x09 });
    // The caller receives a bare pointer and has to delete the message or hand it on.
    auto* message = new KmxTag(uint32_t(bytes.size()));
    message->setKind(20);
    std::copy(bytes.begin(), bytes.end(), message->data());
    message->setDataSize(uint32_t(bytes.size()));
    return message;
}

// A connection with its owner and the owner's queue registered (weight 10).
struct Connected {
    // The connection is given the owner's address and the queue is built on the connection, so the
    // members must stay declared in the order owner, connection, queue.
    explicit Connected(qnet::RtmpConnection::Settings settings = {})
        : connection(std::make_unique<qnet::RtmpConnection>(&owner, base::Clock::system(), settings))
        , queue(std::make_unique<qnet::RtmpMessageQueue>(*connection))
    {
        owner.queue = queue.get();
        // A failed registration marks the test as failed but doesn't stop it.
        EXPECT_TRUE(queue->registerWith(connection->engine(), 10, 0));
    }
    ~Connected()
    {
        // The owner is detached before the close, and the queue goes before the connection it was
        // built on. The owner itself is destroyed last, after this body, being the first member.
        connection->detachOwner();
        connection->close(1);
        queue.reset();
        connection.reset();
    }

    RecordingOwner owner;
    std::unique_ptr<qnet::RtmpConnection> connection;
    std::unique_ptr<qnet::RtmpMessageQueue> queue;
};

} // namespace rtmptest

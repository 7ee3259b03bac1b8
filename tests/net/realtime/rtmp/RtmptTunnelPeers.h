#pragma once
// What the tunnel's tests run against: the test peers' RTMPT endpoint as a
// child, Debian's nginx in front of it as a reverse proxy (plain or TLS,
// with a config and an access log in the test's folder) and a tunnel owner
// that records what the tunnel asks.

#include "net/realtime/rtmp/RtmptTunnel.h"
#include "tests/net/realtime/rtmp/RtmpTransportPeers.h"

#include <atomic>
#include <filesystem>
#include <fstream>

namespace rtmptest {

class RtmptEndpoint {
public:
    RtmptEndpoint(const std::string& name, std::vector<std::string> extra = {})
        : m_log(qx::test::temporaryPath(name + ".log"))
        , m_portFile(qx::test::temporaryPath(name + ".port"))
    {
        std::vector<std::string> argv { "/usr/bin/python3", kPeers + "rtmpt_endpoint.py", "--port-file", m_portFile,
            "--log", m_log, "--bound", "20" };
        argv.insert(argv.end(), extra.begin(), extra.end());
        m_child = std::make_unique<qx::test::ChildProcess>(qx::test::ChildOptions { .argv = argv });
        m_ready = m_child->started()
            && m_child->waitUntil([&] { return access(m_portFile.c_str(), F_OK) == 0; },
                qx::test::Milliseconds(10000), "the RTMPT endpoint's port file");
        if (m_ready)
            m_port = std::stoi(qx::test::readFile(m_portFile));
    }

    bool ready() const { return m_ready; }
    int32_t port() const { return m_port; }
    // Waits (bounded) for the endpoint to end after "/close"; its log.
    std::vector<std::string> finish()
    {
        EXPECT_TRUE(m_child->waitForExit(qx::test::Milliseconds(25000))) << m_child->failure();
        return lines(qx::test::readFile(m_log));
    }

private:
    std::string m_log;
    std::string m_portFile;
    std::unique_ptr<qx::test::ChildProcess> m_child;
    bool m_ready = false;
    int32_t m_port = -1;
};

// nginx on a free loopback port passing everything to 'upstream'
// unbuffered; with 'certificate' (a make_certs.py name in 'folder') it
// terminates TLS. Its access log has one "URI HOST STATUS" line a request.
class NginxFront {
public:
    NginxFront(const std::string& name, int32_t upstream, const std::string& certificate = {})
        : m_folder(qx::test::temporaryPath(name))
        , m_port(closedPort())
    {
        std::filesystem::create_directories(m_folder);
        {
            std::ofstream config(m_folder + "/nginx.conf");
            config << "pid " << m_folder << "/nginx.pid;\nerror_log " << m_folder << "/error.log;\n"
                   << "events { worker_connections 64; }\nhttp {\n"
                   << "  log_format tunnel '$request_uri $http_host $status';\n"
                   << "  access_log " << m_folder << "/access.log tunnel;\n";
            for (const char* kind : { "client_body", "proxy", "fastcgi", "uwsgi", "scgi" })
                config << "  " << kind << "_temp_path " << m_folder << "/" << kind << ";\n";
            config << "  server {\n    listen 127.0.0.1:" << m_port << (certificate.empty() ? "" : " ssl") << ";\n";
            if (!certificate.empty())
                config << "    ssl_certificate " << certificate << ".pem;\n    ssl_certificate_key " << certificate
                       << ".key;\n";
            config << "    location / {\n      proxy_pass http://127.0.0.1:" << upstream << ";\n"
                   << "      proxy_http_version 1.1;\n      proxy_buffering off;\n"
                   << "      proxy_request_buffering off;\n      proxy_set_header Host $http_host;\n    }\n  }\n}\n";
        }
        m_child = std::make_unique<qx::test::ChildProcess>(qx::test::ChildOptions {
            .argv = { "/usr/sbin/nginx", "-p", m_folder, "-c", m_folder + "/nginx.conf", "-e", m_folder + "/error.log",
                "-g", "daemon off; master_process off;" },
            .output = qx::test::ChildOutput::Capture });
        m_ready = m_child->waitUntil([&] { return listening(m_port); }, qx::test::Milliseconds(10000), "nginx listening");
    }

    bool ready() const { return m_ready; }
    int32_t port() const { return m_port; }
    std::string failure() const { return m_child->failure() + m_child->output() + qx::test::readFile(m_folder + "/error.log"); }
    // The URIs of the access log, in order (nginx writes a line as a request ends).
    std::vector<std::string> requests() const
    {
        std::vector<std::string> uris;
        for (const std::string& line : lines(qx::test::readFile(m_folder + "/access.log")))
            uris.push_back(line.substr(0, line.find(' ')));
        return uris;
    }
    std::vector<std::string> accessLog() const { return lines(qx::test::readFile(m_folder + "/access.log")); }

private:
    std::string m_folder;
    int32_t m_port;
    std::unique_ptr<qx::test::ChildProcess> m_child;
    bool m_ready = false;
};

class RecordingTunnelOwner final : public qnet::RtmptTunnelOwner {
public:
    bool tunnelOwnerClosed() const override { return closed.load(); }
    void requestPoll() override { polls.fetch_add(1); }
    void wakeForTunnel() override { }
    bool permitsTunnelHost(const std::string& host, int32_t) override { return host != refusedHost; }

    std::atomic<bool> closed { false };
    std::atomic<int> polls { 0 };
    std::string refusedHost;
};

// C0 and C1 as a client sends them.
inline std::vector<uint8_t> clientHello()
{
    std::vector<uint8_t> hello(1 + 1536, 0);
    hello[0] = 3;
    return hello;
}

} // namespace rtmptest

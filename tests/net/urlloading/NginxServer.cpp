#include "tests/net/urlloading/NginxServer.h"

#include "tests/net/sockets/LoopbackPeers.h"

#include <arpa/inet.h>
#include <chrono>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qnet::testing {

namespace {

constexpr const char* kNginx = "/usr/sbin/nginx";

bool answers(uint16_t port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    bool ok = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return ok;
}

} // namespace

bool NginxServer::available() { return access(kNginx, X_OK) == 0; }

NginxServer::NginxServer(const std::filesystem::path& folder, const std::string& locations)
    : m_folder(folder)
{
    start(locations, {}, {});
}

NginxServer::NginxServer(const std::filesystem::path& folder, const std::string& locations,
    const std::string& certificate, const std::string& key)
    : m_folder(folder)
    , m_tls(true)
{
    start(locations, certificate, key);
}

void NginxServer::start(const std::string& locations, const std::string& certificate, const std::string& key)
{
    if (!available())
        return;
    std::filesystem::create_directories(root());
    for (int tries = 0; tries < 5 && m_port == 0; ++tries) {
        uint16_t port = freePort("127.0.0.1");
        if (port == 0)
            continue;
        std::string f = m_folder.string();
        std::ofstream(m_folder / "nginx.conf")
            << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
            << "pid " << f << "/nginx.pid;\nerror_log " << f << "/error.log;\n"
            << "events { worker_connections 64; }\n"
            << "http {\n"
            << "  log_format headers '$request_method $uri $status ua=\"$http_user_agent\" "
               "ver=\"$http_x_zolvo_version\" ct=\"$http_content_type\" auth=\"$http_authorization\" "
               "range=\"$http_range\" length=\"$http_content_length\" referer=\"$http_referer\" "
               "cookie=\"$http_cookie\" accept=\"$http_accept\"';\n"
            << "  access_log " << f << "/access.log headers;\n"
            << "  client_body_temp_path " << f << "/body;\n  proxy_temp_path " << f << "/proxy;\n"
            << "  fastcgi_temp_path " << f << "/fastcgi;\n  uwsgi_temp_path " << f << "/uwsgi;\n"
            << "  scgi_temp_path " << f << "/scgi;\n"
            << "  default_type application/octet-stream;\n"
            << "  server {\n    listen 127.0.0.1:" << port << (m_tls ? " ssl" : "") << ";\n    root " << f << "/www;\n"
            << (m_tls ? "    ssl_certificate " + certificate + ";\n    ssl_certificate_key " + key + ";\n" : std::string())
            << locations << "\n  }\n}\n";
        std::string config = (m_folder / "nginx.conf").string();
        const char* argv[] = { "nginx", "-p", f.c_str(), "-c", config.c_str(), nullptr };
        pid_t pid = -1;
        if (posix_spawn(&pid, kNginx, nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            continue;
        if (awaitSpawnedServer(pid, 500, [&] { return answers(port); })) {
            m_pid = pid;
            m_port = port;
        }
    }
}

NginxServer::~NginxServer()
{
    if (m_pid > 0) {
        kill(m_pid, SIGQUIT);
        waitpid(m_pid, nullptr, 0);
    }
}

std::string NginxServer::url(const std::string& path) const
{
    return (m_tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(m_port) + path;
}

std::string NginxServer::accessLog() const
{
    // nginx writes a request's line after the response has gone out, so a
    // client that has just read its response may be ahead of the log: read
    // until the log has stood still for a moment (at most two seconds).
    auto read = [this] {
        std::ifstream in(m_folder / "access.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::string text = read();
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::string again = read();
        if (again == text)
            break;
        text = std::move(again);
    }
    return text;
}

} // namespace qnet::testing

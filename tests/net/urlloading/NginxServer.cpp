#include "tests/net/urlloading/NginxServer.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

namespace qnet::testing {

namespace {

constexpr const char* kNginx = "/usr/sbin/nginx";

} // namespace

bool NginxServer::available() { return access(kNginx, X_OK) == 0; }

NginxServer::NginxServer(const std::filesystem::path& folder, const std::string& locations, std::vector<std::string> moreHosts)
    : m_folder(folder)
    , m_hosts(std::move(moreHosts))
{
    m_hosts.insert(m_hosts.begin(), "127.0.0.1");
    start(locations, {}, {});
}

NginxServer::NginxServer(const std::filesystem::path& folder, const std::string& locations,
    const std::string& certificate, const std::string& key)
    : m_folder(folder)
    , m_tls(true)
    , m_hosts({"127.0.0.1"})
{
    start(locations, certificate, key);
}

void NginxServer::start(const std::string& locations, const std::string& certificate, const std::string& key)
{
    if (!available())
        return;
    std::filesystem::create_directories(root());
    const std::string f = m_folder.string();
    const std::string config = (m_folder / "nginx.conf").string();
    m_server = std::make_unique<qx::test::LoopbackServer>([&](uint16_t port) {
        std::string listens;
        for (const std::string& host : m_hosts)
            listens += "    listen " + host + ":" + std::to_string(port) + (m_tls ? " ssl" : "") + ";\n";
        std::ofstream(config)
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
            << "  server {\n" << listens << "    root " << f << "/www;\n"
            << (m_tls ? "    ssl_certificate " + certificate + ";\n    ssl_certificate_key " + key + ";\n" : std::string())
            << locations << "\n  }\n}\n";
        // SIGTERM is nginx's fast shutdown; SIGQUIT (graceful) waits for
        // connections a client keeps open, with no timer to end the wait.
        return qx::test::ChildOptions { .argv = { kNginx, "-p", f, "-c", config }, .stopSignal = SIGTERM };
    });
}

std::string NginxServer::url(const std::string& path) const { return url(path, "127.0.0.1"); }

std::string NginxServer::url(const std::string& path, const std::string& host) const
{
    return (m_tls ? "https://" : "http://") + host + ":" + std::to_string(port()) + path;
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

#pragma once
// Debian's nginx with its RTMP module on a free loopback port, in a folder
// of its own: one application, "live", whose directives are 'application'
// (live streaming by default; a test that records adds its record lines).
// Its log (error.log in the folder) is at level info, which names every
// client's play and publish.

#include "tests/support/LoopbackServer.h"

#include <csignal>
#include <fstream>
#include <memory>
#include <string>

namespace qx::test {

inline constexpr const char* kNginx = "/usr/sbin/nginx";
inline constexpr const char* kRtmpModule = "/usr/lib/nginx/modules/ngx_rtmp_module.so";

inline std::unique_ptr<LoopbackServer> startNginxRtmp(const std::string& folder, const std::string& application = "      live on;\n")
{
    const std::string config = folder + "/nginx.conf";
    return std::make_unique<LoopbackServer>([&](uint16_t port) {
        std::ofstream(config) << "load_module " << kRtmpModule << ";\n"
                              << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
                              << "pid " << folder << "/nginx.pid;\nerror_log " << folder << "/error.log info;\n"
                              << "events { worker_connections 64; }\n"
                              << "rtmp {\n  server {\n    listen 127.0.0.1:" << port << ";\n"
                              << "    application live {\n" << application << "    }\n  }\n}\n";
        return ChildOptions {.argv = {kNginx, "-p", folder, "-c", config}, .stopSignal = SIGTERM};
    });
}

} // namespace qx::test

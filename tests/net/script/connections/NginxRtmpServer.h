#pragma once
// Debian's nginx with its RTMP module on a free loopback port, with one
// live application, "live", in a folder of its own.

#include "tests/support/LoopbackServer.h"

#include <csignal>
#include <fstream>
#include <memory>
#include <string>

namespace qx::test {

constexpr const char* kNginx = "/usr/sbin/nginx";
constexpr const char* kRtmpModule = "/usr/lib/nginx/modules/ngx_rtmp_module.so";

inline std::unique_ptr<LoopbackServer> startNginxRtmp(const std::string& folder)
{
    const std::string config = folder + "/nginx.conf";
    return std::make_unique<LoopbackServer>([&](uint16_t port) {
        std::ofstream(config) << "load_module " << kRtmpModule << ";\n"
                              << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
                              << "pid " << folder << "/nginx.pid;\nerror_log " << folder << "/error.log;\n"
                              << "events { worker_connections 64; }\n"
                              << "rtmp {\n  server {\n    listen 127.0.0.1:" << port << ";\n"
                              << "    application live {\n      live on;\n    }\n  }\n}\n";
        return ChildOptions {.argv = {kNginx, "-p", folder, "-c", config}, .stopSignal = SIGTERM};
    });
}

} // namespace qx::test

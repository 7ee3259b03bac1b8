#include "bench/platform/urlloading/BigDownload.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace qnet::bench {

BigDownload::BigDownload()
{
    std::string pattern = std::filesystem::temp_directory_path() / "bigdownload-XXXXXX";
    folder = mkdtemp(pattern.data()) ? pattern : "";
    server = std::make_unique<qnet::testing::NginxServer>(std::filesystem::path(folder) / "nginx", "");
    if (server->port()) {
        std::ofstream file(server->root() / "big.bin", std::ios::binary);
        std::string block(1 << 20, 'q');
        for (uint64_t i = 0; i < kBigDownloadBytes / block.size(); ++i)
            file << block;
    }
}

BigDownload::~BigDownload()
{
    server.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::string BigDownload::url() const { return server->port() ? server->url("/big.bin") : std::string(); }

BigDownload& bigDownload()
{
    static BigDownload instance;
    return instance;
}

std::string servedURL(benchmark::State& state)
{
    std::string url = bigDownload().url();
    if (url.empty())
        state.SkipWithError("nginx is not available");
    return url;
}

void curlToDevNull(benchmark::State& state)
{
    const std::string url = bigDownload().url();
    if (url.empty() || access("/usr/bin/curl", X_OK) != 0) {
        state.SkipWithError("nginx or curl is not available");
        return;
    }
    const std::string command = "/usr/bin/curl -s -o /dev/null '" + url + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kBigDownloadBytes));
}

} // namespace qnet::bench

// netprobe policy: parses one policy document as the player would, without
// a player: the file keeps its log lines and its own collector root.

#include "tools/netprobe/NetProbePolicy.h"

#include "gc/collector/GC.h"
#include "gc/config/GCConfig.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCHeap.h"
#include "net/policy/PolicyFile.h"
#include "base/commandline/ToolOptions.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace netprobe {

namespace {

class PrintingHost final : public coreplayer::PolicyFileHost {
public:
    explicit PrintingHost(KKgc::GC* gc) : m_gc(gc) { }
    KKgc::GC* collector() const override { return m_gc; }
    void log(int level, int id, std::initializer_list<std::string> arguments) override
    {
        std::string line = std::string("log ") + std::to_string(id) + " "
            + (level == 0 ? "ok" : level == 2 ? "warning" : "error");
        for (const std::string& argument : arguments)
            line += " '" + argument + "'";
        std::printf("%s\n", line.c_str());
    }
    void addTlsSocketFile(coreplayer::PolicyFile& plain) override
    {
        std::printf("tls-required: %s\n", plain.finalUrl.c_str());
    }

private:
    KKgc::GC* m_gc;
};

} // namespace

int probePolicy(const std::string& path, const std::string* url)
{
    const std::optional<std::string> text = qorex::tools::readInputFile("netprobe", path);
    if (!text)
        return 1;
    KKgc::GCHeapConfig config;
    config.initialPages = 256;
    KKgc::GCHeap::init(config);
    auto gc = std::make_unique<KKgc::GC>(KKgc::GCHeap::instance(), KKgc::GCConfig {});
    PrintingHost host(gc.get());
    std::string policyURL = coreplayer::policyMasterURL(url ? *url : std::string("http://localhost/"));
    int result;
    {
        coreplayer::PolicyFile file(host, nullptr, policyURL, false);
        file.isMaster = true;
        file.setScopeFrom(policyURL);
        bool valid = file.parse(*text);
        std::printf("%s %s\n", valid ? "valid" : "invalid", policyURL.c_str());
        for (const coreplayer::PolicyEntry& entry : file.accessEntries)
            std::printf("allow-access-from %s%s\n", entry.domain.c_str(), entry.allowsInsecure ? "" : " secure");
        for (const coreplayer::PolicyEntry& entry : file.headerEntries) {
            std::string headers;
            for (const std::string& header : entry.headers)
                headers += (headers.empty() ? "" : ",") + header;
            std::printf("allow-http-request-headers-from %s%s headers %s\n", entry.domain.c_str(),
                entry.allowsInsecure ? "" : " secure", headers.c_str());
        }
        std::printf("site-control: %s\n", file.siteControl != coreplayer::MetaPolicy::NotSet ? coreplayer::metaPolicyName(file.siteControl) : "none");
        if (url)
            std::printf("covers %s: %s\n", url->c_str(), valid && file.covers(*url) ? "yes" : "no");
        result = valid ? 0 : 1;
    }
    if (result != 0) {
        std::fflush(stdout);
        std::fprintf(stderr, "netprobe: %s: not a valid policy file\n", path.c_str());
    }
    gc.reset();
    return result;
}

} // namespace netprobe

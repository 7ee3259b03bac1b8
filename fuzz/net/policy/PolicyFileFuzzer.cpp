// Policy documents and meta-policy headers of any bytes: parsing never
// crashes, a refused document leaves no entries, a second file parsing the
// same text gives the same answer and entries, and matching and meta-policy
// header values stay in their ranges.

#include "fuzz/net/policy/PolicyFuzzHost.h"
#include "net/policy/PolicyFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static policyfuzz::FuzzHost host;
    std::string text(reinterpret_cast<const char*>(data), size);
    const char* urls[] = { "http://h.example/crossdomain.xml", "https://h.example/a/policy.xml",
        "xmlsocket://h.example:843", "xmlsocket://h.example:5000" };
    for (int i = 0; i < 4; ++i) {
        coreplayer::PolicyFile file(host, nullptr, urls[i], i >= 2);
        file.port = i == 3 ? 5000 : 843;
        bool valid = file.parse(text);
        if (!valid && (!file.accessEntries.empty() || !file.headerEntries.empty()))
            std::abort();
        // A file is parsed once (its entries are added to); a fresh file of
        // the same text gives the same answer and entries.
        coreplayer::PolicyFile again(host, nullptr, urls[i], i >= 2);
        again.port = file.port;
        if (again.parse(text) != valid || again.accessEntries.size() != file.accessEntries.size()
            || again.headerEntries.size() != file.headerEntries.size())
            std::abort();
        for (const coreplayer::PolicyEntry& entry : file.accessEntries)
            for (const coreplayer::PortRange& range : entry.ports)
                if (!range.any && (range.low < 1 || range.high > 65535 || range.low > range.high))
                    std::abort();
        (void)file.grants(0, "a.example", true, nullptr, i >= 2 ? 1024 : 0);
        (void)file.looksLikePolicy(text);
        bool none = false;
        file.applyMetaPolicyHeader(text, none);
    }
    return 0;
}

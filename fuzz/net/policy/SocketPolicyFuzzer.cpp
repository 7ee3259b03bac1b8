// Socket policy URLs and socket policy answers of any bytes. A URL that
// parses has a host and a port from 1 to 65535 and parses again, from its
// own parts, to the same parts. An answer fed in pieces (their sizes taken
// from the input) never holds more than 20,480 bytes, stops at its first
// outcome other than More, ends its text before any NUL, and a complete
// answer's text goes through the policy grammar.

#include "net/policy/PolicyAnswer.h"
#include "fuzz/net/policy/PolicyFuzzHost.h"
#include "net/policy/PolicyFile.h"
#include "net/policy/SocketPolicyUrl.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {


void checkUrl(std::string_view text)
{
    for (bool secure : { false, true }) {
        coreplayer::SocketPolicyUrl parsed;
        const bool ok = secure ? coreplayer::parseSecureSocketPolicyUrl(text, parsed)
                               : coreplayer::parseSocketPolicyUrl(text, parsed);
        if (!ok)
            continue;
        if (parsed.host.empty() || parsed.port < 1 || parsed.port > 65535)
            std::abort();
        const std::string again = std::string(secure ? "tlssocket://" : "xmlsocket://") + parsed.host + ":"
            + std::to_string(parsed.port);
        coreplayer::SocketPolicyUrl second;
        const bool reparsed = secure ? coreplayer::parseSecureSocketPolicyUrl(again, second)
                                     : coreplayer::parseSocketPolicyUrl(again, second);
        if (!reparsed || second.host != parsed.host || second.port != parsed.port)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static policyfuzz::FuzzHost host;
    checkUrl(std::string_view(reinterpret_cast<const char*>(data), size));
    if (size < 2)
        return 0;
    // The first byte: the piece size unit; the rest: the answer's bytes.
    const size_t unit = size_t(data[0]) * 97 + 1;
    coreplayer::PolicyFile file(host, nullptr, "xmlsocket://h.example:843", true);
    coreplayer::PolicyAnswer answer([&](std::string_view text) { return file.looksLikePolicy(text); });
    using Outcome = coreplayer::PolicyAnswer::Outcome;
    Outcome last = Outcome::More;
    for (size_t at = 1; at < size && last == Outcome::More;) {
        const size_t piece = std::min(unit, size - at);
        last = answer.append(data + at, uint32_t(piece));
        at += piece;
    }
    if (answer.text().size() > coreplayer::PolicyAnswer::kMaxBytes
        || answer.text().find('\0') != std::string_view::npos)
        std::abort();
    if (last == Outcome::Complete && !answer.terminated())
        std::abort();
    if (last == Outcome::Complete || last == Outcome::More)
        file.parse(answer.text());
    return 0;
}

/*
 * Brings URLs and bare hosts whose host is an IP address to one spelling, so that equal addresses
 * compare equal as text. parseHostAndPort splits the authority, IPAddress reads and prints the
 * host, and the rest of the URL is put back behind it. Hosts that are names are not rewritten.
 */
#include "net/address/HostText.h"

#include "net/address/IPAddress.h"

#include <cctype>

namespace qnet {

std::optional<size_t> parseHostAndPort(std::string_view text, std::string& host, int32_t& port)
{
    // Set before anything can fail, so a missing "]" leaves an empty host and port -1.
    host.clear();
    port = -1;
    size_t at = 0;
    if (text.starts_with('[')) {
        size_t close = text.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        at = close + 1;
    }
    // Goes on from behind the "]", so colons inside the brackets do not end the host: "[::1]:80/a"
    // gives host "[::1]", port 80 and position 8.
    while (at < text.size() && text[at] != '/' && text[at] != ':')
        ++at;
    host = std::string(text.substr(0, at));
    if (at < text.size() && text[at] == ':') {
        ++at;
        int64_t value = 0;
        bool digits = false;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            value = value * 10 + (text[at] - '0');
            // Clamping at each digit keeps the 64-bit value from overflowing, however long the
            // digits run.
            if (value > INT32_MAX)
                value = INT32_MAX;
            digits = true;
            ++at;
        }
        if (digits)
            port = int32_t(value);
    }
    return at;
}

bool hasScheme(std::string_view text)
{
    size_t colon = text.find(':');
    return colon != std::string_view::npos && text.substr(0, colon).find('[') == std::string_view::npos;
}

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        // Only the text is lowered, so the prefix must be given in lower case. The cast matters
        // because tolower is undefined for negative char values.
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

} // namespace

bool normalizeURLHostAddress(std::string& url)
{
    static constexpr std::string_view kSchemes[] = { "http://", "https://", "ftp://", "xmlsocket://" };
    for (std::string_view scheme : kSchemes) {
        if (!startsWithNoCase(url, scheme))
            continue;
        std::string_view rest = std::string_view(url).substr(scheme.size());
        std::string host;
        int32_t port = -1;
        std::optional<size_t> end = parseHostAndPort(rest, host, port);
        IPAddress address;
        if (!end || !address.parse(host, true) || port > 65535)
            return false;
        std::string rebuilt(scheme);
        rebuilt += address.toString();
        if (port >= 0)
            rebuilt += ":" + std::to_string(port);
        // Without a port, whatever follows the host stays as written (a lone ":" included).
        rebuilt += rest.substr(port >= 0 ? *end : host.size());
        url = std::move(rebuilt);
        return true;
    }
    return false;
}

void normalizeHostToURL(std::string& text)
{
    if (hasScheme(text))
        return;
    IPAddress address;
    // The whole text must be an address: "[::1]:80" is not one, so it only gets the prefix.
    if (address.parse(text, true) || address.parse(text, false))
        text = "http://" + address.toString();
    else
        text = "http://" + text;
}

} // namespace qnet

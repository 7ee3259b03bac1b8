#pragma once
// A URL as the player reads it: the URL text and the host, path, ports and
// kind parsed from it. Every URL the player loads, checks or compares goes
// through this record.
//
// The kinds are the player's own: http and https are "web", ftp, file (the
// kind of every scheme the player does not know, so "mailto:a" is a file
// URL and its security domain is "local"), the real-time schemes, network
// shares ("\\server\x", "//10.1.2.3/x"), "app:/", "app-storage:/" and
// "ad://". A file URL's path is written with ':' between its components
// and its escapes decoded ("file:///Users/a%20b/c" has path "Users:a b:c").
// For web and ftp URLs a user-information part ("name:password@") is read
// past: the real host and port are in authorityHost and explicitPort, while
// host keeps the text before the first ':'; callers read getHost and
// getPort, never host and port, for those kinds.
//
// Relative references resolve by the player's own rules
// (resolveRelativeURL in UrlRelative.h), not the generic URL ones. Nothing
// here touches the network or the file system.

#include <cstdint>
#include <string>
#include <string_view>

namespace coreplayer {

enum class UrlKind : int32_t {
    Web = 0,                // http and https
    Ftp = 1,
    File = 2,               // also every unknown scheme
    RealTime = 3,           // rtmp, rtmpt, rtmps, rtmfp
    NetworkShare = 4,       // a path that names a server
    Application = 5,        // "app:/"
    ApplicationStorage = 6, // "app-storage:/"
    Ad = 7,                 // "ad://"
};

class UrlResolution {
public:
    UrlResolution() { clear(); }
    explicit UrlResolution(std::string_view text, const UrlResolution* base = nullptr) { set(text, base); }

    // Empty strings, both ports 80, kind File.
    void clear();
    // 'text' (a native path or a URL) made a URL (pathOrURLToURL), then parsed.
    void setPathOrURL(std::string_view pathOrURL, bool utf8, bool keepQueryCharacters);
    // The URL text, resolved against 'base' when there is one and 'resolve'
    // is set, with the base's kind as the kind of an unknown scheme; the IP
    // address host of an http, https or ftp URL is written in its canonical
    // form; then parsed.
    void set(std::string_view text, const UrlResolution* base = nullptr, bool resolve = true);

    const std::string& url() const { return m_url; }
    bool empty() const { return m_url.empty(); }
    const std::string& host() const { return m_host; }
    const std::string& authorityHost() const { return m_authorityHost; }
    const std::string& path() const { return m_path; }
    int32_t port() const { return m_port; }
    int32_t explicitPort() const { return m_explicitPort; }
    UrlKind kind() const { return m_kind; }
    bool isFile() const { return m_kind == UrlKind::File; }
    bool converted() const { return m_converted; }

    // Whether references resolve against the URL's path. A file kind URL:
    // it starts with "file://", two backslashes, or a drive letter and ':'
    // or '|'. An application URL always. Any other kind: it has a host.
    bool hasRoot() const;
    // The host that names the server: authorityHost for web and ftp URLs.
    const std::string& getHost() const;
    // The port the URL connects to: for web and ftp URLs the one written
    // after the host that getHost names, else the scheme's default; for
    // other kinds 'port'.
    int32_t getPort() const;

    // The scheme, "://", the authority and "/" of a web URL, parsed into
    // 'out'; false for any other kind or a URL of another shape.
    bool getOrigin(UrlResolution& out) const;

    // The url, host and path converted from the system code page to UTF-8,
    // or back; with 'mark' each string that changed sets 'converted'.
    void convertToUTF8(bool mark);
    void convertToSystemEncoding(bool mark);

private:
    void parse();
    void parseFileURL(std::string_view afterScheme);
    void parseApplicationURL(std::string_view afterScheme);
    // Host and port from 'text'; answers what follows them.
    std::string_view readHostAndPort(std::string_view text, std::string& host, int32_t& port);
    void readNetworkShare();

    std::string m_url;
    std::string m_host;
    std::string m_authorityHost;
    std::string m_path;
    int32_t m_port = 80;
    int32_t m_explicitPort = 80;
    int32_t m_defaultPort = 80;   // the scheme's, for getPort
    UrlKind m_kind = UrlKind::File;
    bool m_converted = false;
};

} // namespace coreplayer

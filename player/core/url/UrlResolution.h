#pragma once
// A URL as the player resolves it: the resolved text and its parts (scheme,
// authority, host, port, path, query, fragment) and its kind.
//
// Relative references are resolved against a base with the usual rules of
// hierarchical URLs (merge with the base's directory, then "." and ".."
// segments removed). Leading "pcast:", "feed:", "jar:", "mhtml:" and "blob:"
// wrappers stay in the text but are skipped when the parts and the kind are
// read. Nothing here touches the network or the file system.

#include <string>
#include <string_view>

namespace coreplayer {

enum class UrlKind : int {
    Other = -1,
    Http = 0,          // http and https
    Ftp = 1,
    File = 2,
    Rtmp = 3,          // rtmp, rtmpt, rtmps, rtmfp
    NetworkPath = 4,   // two slashes and a host, no scheme
    App = 5,           // "app:/"
    AppStorage = 6,    // "app-storage:/"
    Ad = 7,            // "ad://"
};

class UrlResolution {
public:
    UrlResolution() = default;
    explicit UrlResolution(std::string_view text, const UrlResolution* base = nullptr) { set(text, base); }

    // 'text' resolved against 'base' when it is relative and the base has a
    // scheme or a host; otherwise taken as given.
    void set(std::string_view text, const UrlResolution* base = nullptr);
    // With 'isPath' the text is a native path and becomes a file URL
    // (a relative path counts from the current directory); otherwise as set.
    void setPathOrURL(std::string_view pathOrURL, bool isPath);
    void clear() { *this = UrlResolution(); }

    const std::string& url() const { return m_url; }
    bool empty() const { return m_url.empty(); }
    // Lower case, without the colon; empty when the text has none.
    const std::string& scheme() const { return m_scheme; }
    bool hasAuthority() const { return m_hasAuthority; }
    const std::string& host() const { return m_host; }
    // The explicit port, else 80 for http and 443 for https, else -1.
    int port() const { return m_port; }
    const std::string& path() const { return m_path; }
    const std::string& query() const { return m_query; }       // without '?'
    const std::string& fragment() const { return m_fragment; } // without '#'
    UrlKind kind() const { return m_kind; }
    bool isFile() const { return m_kind == UrlKind::File; }
    bool isAbsolute() const { return !m_scheme.empty(); }

    // A non-file URL needs a host; a file URL must begin with "file://", a
    // drive letter and ':' or '|', or two backslashes.
    bool isUsable() const;

    // The text with the host written in its canonical form when it is an
    // IP address (the other parts as they are).
    void canonicalizeHost();

private:
    void parse(std::string_view text);
    void rebuild();

    std::string m_url;
    std::string m_wrappers;   // the skipped leading wrappers
    std::string m_scheme;
    std::string m_schemeText; // as written
    bool m_hasAuthority = false;
    std::string m_userInfo;   // with its '@'
    std::string m_host;
    std::string m_portText;   // without ':'
    int m_port = -1;
    std::string m_path;
    bool m_hasQuery = false;
    std::string m_query;
    bool m_hasFragment = false;
    std::string m_fragment;
    UrlKind m_kind = UrlKind::Other;
};

// The length of the leading "pcast:", "feed:", "jar:", "mhtml:" and
// "blob:" wrappers of 'text' (any case, repeated).
size_t urlWrapperLength(std::string_view text);

// 'path' with its "." and ".." segments removed.
std::string removeDotSegments(std::string_view path);

} // namespace coreplayer

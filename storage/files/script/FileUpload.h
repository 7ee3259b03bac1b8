#pragma once
// A FileReference's upload: the multipart body around the file's bytes
// and the transfer that sends it through a streamed CFHttpConnection,
// polled once per step of the player's background work.

#include "player/core/urlvars/VariableUnescape.h"

#include <cstdint>
#include <memory>
#include <string>

namespace base { class Clock; }
namespace platform {
class CFHttpConnection;
class CookieShare;
class CTFileHandle;
class CTFileManager;
class RunLoop;
}

namespace coreplayer {

// 10 "-", then 10 groups of 3 characters from integerNoise('clockMs'):
// with a = v & 7: 'D'+a or 'a'+a (bit 0), 'F'+a or 'e'+a (bit 1), '0'+a;
// then v >>= 3 (arithmetic). 40 characters.
std::string uploadBoundary(int32_t clockMs);

struct MultipartParts {
    std::string headerText;
    std::string preamble;
    std::string epilogue;
};

// The parts around the file's bytes. 'requestHeaders' is the request's
// other header lines, each after CR LF. 'variables' are "name=value" pairs
// separated by "&", each name and value decoded by 'decoding' (the
// caller's content version and code-page switch); pairs with an empty name
// or value are left out.
MultipartParts multipartParts(const std::string& boundary, const std::string& fileName, const std::string& variables,
    const std::string& fieldName, const std::string& requestHeaders, const UnescapeOptions& decoding);

struct UploadSetup {
    std::string url;          // http or https
    std::string path;         // the file's native path
    std::string fileName;
    std::string fieldName = "Filedata";
    std::string variables;
    bool unencoded = false;
    std::string method;       // unencoded uploads; multipart ones POST
    std::string headerText;   // unencoded: the content type line first
    bool manageCookies = true;
    std::string userAgent;    // empty: the connection's own
    UnescapeOptions decoding; // of the variables
    int32_t clockMs = 0;      // the boundary's seed
};

// Sends the body on a run loop of its own, turned by poll() on the main
// thread.
class UploadSender {
public:
    UploadSender(const base::Clock& clock, std::shared_ptr<platform::CookieShare> cookies);
    ~UploadSender();
    UploadSender(const UploadSender&) = delete;
    UploadSender& operator=(const UploadSender&) = delete;

    // Builds the request and starts it; false (nothing sent) when the file
    // cannot be read or the request cannot be made.
    bool start(const platform::CTFileManager& files, const UploadSetup& setup);
    // Turns the loop once. True once the transfer has ended.
    bool poll();

    int64_t fileSize() const { return m_fileSize; }
    int64_t bytesWritten() const;
    int32_t status() const;
    std::string location() const;
    std::string responseHeaders() const;
    const std::string& responseBody() const;

private:
    std::unique_ptr<platform::RunLoop> m_loop;
    std::unique_ptr<platform::CFHttpConnection> m_connection;
    int64_t m_fileSize = 0;
};

} // namespace coreplayer

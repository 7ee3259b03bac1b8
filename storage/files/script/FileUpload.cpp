// A FileReference's upload: the multipart body and its sender.

#include "storage/files/script/FileUpload.h"

#include "base/fixedmath/FastRandom.h"
#include "platform/files/CTFileHandle.h"
#include "platform/files/CTFileManager.h"
#include "platform/runloop/RunLoop.h"
#include "platform/urlloading/CFHttpConnection.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <strings.h>
#include <vector>

namespace coreplayer {

namespace {
// The file is copied to the connection in pieces of at most this many bytes; a smaller file gets a
// buffer of just its own size.
constexpr size_t kReadChunk = 32768;
}

std::string uploadBoundary(int32_t clockMs)
{
    std::string boundary(10, '-');
    int32_t v = base::integerNoise(clockMs);
    for (int group = 0; group < 10; ++group) {
        // With v & 7 = 5, bit 0 is set and gives 'D' + 5 = 'I', bit 1 is clear and gives 'e' + 5 =
        // 'j', and the digit is '5': the group is "Ij5".
        const int a = v & 7;
        boundary += char((v & 1) ? 'D' + a : 'a' + a);
        boundary += char((v & 2) ? 'F' + a : 'e' + a);
        boundary += char('0' + a);
        // Ten groups of 3 bits use bits 0 to 29, so the copies of the sign bit that the shift
        // brings in are never read.
        v >>= 3;
    }
    return boundary;
}

MultipartParts multipartParts(const std::string& boundary, const std::string& fileName, const std::string& variables,
    const std::string& fieldName, const std::string& requestHeaders, const UnescapeOptions& decoding)
{
    const std::string crlf = "\r\n";
    MultipartParts parts;
    parts.headerText = "multipart/form-data; boundary=" + boundary + requestHeaders;
    // Each part ends with the "--" that opens the next delimiter, so whatever is appended next
    // must start with the bare boundary.
    parts.preamble = "--" + boundary + crlf + "Content-Disposition: form-data; name=\"Filename\"\r\n\r\n" + fileName + crlf + "--";
    size_t at = 0;
    // "a=1&" makes a second pass with at = 4, equal to the size; that pair is empty, has no "="
    // and is dropped.
    while (at <= variables.size() && !variables.empty()) {
        size_t end = variables.find('&', at);
        if (end == std::string::npos)
            end = variables.size();
        const std::string pair = variables.substr(at, end - at);
        // The first "=" splits the pair: "a=b=c" is the name "a" with the value "b=c".
        const size_t equals = pair.find('=');
        if (equals != std::string::npos) {
            // Decoding follows the splitting, so a separator that was escaped stays inside its
            // name or value.
            const std::string name = unescapeVariableText(pair.substr(0, equals), decoding);
            const std::string value = unescapeVariableText(pair.substr(equals + 1), decoding);
            if (!name.empty() && !value.empty())
                parts.preamble += boundary + crlf + "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + crlf + "--";
        }
        at = end + 1;
    }
    // The file's part comes last in the preamble, and its blank line ends the part's headers: the
    // file's bytes must follow at once.
    parts.preamble += boundary + crlf + "Content-Disposition: form-data; name=\"" + fieldName + "\"; filename=\"" + fileName
        + "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    // The first CR LF ends the file's bytes; the "--" after the last boundary closes the whole
    // body.
    parts.epilogue = crlf + "--" + boundary + crlf + "Content-Disposition: form-data; name=\"Upload\"\r\n\r\n" + "Submit Query\r\n"
        + "--" + boundary + "--";
    return parts;
}

UploadSender::UploadSender(const base::Clock& clock, std::shared_ptr<platform::CookieShare> cookies)
    : m_loop(std::make_unique<platform::RunLoop>()),
      m_connection(std::make_unique<platform::CFHttpConnection>(clock, std::move(cookies), false))
{
}

UploadSender::~UploadSender()
{
    // The connection goes before the run loop it was started on.
    m_connection->close();
    m_connection.reset();
}

// Reads the whole file into the connection's body before the transfer starts, so poll() never
// needs the file again.
bool UploadSender::start(const platform::CTFileManager& files, const UploadSetup& setup)
{
    const bool secure = strncasecmp(setup.url.c_str(), "https", 5) == 0;
    const size_t hostStart = setup.url.find("://");
    if (hostStart == std::string::npos)
        return false;
    const size_t pathStart = setup.url.find_first_of("/?#", hostStart + 3);
    const std::string authority = setup.url.substr(hostStart + 3, pathStart == std::string::npos ? std::string::npos : pathStart - hostStart - 3);
    std::string path = pathStart == std::string::npos ? "/" : setup.url.substr(pathStart);
    path = path.substr(0, path.find('#'));
    if (path.empty() || path[0] != '/')
        path = "/" + path;
    // User information before the last "@" is not part of the host.
    std::string host = authority.substr(authority.rfind('@') == std::string::npos ? 0 : authority.rfind('@') + 1);
    int32_t port = secure ? 443 : 80;
    const size_t colon = host.rfind(':');
    // A colon followed by a "]" belongs to a bracketed IPv6 address: "[::1]" keeps the default
    // port, while "[::1]:8080" gives port 8080.
    if (colon != std::string::npos && host.find(']', colon) == std::string::npos) {
        port = int32_t(std::strtol(host.c_str() + colon + 1, nullptr, 10));
        host.resize(colon);
    }
    if (host.empty() || port <= 0 || port > 65535)
        return false;

    std::unique_ptr<platform::CTFileHandle> file = files.openForReading(setup.path);
    if (!file)
        return false;
    const uint64_t size = file->size();
    MultipartParts parts;
    std::string headerText = setup.headerText;
    // An unencoded upload leaves all the parts empty, so the body is the bare file and the
    // caller's header text goes out as it is.
    if (!setup.unencoded) {
        parts = multipartParts(uploadBoundary(setup.clockMs), setup.fileName, setup.variables, setup.fieldName, setup.headerText,
            setup.decoding);
        headerText = parts.headerText;
    }
    const uint64_t length = size + parts.preamble.size() + parts.epilogue.size();
    // The request takes its length as 32 bits, so the limit covers the file and the parts
    // together.
    if (length > std::numeric_limits<uint32_t>::max())
        return false;
    m_fileSize = int64_t(size);
    m_connection->setManageCookies(setup.manageCookies);
    m_connection->setServer(host, port, secure);
    if (!setup.userAgent.empty())
        m_connection->setUserAgent(setup.userAgent);
    if (!m_connection->prepareRequest(path, headerText, uint32_t(length), setup.unencoded && !setup.method.empty() ? setup.method : "POST"))
        return false;
    m_connection->appendBody(reinterpret_cast<const uint8_t*>(parts.preamble.data()), parts.preamble.size());
    std::vector<uint8_t> buffer(size_t(std::min<uint64_t>(size, kReadChunk)));
    uint64_t remaining = size;
    while (remaining > 0) {
        size_t count = 0;
        // The length is already announced, so a file that has become shorter fails here instead of
        // sending too few bytes.
        if (!file->read(buffer.data(), size_t(std::min<uint64_t>(remaining, buffer.size())), count) || count == 0)
            return false;
        m_connection->appendBody(buffer.data(), count);
        remaining -= count;
    }
    m_connection->appendBody(reinterpret_cast<const uint8_t*>(parts.epilogue.data()), parts.epilogue.size());
    return m_connection->startStreamed(*m_loop) == 0;
}

bool UploadSender::poll()
{
    m_loop->runOnce(0);
    // A negative status ends the transfer too, even if the stream has not reported its end.
    return m_connection->streamedEnded() || m_connection->getStatus() < 0;
}

// The body is longer than the file by the preamble and epilogue; the cap keeps progress from
// passing the file's size.
int64_t UploadSender::bytesWritten() const { return std::min(m_connection->bytesWritten(), m_fileSize); }
int32_t UploadSender::status() const { return m_connection->getStatus(); }
std::string UploadSender::location() const { return m_connection->location(); }
std::string UploadSender::responseHeaders() const { return m_connection->responseHeaders(); }
const std::string& UploadSender::responseBody() const { return m_connection->responseBody(); }

} // namespace coreplayer

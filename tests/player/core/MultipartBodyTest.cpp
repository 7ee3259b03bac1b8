// The multipart check: hand-made bodies for each refusal, and bodies that
// curl sends, captured by a listener on the loopback interface.

#include "player/core/urlvars/MultipartBody.h"
#include "tests/vm/core/numbers/ExternalTool.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

namespace coreplayer {
namespace {

TEST(MultipartBody, RefusalsOfHandMadeBodies)
{
    const std::string type = "multipart/form-data; boundary=XyZ";
    // One complete part, ending in CRLF so that another delimiter can follow directly. That lets a
    // case repeat it for two fields, or append the closing delimiter.
    const std::string field = "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n";
    struct Case {
        const char* what;
        std::string contentType;
        std::string body;
        // The exact return value expected: 1 for a refused body, 0 for one let through.
        int refused;
    };
    // A 0 does not promise a well-formed form: an empty body and a body of another content type
    // also pass, the latter even with "filename=" in it. The 71-character boundary is one over the
    // 70 that MIME permits. The binary bodies give their lengths, 23 and 78, because they contain
    // a zero byte at which a plain literal would end; change the count along with the text.
    const Case cases[] = {
        { "no body", type, "", 0 },
        { "no content type", "", field + "--XyZ--\r\n", 1 },
        { "not multipart", "application/x-www-form-urlencoded", "filename=x", 0 },
        { "one field", type, field + "--XyZ--\r\n", 0 },
        { "two fields", type, field + field + "--XyZ--\r\n", 0 },
        { "quoted boundary", "multipart/form-data; boundary=\"X y=Z\"",
            "--X y=Z\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--X y=Z--\r\n", 0 },
        { "folded header", type,
            "--XyZ\r\nContent-Disposition: form-data;\r\n name=\"a\"\r\n\r\n1\r\n--XyZ--\r\n", 0 },
        { "no boundary", "multipart/form-data", field + "--XyZ--\r\n", 1 },
        { "boundary of 71 characters", "multipart/form-data; boundary=" + std::string(71, 'b'),
            "--" + std::string(71, 'b') + "\r\n\r\n1\r\n--" + std::string(71, 'b') + "--\r\n", 1 },
        { "a file", type,
            "--XyZ\r\nContent-Disposition: form-data; name=\"f\"; FileName=\"x\"\r\n\r\nx\r\n--XyZ--\r\n", 1 },
        { "a file in a folded line", type,
            "--XyZ\r\nContent-Disposition: form-data; name=\"f\";\r\n\tfilename=\"x\"\r\n\r\nx\r\n--XyZ--\r\n", 1 },
        { "a nested multipart", type,
            "--XyZ\r\nContent-Type: multipart/mixed; boundary=q\r\n\r\nx\r\n--XyZ--\r\n", 1 },
        { "a bare LF in a part header", type,
            "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\nX: y\r\n\r\n1\r\n--XyZ--\r\n", 1 },
        { "a bare CR in a part header", type,
            "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\rX: y\r\n\r\n1\r\n--XyZ--\r\n", 1 },
        { "a header line without a colon", type,
            "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\nbogus\r\n\r\n1\r\n--XyZ--\r\n", 1 },
        { "a delimiter inside a line", type, field + "x--XyZ--\r\n", 1 },
        { "text after a delimiter", type, "--XyZ junk\r\n\r\n1\r\n--XyZ--\r\n", 1 },
        { "text after the closing delimiter", type, field + "--XyZ-- junk\r\n", 1 },
        { "no delimiter at all", type, "just text", 1 },
        // Bodies are bytes: a binary value is a field, a binary upload still a file.
        { "a binary field", type, std::string("--XyZ\r\n\r\n\xFF\x00\xFE\r\n--XyZ--\r\n", 23), 0 },
        { "a binary file", type,
            std::string("--XyZ\r\nContent-Disposition: form-data; name=\"f\"; filename=\"b\"\r\n\r\n\x00\xFF\r\n--XyZ--\r\n", 78), 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkMultipartBody(c.contentType, c.body), c.refused) << c.what;
}

// Accepts one HTTP request on 127.0.0.1, answers 200 and keeps its
// Content-Type and body.
class LoopbackListener {
public:
    // Port 0 in the zeroed address lets the system choose a free port, which getsockname then
    // reads back. On a failure the port stays 0 and no thread starts. The socket is already
    // listening when the thread starts, so a client may connect as soon as the constructor
    // returns.
    LoopbackListener()
    {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0
            || listen(m_socket, 1) != 0 || getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serveOne(); });
    }
    // Joins before closing, because serveOne() still uses the socket and a std::thread destroyed
    // while joinable ends the process. Without a client this can take the full kWaitMs.
    ~LoopbackListener()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_socket >= 0)
            close(m_socket);
    }
    int port() const { return m_port; }
    // Waits for the request; none when it did not arrive whole.
    std::optional<std::pair<std::string, std::string>> request()
    {
        // The join also makes the thread's results readable here without a lock. A second call
        // skips it and returns the same data.
        if (m_thread.joinable())
            m_thread.join();
        if (!m_complete)
            return std::nullopt;
        return std::make_pair(m_contentType, m_body);
    }

private:
    // A safety net against a client that never connects; not a measurement.
    static constexpr int kWaitMs = 30000;

    // Runs on m_thread and handles a single connection: reads until the announced body length has
    // arrived, stores the result, then answers. m_complete stays false on the early returns and on
    // a request that breaks off.
    void serveOne()
    {
        pollfd waiting { m_socket, POLLIN, 0 };
        // poll gives 0 on a timeout and -1 on an error. A bare accept could block forever, and
        // with it the join in the destructor.
        if (poll(&waiting, 1, kWaitMs) != 1)
            return;
        int client = accept(m_socket, nullptr, nullptr);
        if (client < 0)
            return;
        std::string data;
        size_t headerEnd = std::string::npos;
        size_t contentLength = 0;
        char buffer[4096];
        for (;;) {
            // The 4 is the blank line's "\r\n\r\n": with a 100-byte head and a length of 20,
            // reading stops at 124 bytes. Tested before polling, because the client keeps the
            // connection open for its answer and another poll would sit out the timeout.
            if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + contentLength)
                break;
            pollfd readable { client, POLLIN, 0 };
            if (poll(&readable, 1, kWaitMs) != 1)
                break;
            ssize_t got = read(client, buffer, sizeof(buffer));
            if (got <= 0)
                break;
            data.append(buffer, size_t(got));
            // Searches from the start of the data, so a blank line split between two reads is
            // still found. Once it is found the headers are not parsed again.
            if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
                std::string length = header(data.substr(0, headerEnd), "content-length");
                contentLength = length.empty() ? 0 : std::strtoul(length.c_str(), nullptr, 10);
                m_contentType = header(data.substr(0, headerEnd), "content-type");
            }
        }
        // Tested again because a timeout, an error or an early close also leaves the loop.
        if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + contentLength) {
            m_body = data.substr(headerEnd + 4, contentLength);
            m_complete = true;
        }
        static constexpr char kAnswer[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        // The - 1 keeps the literal's terminating zero out of the answer.
        ssize_t sent = write(client, kAnswer, sizeof(kAnswer) - 1);
        (void)sent;
        close(client);
    }
    // Returns the value of the first header with this name, or an empty string. Each search starts
    // after a CRLF, which skips the request line. The caller cuts the head before the blank line,
    // so the last header has no CRLF behind it and runs to the end.
    static std::string header(const std::string& head, const std::string& lowerName)
    {
        size_t at = 0;
        while ((at = head.find("\r\n", at)) != std::string::npos) {
            at += 2;
            size_t end = head.find("\r\n", at);
            std::string line = head.substr(at, end == std::string::npos ? std::string::npos : end - at);
            size_t colon = line.find(':');
            std::string name = line.substr(0, colon);
            for (char& c : name)
                c = char(std::tolower(uint8_t(c)));
            if (colon != std::string::npos && name == lowerName)
                return line.substr(line.find_first_not_of(' ', colon + 1));
        }
        return {};
    }

    int m_socket = -1;
    int m_port = 0;
    std::thread m_thread;
    bool m_complete = false;
    std::string m_contentType;
    std::string m_body;
};

// The Content-Type and body of what curl posts with 'fields' ("-F ...").
std::optional<std::pair<std::string, std::string>> curlPost(const std::string& fields)
{
    LoopbackListener listener;
    if (!listener.port())
        return std::nullopt;
    // 'fields' goes to the shell as it stands, so callers quote what the shell would interpret.
    // The empty Expect header stops curl from announcing a larger body and waiting for a 100
    // Continue, which the listener doesn't send.
    std::string command = "curl -s -o /dev/null -H 'Expect:' --max-time 30 " + fields + " http://127.0.0.1:"
        + std::to_string(listener.port()) + "/upload";
    if (qx::test::shell(command.c_str()) != 0)
        return std::nullopt;
    return listener.request();
}

TEST(MultipartBody, BodiesThatCurlPosts)
{
    if (!qorex::testing::toolAvailable("curl"))
        GTEST_SKIP() << "curl is not installed";
    std::string pathText = qx::test::temporaryPath("qx-multipart-XXXXXX");
    // mkstemp writes the final name over the X's in place, so 'path' must point into pathText and
    // 'file' is copied only afterwards.
    char* path = pathText.data();
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // The temporary stream closes at the end of this statement, so the contents are on disk before
    // curl reads them.
    std::ofstream(path) << "file contents\n";
    const std::string file = path;

    auto withFile = curlPost("-F a=1 -F f=@" + file);
    auto fieldsOnly = curlPost("-F a=1 -F b=two");
    // The file's contents as a plain field: no file name, so no upload.
    auto fileAsField = curlPost("-F a=1 -F 'f=<" + file + "'");
    // Removed before the assertion, which would otherwise leave the file behind when it fails.
    std::remove(path);
    ASSERT_TRUE(withFile && fieldsOnly && fileAsField);

    // Makes sure curl really sent a file name, so that the refusal below has the cause being
    // tested.
    EXPECT_NE(withFile->second.find("filename="), std::string::npos) << withFile->second;
    EXPECT_EQ(checkMultipartBody(withFile->first, withFile->second), 1);
    EXPECT_EQ(checkMultipartBody(fieldsOnly->first, fieldsOnly->second), 0) << fieldsOnly->second;
    EXPECT_EQ(checkMultipartBody(fileAsField->first, fileAsField->second), 0) << fileAsField->second;

    // The accepted body with a bare LF in its first part header.
    std::string bareLF = fieldsOnly->second;
    // If "Content-Disposition" is missing, the inner find gives npos and so does the outer one,
    // which the assertion catches.
    size_t lineEnd = bareLF.find("\r\n", bareLF.find("Content-Disposition"));
    ASSERT_NE(lineEnd, std::string::npos);
    // The disposition line now ends in a bare LF, while the added header ends in the CRLF that was
    // replaced.
    bareLF.replace(lineEnd, 2, "\nX-Extra: 1\r\n");
    EXPECT_EQ(checkMultipartBody(fieldsOnly->first, bareLF), 1);
    // The same body announced without its boundary.
    EXPECT_EQ(checkMultipartBody("multipart/form-data", fieldsOnly->second), 1);
}

} // namespace
} // namespace coreplayer

/*
 * Runs libcurl transfers in two modes that share m_transfer. In the blocking mode post pumps curl
 * until the request is out, then leaves the transfer in place for read, which pumps it on and
 * hands out the bytes the callbacks queued. In the streamed mode setServer, prepareRequest,
 * appendBody and startStreamed come in that order, after which the run loop's dispatch pumps and
 * moves the reply to m_responseBody. Both modes publish the final status and header text through
 * parseResponse. Status, progress and flags are atomics, while the header text is guarded by
 * m_textLock.
 */
#include "platform/urlloading/CFHttpConnection.h"

#include "platform/runloop/RunLoop.h"
#include "platform/threads/PlatformEvent.h"
#include "platform/tls/TlsChannel.h"
#include "platform/urlloading/CookieShare.h"
#include "platform/urlloading/HttpIdentity.h"
#include "platform/urlloading/HttpMessageText.h"
#include "platform/urlloading/ProxySetting.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace platform {

// Curl's callbacks hold the address of this object, so it lives behind a unique_ptr: moving that
// pointer into m_transfer leaves the object where curl expects it.
struct CFHttpConnection::Transfer {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    curl_slist* hostAddresses = nullptr;
    bool streamed = false;

    // The request body: a copy for a post, the connection's buffer for a
    // streamed request.
    std::string copy;
    // Not owned through this pointer: the bytes lie in copy or in the connection's m_body, whose
    // storage has to outlast curl's reads.
    const uint8_t* source = nullptr;
    size_t sourceLength = 0;
    size_t sent = 0;
    bool headerSent = false;
    std::atomic<int64_t>* uploaded = nullptr;

    // The response's header block.
    ResponseHeaderReader reader;
    bool parsed = false;

    // Reply bytes not read yet.
    std::string data;
    // Position of the next unread byte in data; what lies before it was already handed out.
    size_t dataAt = 0;

    bool done = false;
    CURLcode result = CURLE_OK;

    // Counts bytes handed to curl's read callback. With an empty body sourceLength is 0, so the
    // header alone completes the request.
    bool requestSent() const { return headerSent && sent >= sourceLength; }
    size_t available() const { return data.size() - dataAt; }

    // The order matters to curl: the easy handle leaves the multi handle before either is cleaned
    // up. The lists go last because curl uses them without copying them. Freeing a null list does
    // nothing, so a half-built transfer can be destroyed too.
    ~Transfer()
    {
        if (multi && easy)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        curl_slist_free_all(headers);
        curl_slist_free_all(hostAddresses);
    }

    // One step of the transfer, after waiting at most 'waitMs' for its
    // sockets (0: none).
    void pump(int waitMs)
    {
        // Once the end was seen, further calls change nothing, so callers may pump without
        // checking first.
        if (done)
            return;
        if (waitMs > 0)
            curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            // The message belongs to curl, so its result is copied out here. The multi handle
            // drives a single easy handle, and its end therefore settles the whole transfer.
            done = true;
            result = message->data.result;
        }
    }
};

namespace {

using Transfer = CFHttpConnection::Transfer;

// Curl delivers one complete header line for each call. Returning less than the full count would
// make it abort the transfer.
size_t onHeader(char* bytes, size_t size, size_t count, void* user)
{
    static_cast<Transfer*>(user)->reader.line(std::string_view(bytes, size * count));
    return size * count;
}

size_t onBody(char* bytes, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    // The buffer is reused from the start only when all of it was read: with 500 bytes stored and
    // dataAt at 500, the next chunk lands at 0. Otherwise the chunk goes behind the unread bytes.
    if (transfer->dataAt > 0 && transfer->dataAt == transfer->data.size()) {
        transfer->data.clear();
        transfer->dataAt = 0;
    }
    transfer->data.append(bytes, size * count);
    return size * count;
}

size_t onRead(char* buffer, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    // Gives curl the next piece of the body. With 10 bytes in all, 8 sent and room for 4, it
    // copies 2; the next call returns 0, which curl takes as the end of the body.
    const size_t n = std::min(size * count, transfer->sourceLength - transfer->sent);
    if (n > 0)
        std::memcpy(buffer, transfer->source + transfer->sent, n);
    transfer->sent += n;
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
{
    auto* transfer = static_cast<Transfer*>(user);
    // Null for a post, which reports no progress.
    if (transfer->uploaded)
        transfer->uploaded->store(int64_t(uploaded), std::memory_order_release);
    // Any other value would make curl abort the transfer.
    return 0;
}

int onDebug(CURL*, curl_infotype type, char*, size_t, void* user)
{
    if (type == CURLINFO_HEADER_OUT)
        static_cast<Transfer*>(user)->headerSent = true;
    return 0;
}

bool isAscii(const std::string& text)
{
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
    // the comparison.
    return std::all_of(text.begin(), text.end(), [](char c) { return uint8_t(c) < 0x80; });
}

// The easy handle of one transfer: no redirects, no proxy but the
// system's, no interim-response wait, HTTP(S) only; the body comes from
// the transfer's source through the read callback.
CURL* makeEasy(Transfer& transfer, const std::string& url, const std::vector<std::string>& lines, bool hasContentType)
{
    CURL* easy = curl_easy_init();
    if (!easy)
        return nullptr;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // Transfers run on worker threads too, and signals act on the whole process, so curl must not
    // use them for its timeouts.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    applySystemProxy(easy);
    curl_easy_setopt(easy, CURLOPT_CAPATH, "/etc/ssl/certs");
    const std::string trust = tlsTrustFile();
    if (!trust.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, trust.c_str());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, onRead);
    curl_easy_setopt(easy, CURLOPT_READDATA, &transfer);
    // Curl skips the progress callback unless this option is turned off.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    // The debug callback tells when the request's header has gone out.
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, &transfer);
    // Curl calls the debug callback only in verbose mode. Since onDebug takes the place of curl's
    // own output, nothing is printed.
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    // Exactly the given header lines: curl adds only "Host" (and, with
    // the cookie store, "Cookie").
    std::vector<std::string> all = lines;
    // A name with nothing after its colon tells curl to leave out a header it would add by itself.
    // Content-Type gets the same treatment below when the caller gave none, as curl would
    // otherwise label a post as form data.
    all.push_back("Expect:");
    all.push_back("Accept:");
    if (!hasContentType)
        all.push_back("Content-Type:");
    for (const std::string& line : all)
        transfer.headers = curl_slist_append(transfer.headers, line.c_str());
    // Curl keeps a pointer to the list, so the transfer owns it until the easy handle is gone.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers);
    return easy;
}

bool startTransfer(Transfer& transfer)
{
    transfer.multi = curl_multi_init();
    if (!transfer.multi || curl_multi_add_handle(transfer.multi, transfer.easy) != CURLM_OK)
        return false;
    // Starts the connection without waiting. A transfer that fails already in this step still
    // counts as started; the failure shows in done and result.
    transfer.pump(0);
    return true;
}

} // namespace

CFHttpConnection::CFHttpConnection(const base::Clock& clock, std::shared_ptr<CookieShare> cookies, bool gated)
    : m_clock(clock)
    , m_cookies(std::move(cookies))
{
    initialiseCurl();
    if (gated) {
        m_gate = std::make_unique<PlatformEvent>();
        // Signalled up front because takeGate waits before anything else, and later signals come
        // from releaseGate.
        m_gate->signal();
    }
}

CFHttpConnection::~CFHttpConnection() { close(); }

void CFHttpConnection::takeGate()
{
    if (m_gate)
        m_gate->wait();
    // Counted after the wait, so callers still queued at the gate do not show in callsRunning.
    m_calls.fetch_add(1, std::memory_order_acq_rel);
}

void CFHttpConnection::releaseGate()
{
    // Lowered before the signal, so the next caller through the gate is not counted on top of this
    // one.
    m_calls.fetch_sub(1, std::memory_order_acq_rel);
    if (m_gate)
        m_gate->signal();
}

bool CFHttpConnection::post(const std::string& host, const std::string& path, int32_t port, const uint8_t* body,
    size_t length, bool secure, const std::string& contentType)
{
    if (busy())
        return false;
    {
        std::lock_guard<std::mutex> hold(m_textLock);
        m_responseHeaders.clear();
    }
    takeGate();
    // Done past the gate, since a read on another thread may have been using the old transfer
    // until then.
    releaseTransfer();
    const std::string url = std::string(secure ? "https://" : "http://") + host + ":" + std::to_string(port) + path;
    bool open = false;
    // A line end inside contentType would start a further header line, so such text keeps the
    // request from being made.
    if (isAscii(url) && isHeaderText(contentType)) {
        auto transfer = std::make_unique<Transfer>();
        // The caller's body need not outlive this call: read goes on pumping the transfer later. A
        // null body counts as empty.
        transfer->copy.assign(reinterpret_cast<const char*>(body), body ? length : 0);
        // Taken after the copy is filled, because assign may move its storage.
        transfer->source = reinterpret_cast<const uint8_t*>(transfer->copy.data());
        transfer->sourceLength = transfer->copy.size();
        std::vector<std::string> lines;
        if (!contentType.empty())
            lines.push_back("Content-Type: " + contentType);
        transfer->easy = makeEasy(*transfer, url, lines, !contentType.empty());
        if (transfer->easy && !m_hostAddresses.empty()) {
            for (const std::string& entry : m_hostAddresses)
                transfer->hostAddresses = curl_slist_append(transfer->hostAddresses, entry.c_str());
            curl_easy_setopt(transfer->easy, CURLOPT_RESOLVE, transfer->hostAddresses);
        }
        if (transfer->easy) {
            curl_easy_setopt(transfer->easy, CURLOPT_POST, 1L);
            curl_easy_setopt(transfer->easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(transfer->sourceLength));
        }
        if (transfer->easy && startTransfer(*transfer)) {
            const uint64_t start = m_clock.nowMillis();
            for (;;) {
                // A server may answer before it has taken the whole body, so a complete response
                // header also opens the stream. This test precedes the one for done: a short
                // exchange that ends within one pump is still open, and its reply waits for read.
                if (transfer->reader.done() || transfer->requestSent()) {
                    open = true;
                    break;
                }
                if (transfer->done || m_clock.nowMillis() - start > uint64_t(kReadLimitMs))
                    break;
                transfer->pump(kPollMs);
            }
            if (transfer->done && transfer->result != CURLE_OK)
                m_status.store(-1, std::memory_order_release);
        }
        m_transfer = std::move(transfer);
    }
    m_streamOpen.store(open, std::memory_order_release);
    releaseGate();
    // close passes the gate itself, so it has to come after releaseGate. While busy, a close on
    // another thread is already doing this work.
    if (!open && !busy())
        close();
    // Asked again because a close may have begun since the first test.
    return open && !busy();
}

long CFHttpConnection::read(uint8_t* buffer, size_t size)
{
    takeGate();
    m_streamOpen.store(false, std::memory_order_release);
    const uint64_t start = m_clock.nowMillis();
    long result = -1;
    // A streamed transfer is left to dispatch. When there is nothing to read or a close begins,
    // the loop ends with result still -1.
    while (m_transfer && !m_transfer->streamed && !busy()) {
        Transfer& transfer = *m_transfer;
        // Queued bytes go out before done is looked at, so data that arrived together with the end
        // is not lost. With 300 bytes queued, the transfer done and a size of 200, three reads
        // give 200, 100 and -1.
        if (transfer.available() > 0) {
            // Publishes status and headers before the caller sees the first reply byte.
            parseResponse(transfer);
            const size_t n = std::min(size, transfer.available());
            std::memcpy(buffer, transfer.data.data() + transfer.dataAt, n);
            transfer.dataAt += n;
            result = long(n);
            break;
        }
        if (transfer.done) {
            parseResponse(transfer);
            if (transfer.result != CURLE_OK)
                m_status.store(-1, std::memory_order_release);
            break;
        }
        // The limit counts from the start of this call, and any queued byte ends the call, so a
        // slow reply gets the full time again at each read.
        if (m_clock.nowMillis() - start > uint64_t(kReadLimitMs)) {
            releaseTransfer();
            break;
        }
        transfer.pump(kPollMs);
    }
    releaseGate();
    return result;
}

void CFHttpConnection::close()
{
    bool expected = false;
    // Only the caller that turns the flag from false to true does the closing; another one returns
    // at once without waiting for it.
    if (!m_busy.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
        return;
    if (streamOpen()) {
        uint8_t first = 0;
        read(&first, 1);
    }
    // Passing the gate once waits for a post or read under way, which may still be using the
    // transfer freed next.
    takeGate();
    releaseGate();
    releaseTransfer();
    m_prepared = false;
    m_body.clear();
    m_body.shrink_to_fit();
    m_bodyCapacity = 0;
    m_responseBody.clear();
    m_streamOpen.store(false, std::memory_order_release);
    // Cleared last, so posts are refused until everything is dropped. m_status and the header text
    // are kept, and a failed post can still be told by its -1.
    m_busy.store(false, std::memory_order_release);
}

void CFHttpConnection::releaseTransfer()
{
    // The loop must forget this source before the transfer goes. Clearing m_loop makes a second
    // call skip the removal.
    if (m_transfer && m_transfer->streamed && m_loop) {
        m_loop->removeSource(this);
        m_loop = nullptr;
    }
    m_transfer.reset();
}

std::string CFHttpConnection::serverURL(const std::string& path) const
{
    return std::string(m_secure ? "https://" : "http://") + m_host + ":" + std::to_string(m_port) + path;
}

bool CFHttpConnection::setServer(const std::string& host, int32_t port, bool secure)
{
    m_host = host;
    m_port = port;
    m_secure = secure;
    m_body.clear();
    m_bodyCapacity = 0;
    m_responseBody.clear();
    m_status.store(0, std::memory_order_release);
    return true;
}

bool CFHttpConnection::prepareRequest(const std::string& path, const std::string& headerText, uint32_t bodyLength,
    const std::string& method)
{
    // Cleared first, so each refusal below leaves startStreamed with nothing to send.
    m_prepared = false;
    m_body.clear();
    m_bodyCapacity = bodyLength;
    if (bodyLength != 0)
        m_body.reserve(size_t(bodyLength) + 1);
    const std::string url = serverURL(path);
    if (!isAscii(url) || method.empty() || !isHeaderText(method))
        return false;
    // The URL must parse with a net location.
    CURLU* parsed = curl_url();
    char* host = nullptr;
    const bool hasHost = parsed && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK
        && curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
    // Both cleanup calls accept null, so one path serves success and failure.
    curl_free(host);
    curl_url_cleanup(parsed);
    if (!hasHost)
        return false;

    if (!buildRequestHeaders(headerText, bodyLength, m_requestLines, m_userAgent.empty() ? kPlayerUserAgent : m_userAgent.c_str()))
        return false;
    m_url = url;
    m_method = method;
    m_prepared = true;
    return true;
}

void CFHttpConnection::appendBody(const uint8_t* bytes, size_t length)
{
    // Bytes past the declared length are dropped: with 10 declared and 8 stored, room is 2, and 5
    // more bytes add only 2. The min keeps the unsigned subtraction from wrapping.
    const size_t room = m_bodyCapacity - std::min<size_t>(m_bodyCapacity, m_body.size());
    const size_t n = std::min(room, length);
    if (n > 0)
        m_body.insert(m_body.end(), bytes, bytes + n);
}

int CFHttpConnection::startStreamed(RunLoop& loop)
{
    if (!m_prepared) {
        close();
        return 1;
    }
    releaseTransfer();
    auto transfer = std::make_unique<Transfer>();
    transfer->streamed = true;
    transfer->source = m_body.data();
    transfer->sourceLength = m_body.size();
    transfer->uploaded = &m_bytesWritten;
    m_bytesWritten.store(0, std::memory_order_release);
    m_status.store(0, std::memory_order_release);
    m_responseBody.clear();
    const bool hasContentType = std::any_of(m_requestLines.begin(), m_requestLines.end(),
        [](const std::string& line) { return strncasecmp(line.c_str(), "Content-Type:", 13) == 0; });
    transfer->easy = makeEasy(*transfer, m_url, m_requestLines, hasContentType);
    if (!transfer->easy) {
        close();
        return 1;
    }
    CURL* easy = transfer->easy;
    // A GET with a declared body takes the other branch, which sends the body and puts the
    // method's name back.
    if (m_method == "GET" && m_bodyCapacity == 0) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        // The declared length is what Content-Length says; a body shorter
        // than that ends the transfer with an error.
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_bodyCapacity));
        // Replaces just the method word on the request line; curl goes on sending the body as for
        // a post.
        if (m_method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, m_method.c_str());
    }
    if (m_manageCookies && m_cookies) {
        curl_easy_setopt(easy, CURLOPT_SHARE, m_cookies->handle());
        // Sharing the store is not enough: setting this option switches on the cookie engine of
        // the handle.
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    }
    if (!startTransfer(*transfer)) {
        // Handed over so that close frees it. m_loop is still null here, so no source is removed.
        m_transfer = std::move(transfer);
        close();
        return 1;
    }
    m_transfer = std::move(transfer);
    m_loop = &loop;
    loop.addSource(this);
    return 0;
}

int CFHttpConnection::maxWaitMillis() const
{
    // Dispatch looks at the sockets without waiting, so the loop is asked to come round every 10
    // ms while a transfer runs.
    return m_transfer && m_transfer->streamed && !m_transfer->done ? 10 : -1;
}

void CFHttpConnection::dispatch()
{
    if (!m_transfer || !m_transfer->streamed || m_transfer->done)
        return;
    Transfer& transfer = *m_transfer;
    transfer.pump(0);
    parseResponse(transfer);
    if (transfer.available() > 0) {
        m_responseBody.append(transfer.data, transfer.dataAt, std::string::npos);
        transfer.data.clear();
        transfer.dataAt = 0;
    }
    if (!transfer.done)
        return;
    // An error replaces a status parsed earlier: a 200 whose body breaks off ends as -1.
    if (transfer.result != CURLE_OK) {
        m_status.store(-1, std::memory_order_release);
    } else if (!transfer.parsed) {
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        m_status.store(int32_t(status), std::memory_order_release);
    }
}

bool CFHttpConnection::streamedEnded() const { return m_transfer && m_transfer->streamed && m_transfer->done; }

void CFHttpConnection::parseResponse(Transfer& transfer)
{
    // Waits for the final header block, then runs once for each transfer, so later pumps do not
    // copy the text again.
    if (transfer.parsed || !transfer.reader.done())
        return;
    transfer.parsed = true;
    m_status.store(transfer.reader.status(), std::memory_order_release);
    std::lock_guard<std::mutex> hold(m_textLock);
    m_responseHeaders = transfer.reader.headers();
    m_location = headerValue(m_responseHeaders, "Location");
}

std::string CFHttpConnection::responseHeaders() const
{
    std::lock_guard<std::mutex> hold(m_textLock);
    return m_responseHeaders;
}

std::string CFHttpConnection::location() const
{
    std::lock_guard<std::mutex> hold(m_textLock);
    return m_location;
}

} // namespace platform

#include "platform/urlloading/UrlLoader.h"

#include "platform/tls/TlsChannel.h"
#include "platform/urlloading/CookieShare.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <strings.h>

namespace platform {

struct UrlLoader::Transfer {
    uint64_t id = 0;
    UrlLoadRequest request;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    // The header block being received and the last complete one.
    std::string receiving;
    std::string lastBlock;
    bool inBlock = false;
    std::string data;
    bool responsePosted = false;
    // The last time a byte came or went (headers, body, upload), and what
    // curl's progress said then; a transfer held by back-pressure is never
    // idle.
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
    curl_off_t progressDown = 0, progressUp = 0;
    // Back-pressure: the body's bytes taken so far, and the flow record
    // the owner's thread shares.
    int64_t bodyBytes = 0;
    std::shared_ptr<UrlLoader::Flow> flow = std::make_shared<UrlLoader::Flow>();

    ~Transfer()
    {
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headerList);
    }
};

// What the owner's thread tells the loader thread about a transfer's
// receiving; set there, read in the body callback.
struct UrlLoader::Flow {
    std::atomic<int64_t> pauseLimit {-1};   // the body count to stop at; -1: none
    std::atomic<int64_t> taken {0};         // the body bytes the owner has handled
    int64_t window = 0;                     // the request's delivery window
    std::atomic<bool> paused {false};       // curl holds a block back
};

struct UrlLoader::Shared {
    Sink sink;
    UrlLoaderSettings settings;
    std::mutex lock;                   // pending, cancelled, stop
    std::vector<std::unique_ptr<Transfer>> pending;
    std::set<uint64_t> cancelled;
    std::set<uint64_t> resumed;
    // The flow records of the transfers started and not yet ended.
    std::map<uint64_t, std::shared_ptr<UrlLoader::Flow>> flows;
    bool stop = false;
    uint64_t nextId = 1;
    std::recursive_mutex delivery;     // held while the sink runs
    std::set<uint64_t> silenced;       // cancelled: nothing more is delivered
    CURLM* multi = nullptr;
    std::shared_ptr<CookieShare> cookies;
};

namespace {

using Clock = std::chrono::steady_clock;

size_t onHeader(char* bytes, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<UrlLoader::Transfer*>(user);
    transfer->lastActivity = Clock::now();
    std::string line(bytes, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        transfer->receiving.clear();
        transfer->inBlock = true;
    } else if (line == "\r\n" || line == "\n") {
        if (transfer->inBlock)
            transfer->lastBlock = transfer->receiving;
        transfer->inBlock = false;
    } else if (transfer->inBlock) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        transfer->receiving += line + "\r\n";
    }
    return size * count;
}

// Whether the transfer's last complete header block is its final response:
// not an interim 1xx, and not an authentication challenge, which curl may
// still answer on the same transfer (that response goes out with the body
// or at the end, as the one the transfer settled on).
bool hasFinalHeaders(const UrlLoader::Transfer& transfer)
{
    if (transfer.inBlock || transfer.lastBlock.empty() || transfer.responsePosted)
        return false;
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    return status >= 200 && status != 401 && status != 407;
}

size_t onBody(char* bytes, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<UrlLoader::Transfer*>(user);
    UrlLoader::Flow& flow = *transfer->flow;
    const int64_t limit = flow.pauseLimit.load();
    const bool held = limit >= 0 && transfer->bodyBytes >= limit;
    const bool windowFull = flow.window > 0 && transfer->bodyBytes - flow.taken.load() >= flow.window;
    if (held || windowFull) {
        // Curl keeps this block and hands it again once resumed.
        flow.paused.store(true);
        return CURL_WRITEFUNC_PAUSE;
    }
    // The first block after a hand-over makes room for what may follow
    // before the next: no copies as the buffer grows block by block. A body
    // of unknown length keeps the plain growth.
    if (transfer->data.empty() && flow.window > 0) {
        curl_off_t length = -1;
        curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length > transfer->bodyBytes)
            transfer->data.reserve(size_t(std::min<int64_t>(flow.window, length - transfer->bodyBytes)));
    }
    transfer->bodyBytes += int64_t(size * count);
    transfer->data.append(bytes, size * count);
    transfer->lastActivity = Clock::now();
    return size * count;
}

int onProgress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up)
{
    auto* transfer = static_cast<UrlLoader::Transfer*>(user);
    if (down != transfer->progressDown || up != transfer->progressUp) {
        transfer->progressDown = down;
        transfer->progressUp = up;
        transfer->lastActivity = Clock::now();
    }
    return 0;
}

// The transfer's idle limit: its own, else the platform's default.
int64_t idleLimitMs(const UrlLoadRequest& request)
{
    return request.idleTimeoutMs > 0 ? request.idleTimeoutMs : UrlLoader::kDefaultIdleTimeoutMs;
}

bool hasHeader(const std::vector<std::string>& headers, const char* name)
{
    size_t length = std::char_traits<char>::length(name);
    return std::any_of(headers.begin(), headers.end(), [&](const std::string& line) {
        return line.size() > length && line[length] == ':' && strncasecmp(line.c_str(), name, length) == 0;
    });
}

} // namespace

UrlLoader::UrlLoader(Sink sink, UrlLoaderSettings settings)
    : m_shared(std::make_unique<Shared>())
{
    initialiseCurl();
    m_shared->sink = std::move(sink);
    m_shared->settings = std::move(settings);
    m_shared->multi = curl_multi_init();
    m_shared->cookies = std::make_shared<CookieShare>();
    m_thread = std::thread([this] { run(); });
}

UrlLoader::~UrlLoader()
{
    {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        m_shared->stop = true;
    }
    curl_multi_wakeup(m_shared->multi);
    m_thread.join();
    curl_multi_cleanup(m_shared->multi);
}

std::shared_ptr<CookieShare> UrlLoader::cookies() const { return m_shared->cookies; }

uint64_t UrlLoader::start(UrlLoadRequest request)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    transfer->flow->window = std::max<int64_t>(transfer->request.deliveryWindow, 0);
    uint64_t id;
    {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        id = m_shared->nextId++;
        transfer->id = id;
        m_shared->flows[id] = transfer->flow;
        m_shared->pending.push_back(std::move(transfer));
    }
    curl_multi_wakeup(m_shared->multi);
    return id;
}

void UrlLoader::pauseAt(uint64_t transfer, int64_t bodyBytes)
{
    std::lock_guard<std::mutex> hold(m_shared->lock);
    if (auto found = m_shared->flows.find(transfer); found != m_shared->flows.end())
        found->second->pauseLimit.store(std::max<int64_t>(bodyBytes, 0));
}

void UrlLoader::resume(uint64_t transfer)
{
    {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        auto found = m_shared->flows.find(transfer);
        if (found == m_shared->flows.end())
            return;
        found->second->pauseLimit.store(-1);
        m_shared->resumed.insert(transfer);
    }
    curl_multi_wakeup(m_shared->multi);
}

void UrlLoader::taken(uint64_t transfer, int64_t bodyBytes)
{
    {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        auto found = m_shared->flows.find(transfer);
        if (found == m_shared->flows.end())
            return;
        found->second->taken.store(bodyBytes);
        // Only a paused transfer needs the loader thread.
        if (!found->second->paused.load())
            return;
        m_shared->resumed.insert(transfer);
    }
    curl_multi_wakeup(m_shared->multi);
}

void UrlLoader::cancel(uint64_t transfer)
{
    {
        std::lock_guard<std::recursive_mutex> delivering(m_shared->delivery);
        m_shared->silenced.insert(transfer);
    }
    {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        m_shared->cancelled.insert(transfer);
        m_shared->flows.erase(transfer);
    }
    curl_multi_wakeup(m_shared->multi);
}

void UrlLoader::run()
{
    Shared& shared = *m_shared;
    std::map<uint64_t, std::unique_ptr<Transfer>> active;
    auto deliver = [&](uint64_t id, UrlLoadEvent event) {
        auto found = active.find(id);
        if (found != active.end())
            event.tag = found->second->request.tag;
        std::lock_guard<std::recursive_mutex> delivering(shared.delivery);
        if (!shared.silenced.count(id))
            shared.sink(id, std::move(event));
    };
    auto postResponse = [&](Transfer& transfer) {
        if (transfer.responsePosted)
            return;
        transfer.responsePosted = true;
        UrlLoadEvent response;
        response.kind = UrlLoadEvent::Kind::Response;
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        response.status = int32_t(status);
        char* url = nullptr;
        curl_easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &url);
        response.url = url ? url : transfer.request.url;
        response.headers = transfer.inBlock ? transfer.receiving : transfer.lastBlock;
        deliver(transfer.id, std::move(response));
    };
    auto postData = [&](Transfer& transfer) {
        if (transfer.data.empty())
            return;
        postResponse(transfer);
        UrlLoadEvent data;
        data.kind = UrlLoadEvent::Kind::Data;
        data.data.swap(transfer.data);
        deliver(transfer.id, std::move(data));
    };
    for (;;) {
        std::vector<std::unique_ptr<Transfer>> added;
        std::set<uint64_t> cancelled;
        std::set<uint64_t> resumed;
        {
            std::lock_guard<std::mutex> hold(shared.lock);
            if (shared.stop)
                break;
            added.swap(shared.pending);
            cancelled.swap(shared.cancelled);
            resumed.swap(shared.resumed);
        }
        for (auto& transfer : added) {
            if (cancelled.count(transfer->id))
                continue;
            CURL* easy = curl_easy_init();
            transfer->easy = easy;
            const UrlLoadRequest& request = transfer->request;
            curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
            curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(easy, CURLOPT_PROXY, "");
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
            curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
            curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
            curl_easy_setopt(easy, CURLOPT_CAPATH, "/etc/ssl/certs");
            // The loader's own file, else the one the process trusts (the TLS
            // trust-file setting that sockets and HTTP connections use).
            const std::string trust = shared.settings.caFile.empty() ? tlsTrustFile() : shared.settings.caFile;
            if (!trust.empty())
                curl_easy_setopt(easy, CURLOPT_CAINFO, trust.c_str());
            if (request.method == "HEAD") {
                curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
            } else if (request.method == "POST") {
                curl_easy_setopt(easy, CURLOPT_POST, 1L);
            } else if (request.method != "GET") {
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
            }
            if (request.hasBody && request.method != "GET" && request.method != "HEAD") {
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
                curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
            } else if (request.method == "POST") {
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(0));
                curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
            }
            // Exactly the caller's headers: no "Expect: 100-continue", no
            // curl "Accept" of its own, no body type curl would add.
            std::vector<std::string> lines = request.headers;
            lines.push_back("Expect:");
            if (!hasHeader(lines, "Accept"))
                lines.push_back("Accept:");
            if (!hasHeader(lines, "Content-Type"))
                lines.push_back("Content-Type:");
            for (const std::string& line : lines)
                transfer->headerList = curl_slist_append(transfer->headerList, line.c_str());
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headerList);
            if (request.manageCookies) {
                curl_easy_setopt(easy, CURLOPT_SHARE, shared.cookies->handle());
                curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
            }
            if (request.timeoutMs > 0)
                curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(request.timeoutMs));
            // Idleness is the loader's own watch (below); progress marks activity.
            curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
            curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());
            transfer->lastActivity = Clock::now();
            if (!request.authUser.empty()) {
                // The first request goes without credentials; a challenge
                // is answered once.
                curl_easy_setopt(easy, CURLOPT_HTTPAUTH, long(CURLAUTH_ANY));
                curl_easy_setopt(easy, CURLOPT_USERNAME, request.authUser.c_str());
                curl_easy_setopt(easy, CURLOPT_PASSWORD, request.authPassword.c_str());
            }
            curl_multi_add_handle(shared.multi, easy);
            uint64_t id = transfer->id;
            active[id] = std::move(transfer);
        }
        for (uint64_t id : cancelled) {
            auto found = active.find(id);
            if (found == active.end())
                continue;
            curl_multi_remove_handle(shared.multi, found->second->easy);
            active.erase(found);
        }
        for (uint64_t id : resumed) {
            auto found = active.find(id);
            if (found == active.end() || !found->second->flow->paused.load())
                continue;
            // Curl hands the kept block again at once; a pause that still
            // holds keeps it once more.
            found->second->flow->paused.store(false);
            curl_easy_pause(found->second->easy, CURLPAUSE_CONT);
        }
        int running = 0;
        curl_multi_perform(shared.multi, &running);
        // A transfer that neither received nor sent a byte for its idle
        // limit fails as curl's own time-out does.
        const Clock::time_point now = Clock::now();
        int64_t untilIdle = 1000;
        for (auto it = active.begin(); it != active.end();) {
            Transfer& transfer = *it->second;
            if (transfer.flow->paused.load()) {
                transfer.lastActivity = now;
                ++it;
                continue;
            }
            const int64_t quiet
                = std::chrono::duration_cast<std::chrono::milliseconds>(now - transfer.lastActivity).count();
            const int64_t limit = idleLimitMs(transfer.request);
            if (quiet < limit) {
                untilIdle = std::min(untilIdle, limit - quiet);
                ++it;
                continue;
            }
            postData(transfer);
            UrlLoadEvent failure;
            failure.kind = UrlLoadEvent::Kind::Failure;
            failure.code = int32_t(CURLE_OPERATION_TIMEDOUT);
            const uint64_t id = it->first;
            deliver(id, std::move(failure));
            curl_multi_remove_handle(shared.multi, transfer.easy);
            it = active.erase(it);
            std::lock_guard<std::mutex> hold(shared.lock);
            shared.flows.erase(id);
        }
        // What curl gathered, delivered outside its callbacks: a final
        // response as soon as its header block is in (a server may stall
        // before its body), then the body so far.
        for (auto& [id, transfer] : active) {
            if (hasFinalHeaders(*transfer))
                postResponse(*transfer);
            postData(*transfer);
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(shared.multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            CURLcode result = message->data.result;
            uint64_t id = transfer->id;
            if (result == CURLE_OK) {
                postResponse(*transfer);
                postData(*transfer);
                UrlLoadEvent finish;
                finish.kind = UrlLoadEvent::Kind::Finish;
                deliver(id, std::move(finish));
            } else {
                UrlLoadEvent failure;
                failure.kind = UrlLoadEvent::Kind::Failure;
                failure.code = int32_t(result);
                deliver(id, std::move(failure));
            }
            curl_multi_remove_handle(shared.multi, transfer->easy);
            active.erase(id);
            std::lock_guard<std::mutex> hold(shared.lock);
            shared.flows.erase(id);
        }
        curl_multi_poll(shared.multi, nullptr, 0, int(std::max<int64_t>(untilIdle, 1)), nullptr);
    }
    for (auto& [id, transfer] : active)
        curl_multi_remove_handle(shared.multi, transfer->easy);
    active.clear();
}

} // namespace platform

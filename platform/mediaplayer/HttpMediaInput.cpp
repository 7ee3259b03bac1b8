/*
 * Turns pushed HTTP transfer events into blocking reads. start() enters a transfer in m_transfers,
 * deliver() looks it up on the loader thread and fills the State's buffer, and the Input's methods
 * wait on the State's condition and consume from it. A State outlives its transfers: a far seek
 * forgets the old transfer and starts another into the same State, whose transfer number tells
 * current events from stale ones. m_lock guards the map and each State's lock guards that State.
 */
#include "platform/mediaplayer/HttpMediaInput.h"

#include "platform/urlloading/UrlLoader.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>

namespace platform {

namespace {

// The value of header 'name' in "Name: value\r\n" lines (any case), or "".
std::string headerValue(const std::string& lines, const std::string& name)
{
    size_t at = 0;
    while (at < lines.size()) {
        size_t end = lines.find('\n', at);
        if (end == std::string::npos)
            end = lines.size();
        const std::string line = lines.substr(at, end - at);
        at = end + 1;
        const size_t colon = line.find(':');
        // The colon has to stand exactly where the name ends, which also passes over lines without
        // one, such as a status line. The first matching header wins.
        if (colon != name.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < colon && same; ++i)
            same = std::tolower(static_cast<unsigned char>(line[i])) == std::tolower(static_cast<unsigned char>(name[i]));
        if (!same)
            continue;
        size_t from = colon + 1, to = line.size();
        while (from < to && (line[from] == ' ' || line[from] == '\t'))
            ++from;
        while (to > from && (line[to - 1] == '\r' || line[to - 1] == ' ' || line[to - 1] == '\t'))
            --to;
        return line.substr(from, to - from);
    }
    return {};
}

// A decimal count, or -1 when the text is not one (or past 62 bits).
int64_t decimal(const std::string& text)
{
    // Eighteen digits come to at most 999999999999999999, which fits in 64 bits, so the loop below
    // can't overflow.
    if (text.empty() || text.size() > 18)
        return -1;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool isRedirectStatus(int32_t status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

HttpInputResponse readInputResponse(const std::string& headers)
{
    HttpInputResponse response;
    response.size = decimal(headerValue(headers, "Content-Length"));
    // Ranges count only with a known size, because seek() checks its target against that size.
    response.ranges = response.size >= 0 && headerValue(headers, "Accept-Ranges") == "bytes";
    return response;
}

// Shared by the Input and the map, and held by deliver() while it works, so an event in progress
// keeps it alive even if the Input goes away.
struct HttpMediaInputs::State {
    std::mutex lock;
    std::condition_variable changed;
    std::string url;
    uint64_t transfer = 0;
    // The stream position of the next byte read, and the bytes after it.
    int64_t position = 0;
    // The unread bytes are those from head on; consumed ones may stay in front until the buffer is
    // emptied or compacted.
    std::string bytes;
    size_t head = 0;
    // Body bytes of the current transfer read so far (its delivery window).
    int64_t taken = 0;
    // responded means the answer is known, and a failure sets it too. After ended, reads hand out
    // what is left and then return 0.
    bool responded = false, ended = false, failed = false, closed = false;
    // From the first response: the whole length and whether ranges work.
    int64_t size = -1;
    bool ranges = false;
    // Whether the current request asked for a range, which decides if 206 or 200 is the right
    // answer.
    bool ranged = false;
    // The Location of a redirect answering the first request.
    std::string location;
};

class HttpMediaInputs::Input final : public MediaInput {
public:
    Input(HttpMediaInputs& owner, std::shared_ptr<State> state) : m_owner(owner), m_state(std::move(state)) { }
    ~Input() override { m_owner.forget(m_state->transfer); }

    int64_t read(uint8_t* buffer, int64_t length) override
    {
        State& s = *m_state;
        int64_t got = 0;
        uint64_t transfer = 0;
        int64_t taken = 0;
        {
            std::unique_lock<std::mutex> hold(s.lock);
            // A false result means the wait ran out with nothing to report, which reads as an
            // error.
            if (!waitFor(hold, [&] { return s.head < s.bytes.size() || s.ended || s.failed || s.closed; }))
                return -1;
            // After a failure the bytes that had already arrived are handed out first, while
            // closing cuts the input off at once.
            if (s.closed || (s.failed && s.head == s.bytes.size()))
                return -1;
            // With the transfer ended and the buffer empty this gives 0, the end of the input.
            got = std::min<int64_t>(length, int64_t(s.bytes.size() - s.head));
            std::memcpy(buffer, s.bytes.data() + s.head, size_t(got));
            consume(s, got);
            transfer = s.transfer;
            taken = s.taken;
        }
        if (got > 0)
            m_owner.m_loader->taken(transfer, taken);
        return got;
    }

    // A true result after a new request says only that the request was started. If the server
    // refuses the range, the next read returns the error.
    bool seek(int64_t position) override
    {
        State& s = *m_state;
        uint64_t old = 0;
        {
            std::unique_lock<std::mutex> hold(s.lock);
            if (s.closed || position < 0)
                return false;
            if (position == s.position)
                return true;
            // Ahead inside what has arrived: skip to it.
            const int64_t ahead = position - s.position;
            // At position 1000 with 500 unread bytes, a seek to 1400 just consumes 400. Seeks to
            // 1600 or back to 900 need a new request.
            if (ahead > 0 && ahead <= int64_t(s.bytes.size() - s.head)) {
                consume(s, ahead);
                const uint64_t transfer = s.transfer;
                const int64_t taken = s.taken;
                hold.unlock();
                m_owner.m_loader->taken(transfer, taken);
                return true;
            }
            if (!waitFor(hold, [&] { return s.responded || s.failed || s.closed; }) || !s.ranges || position > s.size)
                return false;
            old = s.transfer;
            // At the end: nothing to ask for.
            if (position == s.size) {
                // forget() takes m_lock, and start() takes a State's lock while holding m_lock, so
                // holding this lock across the call could deadlock.
                hold.unlock();
                m_owner.forget(old);
                hold.lock();
                s.bytes.clear();
                s.head = 0;
                s.position = position;
                // The next read finds an empty buffer and an ended transfer, and returns 0.
                s.ended = true;
                s.failed = false;
                return true;
            }
        }
        m_owner.forget(old);
        return m_owner.start(m_state, position) != 0;
    }

    std::string redirection()
    {
        std::unique_lock<std::mutex> hold(m_state->lock);
        waitFor(hold, [&] { return m_state->responded || m_state->failed || m_state->closed; });
        return m_state->location;
    }

    // The outcome of the wait is not checked: if it runs out, the size is still -1, just as
    // seekable() then gives false and redirection() an empty string.
    int64_t size() override
    {
        std::unique_lock<std::mutex> hold(m_state->lock);
        waitFor(hold, [&] { return m_state->responded || m_state->failed || m_state->closed; });
        return m_state->size;
    }

    bool seekable() override
    {
        std::unique_lock<std::mutex> hold(m_state->lock);
        waitFor(hold, [&] { return m_state->responded || m_state->failed || m_state->closed; });
        return m_state->ranges;
    }

private:
    // The lock is let go during the wait, which is what lets deliver() add bytes. A condition that
    // already holds returns true without waiting.
    template <typename Ready> bool waitFor(std::unique_lock<std::mutex>& hold, Ready ready)
    {
        return m_state->changed.wait_for(hold, std::chrono::milliseconds(m_owner.m_limits.waitMs), ready);
    }
    // The caller holds the State's lock and passes no more than the unread count. Moving head
    // avoids shifting the buffer on every small read.
    static void consume(State& s, int64_t count)
    {
        s.head += size_t(count);
        s.position += count;
        s.taken += count;
        if (s.head == s.bytes.size()) {
            s.bytes.clear();
            s.head = 0;
        }
    }

    HttpMediaInputs& m_owner;
    std::shared_ptr<State> m_state;
};

HttpMediaInputs::HttpMediaInputs(HttpInputLimits limits)
    : m_limits(limits)
    , m_loader(std::make_unique<UrlLoader>([this](uint64_t transfer, UrlLoadEvent event) { deliver(transfer, std::move(event)); }))
{
}

HttpMediaInputs::~HttpMediaInputs()
{
    closeAll();
    m_loader.reset();
}

std::unique_ptr<MediaInput> HttpMediaInputs::open(const std::string& url)
{
    auto state = std::make_shared<State>();
    state->url = url;
    if (start(state, 0) == 0)
        return nullptr;
    return std::make_unique<Input>(*this, std::move(state));
}

std::string HttpMediaInputs::redirection(MediaInput& input) { return static_cast<Input&>(input).redirection(); }

// Resets the State for a transfer from byte 'from' and returns its number, or 0 once the State is
// closed. From 4096 the request carries "Range: bytes=4096-"; from 0 it carries no range.
uint64_t HttpMediaInputs::start(const std::shared_ptr<State>& state, int64_t from)
{
    UrlLoadRequest request;
    request.url = state->url;
    request.idleTimeoutMs = m_limits.idleTimeoutMs;
    request.deliveryWindow = m_limits.window;
    if (from > 0)
        request.headers.push_back("Range: bytes=" + std::to_string(from) + "-");
    // Entered before any event of the transfer can arrive.
    std::lock_guard<std::mutex> hold(m_lock);
    // The two locks are nested here, m_lock first. Code that holds a State's lock must not take
    // m_lock.
    std::lock_guard<std::mutex> holdState(state->lock);
    if (state->closed)
        return 0;
    state->bytes.clear();
    state->head = 0;
    state->position = from;
    state->taken = 0;
    state->ended = state->failed = false;
    state->ranged = from > 0;
    state->transfer = m_loader->start(std::move(request));
    m_transfers[state->transfer] = state;
    return state->transfer;
}

void HttpMediaInputs::forget(uint64_t transfer)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Erased before the cancel, so events still on their way no longer find an entry.
        m_transfers.erase(transfer);
    }
    m_loader->cancel(transfer);
}

void HttpMediaInputs::closeAll()
{
    std::map<uint64_t, std::shared_ptr<State>> open;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Taking the whole map out lets the loop lock each State and cancel its transfer without
        // holding m_lock.
        open.swap(m_transfers);
    }
    for (auto& [transfer, state] : open) {
        {
            std::lock_guard<std::mutex> hold(state->lock);
            state->closed = true;
        }
        state->changed.notify_all();
        m_loader->cancel(transfer);
    }
}

// The loader thread: one event of a transfer into its input's buffer.
void HttpMediaInputs::deliver(uint64_t transfer, UrlLoadEvent event)
{
    std::shared_ptr<State> state;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        auto found = m_transfers.find(transfer);
        if (found == m_transfers.end())
            return;
        state = found->second;
    }
    {
        std::lock_guard<std::mutex> hold(state->lock);
        // Checked again because a seek may have moved the State to another transfer after the
        // lookup above; the old transfer's bytes would land at the wrong position.
        if (state->transfer != transfer || state->closed)
            return;
        switch (event.kind) {
        case UrlLoadEvent::Kind::Response: {
            // A 200 answer to a ranged request would carry the body from byte 0, not from the
            // position asked for, so it counts as a failure.
            const bool ok = state->ranged ? event.status == 206 : event.status == 200;
            if (!ok) {
                state->failed = true;
                if (!state->ranged && isRedirectStatus(event.status))
                    state->location = headerValue(event.headers, "Location");
                break;
            }
            // Later answers leave the size alone, because a ranged one gives only the remaining
            // length: a seek to 600 in 1000 bytes is answered with a length of 400.
            if (!state->responded) {
                const HttpInputResponse response = readInputResponse(event.headers);
                state->size = response.size;
                state->ranges = response.ranges;
            }
            state->responded = true;
            break;
        }
        case UrlLoadEvent::Kind::Data:
            if (!state->failed) {
                // Read bytes are cut off once they make up at least half of the buffer, so a cut
                // never moves more bytes than it removes. With 3000 of 5000 read, 2000 are moved;
                // with 1000 read, the buffer is left as it is.
                if (state->head > 0 && state->head >= state->bytes.size() / 2) {
                    state->bytes.erase(0, state->head);
                    state->head = 0;
                }
                state->bytes += event.data;
            }
            break;
        case UrlLoadEvent::Kind::Finish:
            state->ended = true;
            break;
        case UrlLoadEvent::Kind::Failure:
            state->failed = true;
            break;
        }
        // Wakes size(), seekable() and redirection() too, which would otherwise wait out their
        // limit on a transfer that got no good answer.
        if (state->failed)
            state->responded = true;
    }
    state->changed.notify_all();
}

} // namespace platform

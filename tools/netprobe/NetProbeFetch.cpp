// netprobe fetch: one URL load through the URL-loading stand-in, with the
// stream provider's request, redirect and delivery rules, printing each
// notification as the main thread receives it:
//   response STATUS URL      a response (then its headers with --headers)
//   open LENGTH              the load opens (Content-Length, -1 unknown)
//   data N                   N bytes delivered (consecutive blocks of one
//                            response are printed as one line)
//   redirect STATUS URL      a redirect followed
//   complete | error STATUS | failure CODE
//   error refused-redirect WHY   a redirect the rules refuse: method, or a
//                            RedirectChain verdict (loop, too-many, ...)
//   error body-limit         a response's body passed --max-body (by
//                            default what a load keeps in memory); the
//                            bytes within it were delivered as usual
#include "tools/netprobe/NetProbeFetch.h"

#include "platform/urlloading/UrlLoader.h"
#include "player/core/config/GlobalsSettings.h"
#include "player/core/streams/HttpHeaders.h"
#include "player/core/streams/RedirectChain.h"
#include "player/core/streams/URLStreamRules.h"
#include "player/core/url/UrlResolution.h"
#include "base/commandline/ToolOptions.h"

#include <condition_variable>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>
#include <string>

namespace netprobe {

namespace {

using coreplayer::HttpHeaders;

// At most this much of a body is on its way to the main thread.
constexpr int64_t kDeliveryWindow = 1024 * 1024;
using platform::UrlLoadEvent;

struct Options {
    std::string url;
    std::string method;
    std::string headerText;
    std::string body;
    bool hasBody = false;
    bool binaryBody = false;
    bool followRedirects = true;
    bool manageCookies = true;
    bool deliverErrorBodies = false;
    bool showHeaders = false;
    int checkKind = 0;
    int version = 9;
    uint32_t loadFlags = 0;
    int64_t idleTimeoutMs = 0;
    // The most body bytes of one response taken (0: no bound).
    int64_t maxBody = int64_t(coreplayer::kDefaultURLStreamMemoryLimit);
    std::string user, password;
    std::string caFile;
    std::string referer;
    std::string outFile;
};

// The whole of 'path' names a PEM bundle: one line and false otherwise.
bool readableCAFile(const std::string& path)
{
    const std::optional<std::string> bytes = qorex::tools::readInputFile("netprobe", path);
    if (!bytes)
        return false;
    if (bytes->find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
        qorex::tools::fail("netprobe", path + ": no PEM certificate in the CA file");
        return false;
    }
    return true;
}

// The options of the command line, or a status to end with.
bool readOptions(const qorex::tools::ToolOptions& given, Options& options, int& status)
{
    options.url = given.arguments()[1];
    options.method = given.value("method").value_or("");
    for (const std::string& line : given.values("header"))
        options.headerText += line + "\r\n";
    if (std::optional<std::string> body = given.value("body")) {
        options.body = *body;
        options.hasBody = true;
    }
    options.binaryBody = given.has("binary");
    if (given.has("remoting")) {
        options.loadFlags |= coreplayer::kRemotingLoad;
        options.binaryBody = true;
    }
    options.followRedirects = !given.has("no-follow");
    options.manageCookies = !given.has("no-cookies");
    options.deliverErrorBodies = given.has("error-bodies");
    options.showHeaders = given.has("headers");
    int64_t checkKind = options.checkKind, version = options.version, idle = options.idleTimeoutMs;
    if (!given.integer("check-kind", 0, INT32_MAX, checkKind, status) || !given.integer("version", 0, INT32_MAX, version, status)
        || !given.integer("idle-timeout", 0, INT64_MAX, idle, status)
        || !given.integer("max-body", 0, INT64_MAX, options.maxBody, status))
        return false;
    options.checkKind = int(checkKind);
    options.version = int(version);
    options.idleTimeoutMs = idle;
    if (std::optional<std::string> user = given.value("user")) {
        size_t colon = user->find(':');
        options.user = user->substr(0, colon);
        options.password = colon == std::string::npos ? std::string() : user->substr(colon + 1);
    }
    options.caFile = given.value("ca-file").value_or("");
    options.referer = given.value("referer").value_or("");
    options.outFile = given.value("out").value_or("");
    return true;
}

// The loader thread's events, handed to the main thread.
struct Inbox {
    std::mutex lock;
    std::condition_variable ready;
    std::deque<std::pair<uint64_t, UrlLoadEvent>> events;

    void post(uint64_t transfer, UrlLoadEvent event)
    {
        std::lock_guard<std::mutex> hold(lock);
        events.emplace_back(transfer, std::move(event));
        ready.notify_one();
    }
    std::pair<uint64_t, UrlLoadEvent> take()
    {
        std::unique_lock<std::mutex> hold(lock);
        ready.wait(hold, [&] { return !events.empty(); });
        auto event = std::move(events.front());
        events.pop_front();
        return event;
    }
};

} // namespace

namespace {

// One load of 'options' with its notifications printed; the bytes
// delivered go to 'collected' too when given.
int runFetch(const Options& options, std::string* collected)
{
    coreplayer::UrlResolution url(options.url);
    if (url.kind() != coreplayer::UrlKind::Web) {
        std::fprintf(stderr, "netprobe: not an http or https URL: %s\n", options.url.c_str());
        return 1;
    }
    if (!options.caFile.empty() && !readableCAFile(options.caFile))
        return 1;
    std::FILE* out = nullptr;
    if (!options.outFile.empty() && !(out = std::fopen(options.outFile.c_str(), "wb"))) {
        std::fprintf(stderr, "netprobe: cannot write %s\n", options.outFile.c_str());
        return 1;
    }
    Inbox inbox;
    platform::UrlLoader loader([&](uint64_t transfer, UrlLoadEvent event) { inbox.post(transfer, std::move(event)); },
        platform::UrlLoaderSettings { options.caFile });

    std::string method = coreplayer::requestMethod(options.method, options.binaryBody, options.version);
    std::string body = method == "GET" ? std::string() : options.body;
    bool hasBody = method != "GET" && options.hasBody;
    auto request = [&](const std::string& target) {
        platform::UrlLoadRequest made;
        made.url = target;
        made.method = method;
        made.body = body;
        made.hasBody = hasBody;
        made.manageCookies = options.manageCookies;
        // Old content waits an hour without bytes; newer content its own idle limit.
        if (options.version >= 6 && options.version <= 7)
            made.idleTimeoutMs = 3600 * 1000;
        else if (options.version >= 8)
            made.idleTimeoutMs = options.idleTimeoutMs;
        // The main thread reports what it took: an endless body waits on
        // the socket, not in the inbox.
        made.deliveryWindow = kDeliveryWindow;
        made.authUser = options.user;
        made.authPassword = options.password;
        coreplayer::RequestHeaderInput input;
        input.headerText = options.headerText;
        input.hasBody = hasBody;
        input.loadFlags = options.loadFlags;
        input.requestURL = target;
        input.contextURL = options.referer;
        made.headers = coreplayer::requestHeaders(input).lines;
        return made;
    };

    coreplayer::RedirectChain redirects(url, coreplayer::UrlResolution(options.referer));
    uint64_t current = loader.start(request(url.url()));
    int64_t received = 0;   // the current transfer's body bytes taken
    int32_t status = 0;
    std::string location;
    size_t pendingData = 0;
    auto flushData = [&] {
        if (pendingData)
            std::printf("data %zu\n", pendingData);
        pendingData = 0;
    };
    int result = 1;
    for (;;) {
        auto [transfer, event] = inbox.take();
        if (transfer != current)
            continue;
        switch (event.kind) {
        case UrlLoadEvent::Kind::Response: {
            flushData();
            status = event.status;
            HttpHeaders headers(event.headers, HttpHeaders::kAsGiven);
            location.clear();
            headers.getValue("Location", location);
            std::printf("response %d %s\n", int(status), event.url.c_str());
            if (options.showHeaders && headers.hasHeaders()) {
                std::vector<std::string> names = *headers.getNames();
                for (const std::string& name : names) {
                    std::string value;
                    headers.getValue(name, value);
                    std::printf("header %s: %s\n", name.c_str(), value.c_str());
                }
            }
            bool redirect = status >= 300 && status <= 399 && !location.empty() && options.followRedirects;
            if (!redirect && coreplayer::responseOpens(status, options.deliverErrorBodies, options.version)) {
                std::string length;
                headers.getValue("Content-Length", length);
                std::printf("open %s\n", length.empty() ? "-1" : length.c_str());
            }
            url.set(event.url);
            continue;
        }
        case UrlLoadEvent::Kind::Data: {
            bool redirect = status >= 300 && status <= 399 && !location.empty() && options.followRedirects;
            // A body past the bound ends the load, whether it is delivered
            // or not (an endless error or redirect body would never end
            // either); the bytes within the bound are delivered.
            const bool past = options.maxBody > 0 && received + int64_t(event.data.size()) > options.maxBody;
            const size_t within = past ? size_t(options.maxBody - received) : event.data.size();
            if (!redirect && coreplayer::dataDelivered(status, options.deliverErrorBodies, options.version)) {
                pendingData += within;
                if (out)
                    std::fwrite(event.data.data(), 1, within, out);
                if (collected)
                    collected->append(reinterpret_cast<const char*>(event.data.data()), within);
            }
            if (past) {
                flushData();
                std::printf("error body-limit\n");
                break;
            }
            received += int64_t(event.data.size());
            loader.taken(transfer, received);
            continue;
        }
        case UrlLoadEvent::Kind::Failure:
            flushData();
            std::printf("failure %d\n", int(event.code));
            break;
        case UrlLoadEvent::Kind::Finish: {
            flushData();
            bool redirect = status >= 300 && status <= 399 && !location.empty() && options.followRedirects;
            if (redirect) {
                coreplayer::UrlResolution next;
                next.set(location, &url);
                const coreplayer::RedirectVerdict verdict
                    = redirects.admit(next, options.checkKind == 2 || options.checkKind == 4);
                if (verdict != coreplayer::RedirectVerdict::Follow) {
                    std::printf("error refused-redirect %s\n", coreplayer::redirectVerdictName(verdict));
                    break;
                }
                if (!coreplayer::rewriteMethodForRedirect(status, method, body, hasBody)) {
                    std::printf("error refused-redirect method\n");
                    break;
                }
                std::printf("redirect %d %s\n", int(status), next.url().c_str());
                url = next;
                status = 0;
                current = loader.start(request(next.url()));
                received = 0;
                continue;
            }
            if (coreplayer::endCompletes(status, options.deliverErrorBodies)) {
                std::printf("complete\n");
                result = 0;
            } else {
                std::printf("error %d\n", int(status));
            }
            break;
        }
        }
        break;
    }
    if (out)
        std::fclose(out);
    std::fflush(stdout);
    return result;
}

} // namespace

int probeFetch(const qorex::tools::ToolOptions& given)
{
    Options options;
    int usageStatus = 0;
    if (!readOptions(given, options, usageStatus))
        return usageStatus;
    return runFetch(options, nullptr);
}

int postRemoting(const std::string& url, const std::string& body, std::string& response)
{
    Options options;
    options.url = url;
    options.body = body;
    options.hasBody = true;
    options.binaryBody = true;
    options.loadFlags = coreplayer::kRemotingLoad;
    return runFetch(options, &response);
}

} // namespace netprobe

/*
 * Stands in for the platform in tests by pairing recorded calls with settable answers. The core
 * calls an override, which counts or stores the request and then returns a public field the test
 * can change beforehand. Some overrides replace the CTPlayer behaviour completely, while
 * requestAsyncServicing, handleDIDareruv and unlisted message texts still go on to it. The request
 * counter is atomic because workers may post while the test reads it; the other records have no
 * lock of their own.
 */
#pragma once
// A platform player for tests: it answers like the platform player and records
// what the core asked of the platform.

#include "player/core/platform/CTPlayer.h"

#include "player/core/requests/URLRequest.h"

#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace coreplayer {

class TestPlayer final : public CTPlayer {
public:
    using CTPlayer::CTPlayer;
    // The player's end runs while the whole object stands, so a worker still
    // posting (through requestAsyncServicing) meets this class, not a part
    // of it already destroyed.
    ~TestPlayer() override
    {
        // Skipped when closing has already begun, so an explicit teardown is not followed by a
        // second one.
        if (!isClosing())
            teardown();
    }

    int startTimer(int32_t interval, int32_t kind) override
    {
        // No real timer starts here. The count and the last interval are kept, the kind is not,
        // and timerAnswer lets a test choose the result the core sees.
        ++timerStarts;
        lastTimerInterval = interval;
        return timerAnswer;
    }
    void stopTimers() override { ++timerStops; }
    int setPlatformCursor(int code) override
    {
        cursorCodes.push_back(code);
        return 0;
    }
    void requestAsyncServicing() override
    {
        ++servicingRequests;
        CTPlayer::requestAsyncServicing();
    }
    void handleDIDareruv(const char* command, const char* arguments, int flag) override
    {
        // A null command is recorded as an empty string, since a std::string cannot be built from
        // null; the base class still receives the original pointer.
        commands.push_back(command ? command : "");
        CTPlayer::handleDIDareruv(command, arguments, flag);
    }
    int wantsDepthAndStencil(int flag) override
    {
        ++depthAndStencilQueries;
        // The caller's own wish is echoed back, so the query is counted without changing the
        // outcome.
        return flag;
    }
    int askThirdPartyStorage(SecurityContext*) override { return thirdPartyAnswer; }
    // The platform answers "no" unless a test says otherwise.
    int supportsDefaultApplication() override { return defaultApplicationAnswer; }
    int localSecurityNotice(const std::string& path, const std::string& other, bool otherIsLocal) override
    {
        // Both paths go into one line: "a" and "b" with otherIsLocal set are kept as "a | b
        // (local)".
        notices.push_back(path + " | " + other + (otherIsLocal ? " (local)" : ""));
        return noticeAnswer;
    }
    int isApplicationActive() override { return applicationActive; }
    int canRunInBackground() override { return backgroundAllowed; }
    int showPlatformAlert(const char* title, const char* message, int) override
    {
        // Title and message are joined by a bar, null counting as empty: a null title with "Hi"
        // gives "|Hi". The third argument is not recorded.
        alerts.push_back(std::string(title ? title : "") + "|" + (message ? message : ""));
        return 1;
    }

    // The text must not be null, as a string is built directly from it.
    void traceOutput(const char* text) override { traceLines.emplace_back(text); }
    int allowsPointerWithhold() override { return withholdAllowed; }
    void pointerWithholdChanged(bool withholding) override { withholdChanges.push_back(withholding); }
    int32_t defaultScriptTimeoutMs() override { return platformTimeoutMs; }
    int queryHostPageURL(int& status, std::string& url) override
    {
        status = hostPageStatus;
        url = hostPageURL;
        return 0;
    }
    using CTPlayer::openURLInSystem;
    void openURLInSystem(const URLRequest& request) override;
    void localizedMessage(std::string& out, int index) override
    {
        // find is used rather than operator[], which would insert an empty text for each unknown
        // index and hide the base class's message from then on.
        auto it = messageTexts.find(index);
        if (it == messageTexts.end())
            CTPlayer::localizedMessage(out, index);
        else
            out = it->second;
    }

    std::vector<std::string> traceLines;
    int32_t platformTimeoutMs = 15000;
    int hostPageStatus = 1;
    std::string hostPageURL;
    // What openURLInSystem received: URL, target ("-" for none), headers.
    struct Opened {
        std::string url, target, headers;
    };
    std::vector<Opened> opened;
    std::map<int, std::string> messageTexts;
    int timerAnswer = 1;
    int timerStarts = 0;
    int timerStops = 0;
    int32_t lastTimerInterval = 0;
    int depthAndStencilQueries = 0;
    int thirdPartyAnswer = 1;
    int defaultApplicationAnswer = 0;
    std::vector<std::string> notices;
    int noticeAnswer = 1;
    int applicationActive = 1;
    int backgroundAllowed = 1;
    std::atomic<int> servicingRequests { 0 };
    std::vector<int> cursorCodes;
    std::vector<std::string> commands;
    std::vector<std::string> alerts;
    int withholdAllowed = 1;
    std::vector<bool> withholdChanges;
};

inline void TestPlayer::openURLInSystem(const URLRequest& request)
{
    // The "-" keeps a request without a target distinct from one whose target is an empty string.
    opened.push_back({ request.url, request.hasTarget() ? request.target() : "-", request.headers() });
}

} // namespace coreplayer

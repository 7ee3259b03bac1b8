/*
 * Writes the events of a movie load as short strings into one log, so that a test can check with a
 * single comparison which calls came and in what order. Byte counts are added up separately and
 * leave no log entry, which keeps the log independent of piece sizes. The yes-or-no questions are
 * answered from public fields that a test sets beforehand.
 */
#pragma once
// A Loader for movie-load tests: what it heard, in order, and its answers.

#include "player/display/runner/LoaderCallbacks.h"

#include <cstdint>
#include <string>
#include <vector>

namespace coreplayer::test {

// What the Loader heard, in order.
class RecordingLoader : public LoaderCallbacks {
public:
    void dispatchOpen() override { log.push_back("open"); }
    void setBytesTotal(int32_t total) override { log.push_back("total " + std::to_string(total)); }
    void addBytesLoaded(int32_t count) override { loaded += count; }
    void onComplete() override { log.push_back("complete"); }
    void failWithIOError(int32_t id) override { log.push_back("ioError " + std::to_string(id)); }
    void failWithSecurityError(int32_t id) override { log.push_back("securityError " + std::to_string(id)); }
    void closeStream() override { log.push_back("close"); }
    bool isReload() const override { return reload; }
    bool inApplicationSandbox() const override { return applicationSandbox; }
    bool hasUnboundDomain() const override { return unboundDomain; }
    bool allowsCodeImport() const override { return codeImport; }
    void bindApplicationDomain(ScriptPlayer&) override
    {
        // Once bound, hasUnboundDomain answers false, so a load that asks again sees the domain as
        // settled.
        unboundDomain = false;
        log.push_back("bind domain");
    }

    std::vector<std::string> log;
    int32_t loaded = 0;
    bool reload = false;
    bool applicationSandbox = false;
    bool unboundDomain = false;
    bool codeImport = true;
};

} // namespace coreplayer::test

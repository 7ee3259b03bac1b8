/*
 * Lets a test drive the URL code and afterwards read what it did from plain public members:
 * strings, counters and pointers. The two lookup classes, RecordingMovies and RecordingTargets,
 * also supply the movies the code works on, while the others answer with values the test sets
 * beforehand. A movie or a listener writes its calls as short text lines into one list, so the
 * order of calls can be compared as a whole. Pointers to contexts, timelines and the player are
 * borrowed, and the test must keep them alive. One method body stands at the end because it needs
 * the full player type.
 */
#pragma once
// Recording stand-ins for what the URL machinery calls on the movie loader,
// the timelines, the legacy objects and the debugger, for the player core's
// URL tests.

#include "player/core/streams/LoadTargets.h"
#include "player/core/streams/URLRequestParties.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/services/ConsoleMessages.h"
#include "player/core/streams/StreamMovie.h"
#include "player/core/streams/URLStream.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace coreplayer::test {

// A movie that records the calls a stream makes, in order.
class RecordingMovie final : public StreamMovie {
public:
    SecurityContext* securityContext() const override { return context; }
    // The log line does not say which context came in, so a test compares the context field for
    // that.
    void setSecurityContext(SecurityContext* c) override
    {
        context = c;
        log.push_back("context");
    }
    // Not logged: a changed URL shows only as the last value in finalURL, not in the order of
    // calls.
    void setURL(const std::string& url) override { finalURL = url; }
    void parseHeader() override { log.push_back("header"); }
    void streamData(const uint8_t* data, size_t length) override
    {
        // Chunks are joined here while the log keeps their sizes: calls with 3 and 2 bytes leave
        // "data 3", "data 2" and five bytes in one string.
        bytes.append(reinterpret_cast<const char*>(data), length);
        log.push_back("data " + std::to_string(length));
    }
    void progress(int64_t loaded, int64_t total, bool final) override
    {
        // The last call of a 1024-byte load would read "progress 1024/1024 final".
        log.push_back("progress " + std::to_string(loaded) + "/" + std::to_string(total) + (final ? " final" : ""));
    }
    void complete(int version) override { log.push_back("complete " + std::to_string(version)); }
    void failed(int version) override { log.push_back("failed " + std::to_string(version)); }
    void start(int version) override { log.push_back("start " + std::to_string(version)); }

    SecurityContext* context = nullptr;
    std::string finalURL;
    std::vector<std::string> log;
    std::string bytes;
};

// Gives each stream a new recording movie (none when 'giveMovies' is off).
class RecordingMovies final : public StreamMovieFactory {
public:
    // With giveMovies off nothing is recorded either, so urls does not grow. newMovieForURL
    // ignores the switch and adds a movie regardless.
    StreamMovie* movieForStream(URLStream& stream) override
    {
        if (!giveMovies)
            return nullptr;
        return add(stream);
    }
    StreamMovie* newMovieForURL(URLStream& stream) override { return add(stream); }

    // The factory owns the movie and hands out a bare pointer. Each movie has its own heap block,
    // so pointers given out earlier stay valid when the vector grows. Both lists grow together:
    // movies[i] was made for the stream whose URL, as it read at that moment, is urls[i].
    RecordingMovie* add(URLStream& stream)
    {
        movies.push_back(std::make_unique<RecordingMovie>());
        urls.push_back(stream.url.url());
        return movies.back().get();
    }
    // Needs at least one movie, since back() on an empty vector is undefined.
    RecordingMovie& last() { return *movies.back(); }

    bool giveMovies = true;
    std::vector<std::unique_ptr<RecordingMovie>> movies;
    std::vector<std::string> urls;
};

// Target paths that name movies, and what the machinery did with them.
class RecordingTargets final : public LoadTargets {
public:
    // The path must match exactly and the context is ignored. On a miss, found keeps whatever the
    // caller had in it. The key is copied into a string because this map cannot be searched with a
    // string_view.
    bool findMovieForTarget(std::string_view target, SecurityContext*, Movie& found) override
    {
        auto it = movies.find(std::string(target));
        if (it == movies.end())
            return false;
        found = it->second;
        return true;
    }
    void removeClip(const void* timeline) override { removed.push_back(timeline); }
    void doActions() override { ++actionRuns; }

    // A movie named 'path' with its own identity for the listener's target.
    void addMovie(const std::string& path, SecurityContext* context, bool keepsClip = false)
    {
        Movie movie;
        // Indexing creates the entry first, so its address can serve as the timeline. Map entries
        // do not move, and the assignment below fills the same entry, so the address stays unique
        // to the path and can be matched against the pointers in removed.
        movie.timeline = &movies[path];
        movie.context = context;
        movie.keepsClip = keepsClip;
        movies[path] = movie;
    }

    std::map<std::string, Movie> movies;
    std::vector<const void*> removed;
    int actionRuns = 0;
};

class RecordingObject final : public URLRequestObject {
public:
    RecordingObject(Kind kind, SecurityContext* context)
        : m_kind(kind)
        , m_context(context)
    {
    }
    Kind kind() const override { return m_kind; }
    SecurityContext* securityContext() const override { return m_context; }
    // Only counts and never deletes, so the test owns the object. A total of 0 after a request
    // means that releases matched retains.
    void retain() override { ++references; }
    void release() override { --references; }
    // The test picks this answer through wantsActions, whereas callOnHTTPStatus returns true every
    // time.
    bool callOnDataUndefined() override
    {
        ++onDataCalls;
        return wantsActions;
    }
    bool callOnHTTPStatus(int32_t status) override
    {
        httpStatuses.push_back(status);
        return true;
    }
    void reportCallProhibited(std::string_view requester, std::string_view target) override
    {
        prohibited.push_back(std::string(requester) + " " + std::string(target));
    }

    int references = 0;
    int onDataCalls = 0;
    std::vector<int32_t> httpStatuses;
    bool wantsActions = false;
    std::vector<std::string> prohibited;

private:
    Kind m_kind;
    SecurityContext* m_context;
};

// A listener that writes its calls into a log the test keeps.
class RecordingListener final : public URLRequestListener {
public:
    // The log is held by reference and must outlive the listener, whose destructor still writes to
    // it.
    explicit RecordingListener(std::vector<std::string>& log)
        : m_log(log)
    {
    }
    // Puts the moment of destruction into the same sequence as the calls, so a test can see that
    // it came last, or that it has not come yet.
    ~RecordingListener() override { m_log.push_back("released"); }
    void onLoadError(const void* clip, std::string_view code, int number) override
    {
        // The clip is reduced to "clip" or "undefined" because its address differs from run to
        // run.
        m_log.push_back(std::string("onLoadError ") + (clip ? "clip" : "undefined") + " " + std::string(code) + " "
            + std::to_string(number));
    }
    void onLoadStart(const void* clip) override { m_log.push_back(std::string("onLoadStart ") + (clip ? "clip" : "undefined")); }
    void onLoadProgress(const void* clip, int64_t loaded, int64_t total) override
    {
        m_log.push_back(std::string("onLoadProgress ") + (clip ? "clip " : "undefined ") + std::to_string(loaded) + "/"
            + std::to_string(total));
    }
    void onLoadComplete(const void* clip, int status) override
    {
        m_log.push_back(std::string("onLoadComplete ") + (clip ? "clip " : "undefined ") + std::to_string(status));
    }

private:
    std::vector<std::string>& m_log;
};

class RecordingCaller final : public URLRequestCaller {
public:
    // The player is used only to read the privileged call depth. Without one, -1 is recorded,
    // which keeps depths as long as calls.
    explicit RecordingCaller(CorePlayer* player = nullptr)
        : m_player(player)
    {
    }
    bool alive() const override { return isAlive; }
    SecurityContext* securityContext() const override { return nullptr; }
    bool callFunction(std::string_view name, const std::string* argument) override;

    bool isAlive = true;
    bool wantsActions = false;
    // "name" or "name(argument)", and the privileged depth seen during the call.
    std::vector<std::string> calls;
    // depths[i] was read during calls[i].
    std::vector<int> depths;

private:
    CorePlayer* m_player;
};

class RecordingDebugger final : public DebuggerConnection {
public:
    void sendMessage(int id, const std::vector<std::string>& texts) override
    {
        // The line is the message's name followed by its texts, each after one space; without
        // texts it is the name alone.
        std::string line = consoleMessageName(id);
        for (const std::string& text : texts)
            line += " " + text;
        messages.push_back(line);
    }
    void sendTrace(const std::string& line) override { traces.push_back(line); }
    void sendEvent(int event, const std::string& text) override { events.push_back(std::to_string(event) + " " + text); }

    std::vector<std::string> messages;
    std::vector<std::string> traces;
    std::vector<std::string> events;
};

} // namespace coreplayer::test

#include "player/core/player/CorePlayer.h"
#include "player/core/security/PlayerSecurity.h"

// Inline, because several test files may include this header.
inline bool coreplayer::test::RecordingCaller::callFunction(std::string_view name, const std::string* argument)
{
    // A null argument and an empty one stay distinct: null gives "name", an empty string gives
    // "name()".
    calls.push_back(argument ? std::string(name) + "(" + *argument + ")" : std::string(name));
    depths.push_back(m_player ? m_player->security().privilegedCallDepth() : -1);
    return wantsActions;
}

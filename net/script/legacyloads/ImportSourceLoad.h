#pragma once
// A movie loaded because another movie imports its exported characters
// (ImportAssets, ImportAssets2). It plays like a level's movie, so that its
// definitions and export table fill as its frames arrive, but on a display
// list of its own that nothing shows: it is never drawn and hit tests and
// target paths never reach it. It stays for the session, so every later
// import of the same URL in the same security context finds it.

#include "net/script/legacyloads/QuietLoadParts.h"

#include <memory>
#include <string>

namespace coreplayer {

class CorePlayer;
class DisplayList;
class ScriptPlayer;
class ScriptPlayerStream;
class TimelineHost;
class URLStream;

class ImportSourceLoad final : public QuietRequestTarget, public QuietLoaderCallbacks {
public:
    // 'url' is the resolved URL; 'context' the importer's security context
    // (the request's).
    ImportSourceLoad(TimelineHost& host, CorePlayer& player, std::string url, SecurityContext* context);
    ~ImportSourceLoad() override;
    ImportSourceLoad(const ImportSourceLoad&) = delete;
    ImportSourceLoad& operator=(const ImportSourceLoad&) = delete;

    const std::string& url() const { return m_url; }
    ScriptPlayer& movie() const { return *m_movie; }
    ScriptPlayerStream& stream() const { return *m_stream; }
    // 'stream' feeds the movie from now on.
    void bind(URLStream& stream);

    // ---- URLRequestObject: the load's target ----
    Kind kind() const override { return Kind::ImportSource; }
    SecurityContext* securityContext() const override { return m_context; }

    // ---- LoaderCallbacks of the movie: it starts with its first frame ----
    void addBytesLoaded(int32_t) override { start(); }
    void onComplete() override { start(); }

private:
    void start();

    std::string m_url;
    SecurityContext* m_context;
    std::unique_ptr<DisplayList> m_list;
    std::unique_ptr<ScriptPlayer> m_movie;
    std::unique_ptr<ScriptPlayerStream> m_stream;
    bool m_started = false;
};

} // namespace coreplayer

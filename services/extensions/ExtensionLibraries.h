#pragma once
// The hidden movies of the extensions' script libraries. Each library.qvx
// is played once, as it is registered, by a movie loader of its own in
// extension-library mode, on a display list of its own that is never shown
// or ticked, on the timeline host of the player's session: its code joins
// the session's realm, so the classes it defines are in the domain the
// root content's code runs in (the shell plays them before the root content
// loads). Its URL is "app:/<id>", its security context the application's,
// which is marked as having extensions once one has loaded.
//
// The movies stay, since the classes' code belongs to them, until this
// object or the timeline host goes, whichever is first.

#include "player/display/runner/TimelineHost.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer {
class CorePlayer;
class DisplayList;
class ScriptPlayer;
}

namespace services {

class ExtensionLibraries final : public coreplayer::HostedMovieOwner {
public:
    // The movies go on the timeline host the player's display tree has now
    // (its session's); a player without one has no library movies.
    explicit ExtensionLibraries(coreplayer::CorePlayer& player);
    ~ExtensionLibraries();
    ExtensionLibraries(const ExtensionLibraries&) = delete;
    ExtensionLibraries& operator=(const ExtensionLibraries&) = delete;

    // Plays 'bytes' whole as the library movie of 'id', inside an entry of
    // the player. False, with nothing played, when the movie cannot have
    // its root (no timeline host, or a display list without a root node).
    // Bytes that are no movie are still pushed: the loader refuses them on
    // its own terms, and the answer is true.
    bool play(const std::string& id, const std::vector<uint8_t>& bytes);

    // The library movies playing, in the order played.
    std::vector<const coreplayer::ScriptPlayer*> movies() const;

    void hostClosing() override;

private:
    struct Library {
        std::unique_ptr<coreplayer::DisplayList> list;
        std::unique_ptr<coreplayer::ScriptPlayer> movie;
    };
    void release();

    coreplayer::CorePlayer& m_player;
    coreplayer::TimelineHost* m_host = nullptr;
    std::vector<Library> m_libraries;
};

} // namespace services

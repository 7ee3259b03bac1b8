#pragma once
// The LoaderInfo of a movie that no Loader loaded (the root movie): the
// loading library's LoaderInfo class makes it, and the queued-actions
// phase tells it when the movie's root is ready. Display code reaches the
// class through the player library's class table, so it does not depend
// on the loading library.

namespace qorex {
class OxmObject;
}

namespace coreplayer {

class ScriptPlayer;

class MovieLoaderInfoMaker {
public:
    virtual ~MovieLoaderInfoMaker() = default;
    // A new LoaderInfo of 'movie', in the running code's application
    // domain. Script errors of the construction propagate.
    virtual qorex::OxmObject* newMovieLoaderInfo(ScriptPlayer& movie) = 0;
    // The movie's root object exists and its first frame is shown: the
    // header values are filled in and "init" goes out, once.
    virtual void rootReady(qorex::OxmObject* info) = 0;
};

} // namespace coreplayer

#pragma once
// The player's URL state: the request queue, its streams and the loader
// stream queue, the bundle's paths and the seams to the movie loader and
// the timelines, the root movie's resolution and the mapped window names.

#include "player/core/requests/URLRequestQueue.h"
#include "player/core/streams/BundlePaths.h"
#include "player/core/streams/CurlURLStreamProvider.h"
#include "player/core/streams/SendOnlyURLStream.h"
#include "player/core/streams/URLStream.h"
#include "player/core/streams/URLStreamQueue.h"
#include "player/core/url/UrlResolution.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace coreplayer {

class LoadTargets;
class StreamMovieFactory;

struct PlayerURLState {
    explicit PlayerURLState(const platform::CTFileManager& files)
        : bundle(files)
    {
    }

    URLRequestQueue requests;
    URLStreamQueue loaderStreams;
    std::vector<std::unique_ptr<URLStream>> streams;
    BundlePaths bundle;
    StreamMovieFactory* movies = nullptr;
    LoadTargets* targets = nullptr;
    // The root movie's resolution: the player's base.
    UrlResolution root;
    // The transfer thread of URL streams, made on first use and
    // ended by the player's destructor once its collector has gone.
    std::unique_ptr<StreamLoader> streamLoader;
    // The sends of sendToURL (made on first use), destroyed by the
    // player's teardown while its collector exists.
    std::unique_ptr<SendOnlyURLStreams> sends;
    // Window names of localWithFile content and their mappings, newest first.
    std::vector<std::pair<std::string, std::string>> windowNames;
};

} // namespace coreplayer

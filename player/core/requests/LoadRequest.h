#pragma once
// Everything a movie or data load carries from its URL request to its
// stream (CorePlayer::loadIntoTarget and CorePlayer::loadFile).

#include "player/core/streams/StreamRequest.h"

#include "player/core/requests/URLRequestParties.h"

#include <string>

namespace coreplayer {

class URLStream;

struct LoadRequest : StreamRequest {
    std::string url;
    URLStream* parentStream = nullptr;
};

} // namespace coreplayer

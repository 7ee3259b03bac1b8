#pragma once
// Everything a movie or data load carries from its URL request to its
// stream (PlayerRequests::loadIntoTarget and PlayerRequests::loadFile).

#include "player/core/streams/StreamRequest.h"

#include "player/core/streams/URLRequestParties.h"

#include <string>

namespace coreplayer {

class URLStream;

struct LoadRequest : StreamRequest {
    std::string url;
    URLStream* parentStream = nullptr;
};

} // namespace coreplayer

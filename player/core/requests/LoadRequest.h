#pragma once
// Everything a movie or data load carries from its URL request to its
// stream (CorePlayer::loadIntoTarget and CorePlayer::loadFile).

#include "player/core/streams/LoadTarget.h"

#include "player/core/requests/URLRequestParties.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer {

class URLStream;

struct LoadRequest {
    std::string url;
    LoadTarget target;
    std::vector<uint8_t> postData;
    bool hasPostData = false;
    std::string headers;
    std::unique_ptr<URLRequestListener> listener;
    uint32_t flags = 0;
    LoaderContext loaderContext;
    void* streamExtra = nullptr;
    URLStream* ownerStream = nullptr;
    URLStream* parentStream = nullptr;
};

} // namespace coreplayer

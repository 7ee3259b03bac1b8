#pragma once
// What a load's request hands its stream: the target, the body and headers,
// the listener, the flags and the loader's context.

#include "player/core/streams/LoadTarget.h"
#include "player/core/streams/URLStreamRequest.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace coreplayer {

class URLRequestListener;
class URLStream;

struct StreamRequest {
    LoadTarget target;
    std::vector<uint8_t> postData;
    bool hasPostData = false;
    std::string headers;
    std::unique_ptr<URLRequestListener> listener;
    uint32_t flags = 0;
    LoaderContext loaderContext;
    void* streamExtra = nullptr;
    URLStream* ownerStream = nullptr;
    // What a script URLRequest handed over (loadURLRequest): its method,
    // user agent, credentials and transport options go with the transfer.
    // None for the player's own loads.
    std::optional<URLStreamRequest> request;
};

} // namespace coreplayer

#pragma once
// What a load's request hands its stream: the target, the body and headers,
// the listener, the flags and the loader's context.

#include "player/core/streams/LoadTarget.h"

#include <cstdint>
#include <memory>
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
    uint32_t flags = 0;   // the load kind; kDataLoadKinds and above load data
    static constexpr uint32_t kDataLoadKinds = 0x80;
    LoaderContext loaderContext;
    void* streamExtra = nullptr;
    URLStream* ownerStream = nullptr;
};

} // namespace coreplayer

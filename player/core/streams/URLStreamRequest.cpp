#include "player/core/streams/URLStreamRequest.h"

#include "player/core/streams/URLStreamRules.h"

namespace coreplayer {

SettledMethod settleMethod(const URLStreamRequest& request, int contentVersion)
{
    SettledMethod out;
    if (request.hasBody && request.method != "GET") {
        out.hasBody = true;
        out.body = request.binaryBody ? request.body : std::string(request.body.c_str());
    }
    out.method = requestMethod(request.method, out.hasBody && request.binaryBody, contentVersion);
    if (out.method == "GET") {
        out.hasBody = false;
        out.body.clear();
    }
    return out;
}

} // namespace coreplayer

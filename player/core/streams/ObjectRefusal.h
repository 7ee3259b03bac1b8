#pragma once
// What a script object hears when a load made for it is refused for
// security: before anything is sent (the cross-domain permission of the
// request's target) or on the way (a redirect the cross-domain rules deny).

#include <cstdint>
#include <string_view>

namespace coreplayer {

class LoadTargets;
class URLRequestObject;

// XML and LoadVars hear onData with no value (then the queued actions run,
// when 'targets' is there to run them); a NetConnection's pending call is
// prohibited for player content of version 7 and above (the requesting
// content's URL, the refused URL).
void tellObjectOfRefusal(URLRequestObject& object, LoadTargets* targets, int32_t playerVersion,
    std::string_view requesterURL, std::string_view targetURL);

} // namespace coreplayer

#pragma once
// A stream's status notice (code, level, optional description and details)
// and the one operation every notice of a stream ends in.

#include <optional>
#include <string>

namespace media::stream {

struct StreamStatus {
    std::string code;
    std::string level = "status";
    std::optional<std::string> description;
    std::optional<std::string> details;
};

class StreamStatusTarget {
public:
    // Player thread only; may run script. True when the notice counts as
    // handled.
    virtual bool dispatchStatus(const StreamStatus& status) = 0;

protected:
    ~StreamStatusTarget() = default;
};

}

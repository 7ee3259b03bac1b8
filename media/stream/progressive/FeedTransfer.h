#pragma once
// A running transfer that posts its events to a LoaderFeed; destroying it
// stops it.

namespace media::stream {

class FeedTransfer {
public:
    virtual ~FeedTransfer() = default;
};

} // namespace media::stream

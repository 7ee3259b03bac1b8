#pragma once
// How a parser's data holder meets the collector: the link that owned movie
// data is reported to as external memory, and sharing a holder between
// parsers.

namespace KKgc {
class GC;
}

namespace coreplayer {

class StreamParser;

struct ExternalMemoryTally {
    // Gives a parser without a holder an empty one; a holder without a
    // collector link gets 'collector', and owned data is reported to it.
    static void attachCollector(StreamParser& parser, KKgc::GC* collector);
    // 'parser' reads other's holder from now on (one more reference).
    static void share(StreamParser& parser, const StreamParser& other);
};

} // namespace coreplayer

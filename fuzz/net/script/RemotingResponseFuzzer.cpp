// A remoting gateway's response over any bytes: every header and body the
// reader hands on was decoded from the bytes, at most one failure status
// ends the walk and nothing follows it. The first byte picks the
// connection's object encoding (0 or 3) and whether headers are handled.

#include "fuzz/support/FuzzCheck.h"
#include "legacy/objects/ScriptHeap.h"
#include "net/script/connections/RemotingEnvelope.h"

#include <cstddef>
#include <cstdint>

namespace {

class Sink final : public coreplayer::RemotingResponseSink {
public:
    explicit Sink(bool handles) : m_handles(handles) { }
    bool header(const std::string&, const legacy::ScriptAtom&) override
    {
        fuzz::fuzzCheck(statuses == 0);
        ++parts;
        return m_handles;
    }
    void body(const std::string&, const std::string&, const legacy::ScriptAtom&) override
    {
        fuzz::fuzzCheck(statuses == 0);
        ++parts;
    }
    void status(const std::string&, const std::string&) override { ++statuses; }
    int parts = 0;
    int statuses = 0;

private:
    bool m_handles;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    legacy::ScriptHeap heap;
    Sink sink((data[0] & 2) != 0);
    coreplayer::readRemotingResponse(data + 1, size - 1, (data[0] & 1) ? 3 : 0, heap, sink);
    fuzz::fuzzCheck(sink.statuses <= 1);
    // Every header takes at least 8 bytes of its own, every body 9.
    fuzz::fuzzCheck(size_t(sink.parts) * 8 <= size);
    if (size - 1 < 7)
        fuzz::fuzzCheck(sink.parts == 0 && sink.statuses == 0);
    return 0;
}

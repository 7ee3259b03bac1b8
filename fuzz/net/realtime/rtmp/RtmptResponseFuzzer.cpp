// Outside bytes as a tunnel response, read in pieces the input's first
// byte sizes: the reader takes the interval byte first (bit 0 clear ends
// the tunnel) and then hands on the body unchanged to its end. The same
// bytes as the first line of an open answer, its headers and an ident
// answer: a session id is accepted only as one plain path segment.

#include "fuzz/support/FuzzCheck.h"
#include "net/realtime/rtmp/RtmptProtocol.h"
#include "tests/net/realtime/rtmp/RtmptPieceSource.h"

#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t piece = data[0] % 16 + 1;
    const std::string_view response(reinterpret_cast<const char*>(data + 1), size - 1);

    rtmptest::PieceSource source(response, piece);
    qnet::RtmptResponseReader reader;
    uint8_t buffer[37];
    const long first = reader.read(source, buffer, sizeof buffer);
    if (response.empty() || !(uint8_t(response[0]) & 1)) {
        fuzz::fuzzCheck(first == qnet::RtmptResponseReader::kTunnelEnds);
    } else {
        fuzz::fuzzCheck(first == 0 && !reader.intervalPending());
        fuzz::fuzzCheck(reader.pollInterval() == ((uint32_t(uint8_t(response[0])) << 4) & 0xFE0));
        fuzz::fuzzCheck(reader.pollInterval() % 32 == 0 && reader.pollInterval() <= 0xFE0);
        std::string body;
        for (long n; (n = reader.read(source, buffer, sizeof buffer)) > 0;) {
            fuzz::fuzzCheck(size_t(n) <= std::min(piece, sizeof buffer));
            body.append(reinterpret_cast<const char*>(buffer), size_t(n));
        }
        fuzz::fuzzCheck(body == response.substr(1));
    }

    rtmptest::PieceSource lineSource(response, piece);
    const std::optional<std::string> line = qnet::readRtmptLine(lineSource, 32, [] { return true; });
    if (line) {
        fuzz::fuzzCheck(line->size() < 32 && line->find('\n') == std::string::npos);
        fuzz::fuzzCheck(response.substr(0, line->size() + 1) == *line + "\n");
        if (qnet::rtmptSessionIdValid(*line))
            fuzz::fuzzCheck(line->find_first_of("/?% #\r\t") == std::string::npos && !line->empty());
    }
    (void)qnet::rtmptPipelineLimit(response);
    const std::string address = qnet::rtmptIdentAddress(response);
    if (!address.empty())
        fuzz::fuzzCheck(address.find_first_of("/?% \r\n") == std::string::npos);
    return 0;
}

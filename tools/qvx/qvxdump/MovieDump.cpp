#include "tools/qvx/qvxdump/MovieDump.h"

#include "base/text/strings/PrintfText.h"
#include "player/loading/container/MovieHeader.h"
#include "player/loading/container/LoadStatusText.h"
#include "player/loading/container/QvxContainerReader.h"
#include "player/loading/parser/StreamParser.h"
#include "tools/qvx/qvxdump/TagSummary.h"

#include <algorithm>
#include <cstdio>

namespace qvxdump {

using namespace coreplayer;

namespace {
constexpr int kFileAttributes = 69;

}

std::string dumpMovie(std::span<const uint8_t> file, const DumpOptions& options)
{
    QvxContainerReader reader(options.contentType);
    size_t piece = options.pieceSize ? options.pieceSize : std::max<size_t>(file.size(), 1);
    for (size_t at = 0; at < file.size() && reader.status() == QvxLoadStatus::Ok; at += piece)
        reader.pushPiece(file.data() + at, std::min(piece, file.size() - at));
    reader.complete();
    if (reader.status() != QvxLoadStatus::Ok)
        return base::printfText("error: %s (load status %d)\n", describeLoadStatus(reader.status()), int(reader.status()));
    if (reader.contentAborted())
        return "error: content refused by the text check\n";
    std::span<const uint8_t> movie = reader.movieBytes();
    int32_t available = int32_t(movie.size());

    StreamParser parser;
    parser.attachShared(reader.movieParser(), QvxContainerReader::kFileHeaderBytes, available);
    MovieHeader header;
    if (!parseMovieHeader(parser, available, header))
        return base::printfText("error: movie of %d bytes has no header\n", available);

    std::string tags;
    uint32_t attributes = 0;
    bool hasAttributes = false;
    bool first = true;
    for (;;) {
        parser.setEnd(available);
        int32_t length = 0;
        int32_t code = parser.getTag(available, &length);
        if (code == -1) {
            if (parser.position() < available)
                tags += base::printfText("error: incomplete tag at %d\n", parser.position());
            break;
        }
        if (code < 0) {
            tags += base::printfText("error: invalid tag header at %d\n", parser.tagStart());
            break;
        }
        int32_t tagEnd = parser.end();
        StreamParser body;
        body.attachShared(parser, parser.position(), tagEnd);
        if (first && code == kFileAttributes && length >= 4) {
            StreamParser flags;
            flags.attachShared(parser, parser.position(), tagEnd);
            attributes = flags.getDWord();
            hasAttributes = true;
        }
        first = false;
        summariseTag(body, code, length, available, 0, tags);
        parser.setPosition(tagEnd);
        if (code == 0)
            break;
    }
    std::string out = base::printfText("%.3s version=%u length=%d frame=%d,%d,%d,%d rate=%u/256 frames=%u", movie.data(),
                             reader.version(), reader.totalLength(), header.frame.xmin, header.frame.xmax,
                             header.frame.ymin, header.frame.ymax, header.rate, header.frameCount);
    out += hasAttributes ? base::printfText(" attributes=0x%08x\n", attributes) : std::string(" attributes=none\n");
    if (available < reader.totalLength())
        out += base::printfText("error: %d of %d bytes arrived\n", available, reader.totalLength());
    return out + tags;
}

} // namespace qvxdump

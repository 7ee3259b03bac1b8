/*
 * Gathers the root movie's bytes from a stream and reads its header once they are all there. The
 * state leaves Loading once, for Complete or Failed, and later reports are logged but change
 * nothing.
 */
#include "tools/qvxrun/RootMovieLoad.h"

#include "player/core/streams/URLStream.h"
#include "player/loading/parser/StreamParser.h"

#include <cinttypes>

namespace coreplayer {

RootMovieLoad::RootMovieLoad(FILE* log)
    : m_log(log)
{
}

StreamMovie* RootMovieLoad::movieForStream(URLStream& stream)
{
    // Only the first level-0 stream gets this object; a second one gets null, so two streams
    // cannot mix their bytes in one reader.
    if (m_taken || stream.target.kind != LoadTarget::Kind::Level || stream.target.level != 0)
        return nullptr;
    m_taken = true;
    return this;
}

void RootMovieLoad::parseHeader()
{
    fprintf(m_log, "load: open\n");
}

void RootMovieLoad::streamData(const uint8_t* bytes, size_t length)
{
    if (m_state == State::Loading && m_reader.pushPiece(bytes, length) != kQvxOk)
        fail("load status " + std::to_string(m_reader.status()));
}

void RootMovieLoad::progress(int64_t loaded, int64_t total, bool)
{
    fprintf(m_log, "load: progress %" PRId64 "/%" PRId64 "\n", loaded, total);
}

void RootMovieLoad::complete(int)
{
    fprintf(m_log, "load: complete\n");
    if (m_state != State::Loading)
        return;
    // The reader must be told the data has ended before its status and abort flag are judged; the
    // header is parsed only after both pass.
    m_reader.complete();
    if (m_reader.status() != kQvxOk) {
        fail("load status " + std::to_string(m_reader.status()));
        return;
    }
    if (m_reader.contentAborted()) {
        fail("not a movie");
        return;
    }
    int32_t available = int32_t(m_reader.movieBytes().size());
    StreamParser parser;
    parser.attachShared(m_reader.movieParser(), QvxContainerReader::kFileHeaderBytes, available);
    if (!parseMovieHeader(parser, available, m_header)) {
        fail("no movie header");
        return;
    }
    m_state = State::Complete;
}

void RootMovieLoad::failed(int)
{
    fprintf(m_log, "load: failed\n");
    fail("the stream failed");
}

void RootMovieLoad::fail(const std::string& why)
{
    // The first failure wins, so a stream error reported after a container error does not replace
    // its reason.
    if (m_state != State::Loading)
        return;
    m_state = State::Failed;
    m_failure = why;
}

} // namespace coreplayer

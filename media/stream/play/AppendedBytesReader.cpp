/*
 * Turns appended bytes into retimed tags for the sink. A feed lends its bytes to m_input, runs
 * nextOutput until it yields nothing more, then keeps the unread rest for the next append.
 * nextOutput first settles on a parser and afterwards passes on one tag a call. The sink may call
 * reset in the middle of a feed, so m_resets and m_busy tell the two apart.
 */
#include "media/stream/play/AppendedBytesReader.h"

#include "media/stream/tags/KmxTagPayload.h"

namespace media::stream {

namespace {

// The time of a tag stamped 'time' on a base of 'base' ms: the difference,
// or 0 when it is not positive (kept below the "no time" value).
uint32_t rebased(uint32_t time, int32_t base)
{
    // Signed 64-bit arithmetic, because the base can be negative: time 100 on base -5000 gives
    // 5100.
    const int64_t difference = int64_t(time) - int64_t(base);
    if (difference <= 0)
        return 0;
    return difference >= int64_t(KmxTag::kNoTime) ? KmxTag::kNoTime - 1 : uint32_t(difference);
}

}

AppendedBytesReader::AppendedBytesReader(AppendedTagSink& sink) : m_sink(sink)
{
    m_parsers.push_back(std::make_unique<KmxParser>(m_input, sink));
}

AppendedBytesReader::FeedResult AppendedBytesReader::feed(const uint8_t* bytes, size_t length)
{
    if (m_failed)
        return FeedResult::Failed;
    if (m_busy)
        return FeedResult::Busy;
    m_busy = true;
    if (length > 0)
        m_input.setAppended(bytes, length);
    // Compared after the loop and before each turn, so a reset made inside nextOutput ends the
    // feed.
    const uint32_t resets = m_resets;
    while (resets == m_resets && nextOutput()) { }
    // compact copies the unread bytes, since the caller's buffer is valid only during this call.
    // After a reset they belong to the old sequence and are dropped.
    if (resets == m_resets)
        m_input.compact();
    else
        m_input.discard();
    m_busy = false;
    return m_failed ? FeedResult::Failed : FeedResult::Fed;
}

bool AppendedBytesReader::nextOutput()
{
    if (m_chooseParser) {
        // The reader fails only when every parser gave an answer and none recognised the data. One
        // parser without an answer leaves the choice open for the next append.
        bool everyParserTold = true;
        for (const std::unique_ptr<ContainerParser>& parser : m_parsers) {
            bool ok = false, recognised = false;
            parser->probe(ok, recognised);
            everyParserTold = everyParserTold && ok;
            if (ok && recognised) {
                m_current = parser.get();
                m_chooseParser = false;
                return true;
            }
        }
        if (everyParserTold)
            m_failed = true;
        return false;
    }
    if (!m_current)
        return false;
    const uint32_t resets = m_resets;
    std::unique_ptr<KmxTag> tag = m_current->nextTag();
    // A reset the seek point's script made belongs before this tag.
    if (!tag || resets != m_resets)
        return false;

    const uint32_t stamped = tag->timestamp();
    if (m_rebasePending) {
        // The subtraction may wrap, and the cast makes it a negative base. A first tag stamped
        // 5000 with a reset to 20000 gives -15000, so a tag stamped 5040 lands at 20040.
        m_timeBase = int32_t(stamped - m_rebaseTo);
        m_rebasePending = false;
    }
    const uint32_t time = rebased(stamped, m_timeBase);
    m_lastTime = time;
    if (m_timeBase != 0) {
        tag->sourceTimestamp = stamped;
        tag->setTimestamp(time);
    }
    if (isVideoTag(*tag)) {
        m_lastVideoCodec = tag->codecId();
        m_lastStreamId = tag->streamId();
    }
    m_sink.receiveAppendedTag(std::move(tag));
    return true;
}

void AppendedBytesReader::reset(bool newContainer, uint32_t rebaseTo)
{
    ++m_resets;
    for (const std::unique_ptr<ContainerParser>& parser : m_parsers)
        parser->reset();
    // During a feed a parser may still be reading the input, so feed itself discards it once the
    // loop has ended.
    if (!m_busy)
        m_input.discard();
    if (newContainer) {
        m_chooseParser = true;
        m_current = nullptr;
    }
    m_failed = false;
    m_rebaseTo = rebaseTo;
    m_rebasePending = true;
}

void AppendedBytesReader::restart()
{
    reset(true, 0);
    // Must follow reset, which has just armed a rebase to 0.
    m_rebasePending = false;
    m_timeBase = 0;
    m_lastTime = 0;
    m_lastVideoCodec = -1;
}

void AppendedBytesReader::endSequence()
{
    if (m_failed)
        return;
    if (m_lastVideoCodec == kCodecAvc)
        m_sink.receiveAppendedTag(makeAvcEndOfSequence(m_lastTime, m_lastStreamId));
    auto empty = std::make_unique<KmxTag>(0);
    empty->setKind(KmxTag::kAudio);
    empty->setStreamId(m_sink.appendedStreamId());
    empty->setTimestamp(m_lastTime);
    m_sink.receiveAppendedTag(std::move(empty));
    // Drops the parser's partial tag but keeps the parser chosen.
    if (m_current)
        m_current->reset();
    m_sink.endOfAppendedInput();
}

}

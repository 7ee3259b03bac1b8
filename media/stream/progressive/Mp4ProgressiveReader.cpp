#include "media/stream/progressive/Mp4ProgressiveReader.h"

namespace media::stream {

using mp4::Mp4TagProducer;

void Mp4ProgressiveReader::reset()
{
    m_producer.reset();
    m_index = mp4::Mp4SampleIndex();
    m_demuxer.reset();
    m_xmp.reset();
    m_bytes.reset();
    m_xmpPending = false;
    m_endTold = false;
}

mp4::Mp4ByteSource& Mp4ProgressiveReader::bytesOf(StreamDataSource& source)
{
    if (!m_bytes || &m_bytes->dataSource() != &source)
        m_bytes = std::make_unique<DataSourceBytes>(source);
    return *m_bytes;
}

IntakeOwner::Mp4Probe Mp4ProgressiveReader::probe(StreamDataSource& source, int64_t expectedTotal,
    const std::atomic<bool>* stop)
{
    using Probe = IntakeOwner::Mp4Probe;
    if (!m_demuxer)
        m_demuxer = std::make_unique<mp4::Mp4Demuxer>();
    if (!m_xmp) {
        m_xmp = std::make_unique<mp4::XmpScanner>();
        m_xmpPending = true;
    }
    const int parsed = m_demuxer->parseBoxes(bytesOf(source), stop, expectedTotal);
    // The reader's saved place stays at the start: samples are read by their
    // offsets, and the intake takes a reader at the end for the end of data
    // (the last sample in the file need not be the last one played).
    int64_t position = 0;
    source.seek(0, StreamDataSource::kFromStart, position);
    if (parsed != 1)
        return m_demuxer->failed() ? Probe::Malformed : Probe::NotComplete;
    if (m_demuxer->totalSamples == 0)
        return Probe::NoPlayableSample;
    m_index.build(*m_demuxer);
    m_producer = std::make_unique<Mp4TagProducer>(*m_demuxer, m_index, m_xmp.get(), m_amf3);
    return Probe::Ready;
}

void Mp4ProgressiveReader::scanXmp(StreamDataSource& source, int64_t expectedTotal, const std::atomic<bool>* stop)
{
    if (!m_xmpPending || !m_xmp)
        return;
    DataSourceLock hold(source, false);
    mp4::Mp4ByteSource& bytes = bytesOf(source);
    m_xmp->scan(bytes, stop, expectedTotal);
    // Over once the whole file was looked through, whatever the scan says.
    if (m_xmp->found() || m_xmp->done() || (expectedTotal > 0 && bytes.held() >= expectedTotal))
        m_xmpPending = false;
}

uint32_t Mp4ProgressiveReader::slotsNeeded() const
{
    return 5 + uint32_t(m_producer ? m_producer->pendingCount() : 0);
}

void Mp4ProgressiveReader::produceNextTag(StreamDataSource& source, int64_t expectedTotal, KmxPass& pass,
    const Push& push)
{
    // The first entry waits for the XMP search (a packet right after the
    // movie box may not have arrived yet), so onXMPData goes with it.
    if (!m_producer || (m_xmpPending && m_producer->current() == 0))
        return;
    mp4::TagList tags;
    const Mp4TagProducer::Step step = m_producer->produceNext(bytesOf(source), expectedTotal, tags);
    if (step == Mp4TagProducer::Step::kProduced)
        pass.idle = false;
    // Told once: the passes after the end find it again.
    if (m_producer->endOfData() && !m_endTold) {
        pass.endOfData = true;
        m_endTold = true;
    }
    for (std::unique_ptr<KmxTag>& tag : tags)
        push(std::move(tag));
}

void Mp4ProgressiveReader::seek(uint32_t target, KmxPass& pass)
{
    if (!m_producer || !m_producer->seek(target)) {
        pass.seekFailed = true;
        pass.endOfData = true;
        m_endTold = true;
        return;
    }
    m_endTold = false;
    pass.seekDone = true;
    pass.idle = false;
}

uint32_t Mp4ProgressiveReader::lastValidSeekTime() const
{
    if (m_index.count() == 0)
        return 0;
    const uint32_t last = m_index[m_index.count() - 1].time;
    const int64_t at = m_index.seekEntry(last, m_producer && m_producer->hasVideo());
    return at < 0 ? 0 : m_index[uint32_t(at)].time;
}

} // namespace media::stream

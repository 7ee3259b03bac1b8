#include "media/stream/progressive/mp4/Mp4Demuxer.h"

#include "media/stream/progressive/mp4/Mp4BoxParse.h"

namespace media::stream::mp4 {

Mp4Demuxer::Mp4Demuxer()
{
    for (Mp4Track& track : tracks)
        track.matrix = { 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000 };
}

void Mp4Demuxer::reset()
{
    for (int i = 0; i < trackCount; ++i) {
        tracks[size_t(i)] = Mp4Track();
    }
    trackCount = 0;
    items.clear();
    chapters.clear();
    hints.clear();
    videoTrack = -1;
    audioTrack = -1;
    audioKind = 0;
    avcVideoChosen = videoPresent = dataTrackChosen = textTrackPresent = imageTrackPresent = false;
    movieTimescale = 0;
    movieDuration = 0;
    totalSamples = 0;
    moovPosition = 0;
    endOfData = -1;
    m_failed = false;
    m_complete = false;
    m_chaptersRead = false;
    m_hintsRead = false;
}

int Mp4Demuxer::parseBoxes(Mp4ByteSource& source, const std::atomic<bool>* stop, int64_t expectedTotal)
{
    if (m_failed)
        return 0;
    reset();
    endOfData = expectedTotal;
    Mp4BoxParse parse(*this, source, stop);
    return parse.run();
}

}

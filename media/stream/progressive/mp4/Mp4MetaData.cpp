// onMetaData: the movie, its tracks, tags, chapters and seek points.
#include "media/stream/progressive/mp4/Mp4DataMessages.h"
#include "media/stream/progressive/mp4/Mp4PayloadWriter.h"

#include <cmath>

namespace media::stream::mp4 {

namespace {

using W = Mp4PayloadWriter;

// Writes the "tags" property: an associative array with a named value per stored item, in a form
// chosen by the item's dataType. Every case writes some value, the number 0 if nothing better
// fits, because a name without a value after it would make the rest of the payload unreadable.
void writeTags(W& w, const Mp4Demuxer& d)
{
    w.name("tags");
    w.beginAssociative(uint32_t(d.items.size()));
    for (size_t i = 0; i < d.items.size(); ++i) {
        const Mp4MetadataItem& item = d.items[i];
        std::string key = W::fourCcString(item.key);
        // The language goes into the name so that one key in two languages gives two names: key
        // "cprt" with code 0x15C7 becomes "cprt-eng". Code 0 adds no suffix.
        if (item.language)
            key += "-" + W::languageString(item.language);
        w.name(key);
        switch (item.dataType) {
        case 0:
        case 21:
            // One value is written as a bare number, any other count as an array, so "trkn" with 3
            // and 12 becomes [3, 12]. The cast to int32_t gives the stored unsigned word its sign
            // back: 0xFFFFFFFF is written as -1.
            if (item.valueCount == 1) {
                w.number(int32_t(item.values[0]));
            } else {
                w.strictArray(item.valueCount);
                for (uint32_t v = 0; v < item.valueCount; ++v)
                    w.number(int32_t(item.values[v]));
            }
            break;
        case 1:
            w.text(item.text);
            break;
        case 13:
        case 14:
            // Raw bytes need the switch to AMF3, so an AMF0 payload gets the number 0 in their
            // place.
            if (w.amf3()) {
                size_t run = i;
                while (run < d.items.size() && d.items[run].key == item.key && d.items[run].dataType == item.dataType)
                    ++run;
                w.strictArray(uint32_t(run - i));
                for (size_t k = i; k < run; ++k)
                    w.byteArray(d.items[k].data.data(), d.items[k].data.size());
            } else {
                w.number(0);
            }
            break;
        default:
            w.number(0);
            break;
        }
    }
    w.endAssociative();
}

// Describes the tracks in index order, including those that are not usable(), which
// buildOnMetaData() passes over in its own loops. A position in the array therefore equals the
// index in d.tracks.
void writeTrackInfo(W& w, const Mp4Demuxer& d)
{
    w.name("trackinfo");
    w.strictArray(uint32_t(d.trackCount));
    for (int i = 0; i < d.trackCount; ++i) {
        const Mp4Track& t = d.tracks[size_t(i)];
        w.beginObject();
        // The length is in the track's own units, so a reader needs the timescale next to it:
        // 90000 at 30000 is 3 seconds.
        w.numberProperty("length", double(t.duration));
        w.numberProperty("timescale", t.timescale);
        if (t.language)
            w.textProperty("language", W::languageString(t.language));
        w.name("sampledescription");
        w.strictArray(uint32_t(t.descriptions.size()));
        for (const Mp4SampleDescription& desc : t.descriptions) {
            w.beginObject();
            w.name("sampletype");
            w.fourCcText(desc.format);
            // textEntry() fills these layout and style fields from a "tx3g" entry. For a track
            // without text the object holds the sample type alone.
            if (t.usable() && t.textSeen) {
                w.numberProperty("displayflags", desc.displayFlags);
                w.numberProperty("horizontaljustification", desc.horizontalJustification);
                w.numberProperty("verticaljustification", desc.verticalJustification);
                w.numberProperty("backgroundcolor", desc.backgroundColor);
                w.name("defaulttextbox");
                w.beginObject();
                w.numberProperty("top", desc.boxTop);
                w.numberProperty("left", desc.boxLeft);
                w.numberProperty("bottom", desc.boxBottom);
                w.numberProperty("right", desc.boxRight);
                w.endObject();
                w.name("defaultstyle");
                w.beginObject();
                w.numberProperty("startchar", desc.styleStart);
                w.numberProperty("endchar", desc.styleEnd);
                w.numberProperty("fontid", desc.styleFont);
                w.numberProperty("facestyleflags", desc.faceStyle);
                w.numberProperty("fontsize", desc.fontSize);
                w.numberProperty("textcolor", desc.textColor);
                w.endObject();
                // A description without fonts has no "fonttable" property, rather than an empty
                // array.
                if (!desc.fonts.empty()) {
                    w.name("fonttable");
                    w.strictArray(uint32_t(desc.fonts.size()));
                    for (const Mp4Font& font : desc.fonts) {
                        w.beginObject();
                        w.numberProperty("fontid", font.id);
                        w.textProperty("fontname", font.name);
                        w.endObject();
                    }
                }
            }
            w.endObject();
        }
        w.endObject();
    }
}

}

// Builds the payload from a demuxer that has already parsed its boxes. countSamples() must have
// run as well, since it fills in the time and offset of the sync samples written here as seek
// points. Tags, chapters, download hints and seek points are left out when there are none.
std::vector<uint8_t> buildOnMetaData(const Mp4Demuxer& d, bool amf3)
{
    W w(amf3);
    w.begin("onMetaData");
    double duration = 0;
    for (int i = 0; i < d.trackCount; ++i) {
        const Mp4Track& t = d.tracks[size_t(i)];
        // The movie lasts as long as its longest usable track. Lengths are divided by their own
        // timescale first because the raw numbers don't compare: 96000 at 48000 is 2 s, 90000 at
        // 30000 is 3 s, and the result is 3. With no usable track it stays 0.
        if (t.usable() && double(t.duration) / t.timescale > duration)
            duration = double(t.duration) / t.timescale;
    }
    w.numberProperty("duration", duration);
    w.numberProperty("moovposition", double(d.moovPosition));
    for (int i = 0; i < d.trackCount; ++i) {
        const Mp4Track& t = d.tracks[size_t(i)];
        if (!t.usable() || t.descriptions.empty())
            continue;
        const Mp4SampleDescription& desc = t.descriptions[0];
        // The track's first description decides. A nonzero width and height mark a picture track;
        // visualEntry() stores the size after the track matrix is applied, so this is the
        // displayed size, not the coded one.
        if (desc.width != 0 && desc.height != 0) {
            w.numberProperty("width", desc.width);
            w.numberProperty("height", desc.height);
            w.name("videocodecid");
            w.fourCcText(desc.format);
        } else if (desc.sampleRate > 0) {
            w.name("audiocodecid");
            w.fourCcText(desc.format);
        }
    }
    if (d.avcVideoChosen && d.videoTrack >= 0) {
        w.numberProperty("avcprofile", d.tracks[size_t(d.videoTrack)].avcProfile);
        w.numberProperty("avclevel", d.tracks[size_t(d.videoTrack)].avcLevel);
    }
    // audioKind 10 is the value for which countSamples() also counts an AAC configuration record;
    // audioEntry() sets 8 for ".mp3".
    if (d.audioKind == 10 && d.audioTrack >= 0)
        w.numberProperty("aacaot", d.tracks[size_t(d.audioTrack)].aacObjectType);
    for (int i = 0; i < d.trackCount; ++i) {
        const Mp4Track& t = d.tracks[size_t(i)];
        if (!t.usable())
            continue;
        if (t.videoSeen) {
            // The rate comes from the first run of decoding times alone: timescale 30000 with
            // delta 1001 gives 29.97. An empty table or a delta of 0 gives 0 instead of a division
            // by zero.
            const uint32_t delta = t.decodingTimes.empty() ? 0 : t.decodingTimes[0].delta;
            w.numberProperty("videoframerate", delta ? double(t.timescale) / delta : 0);
            if (!t.syncSamples.empty()) {
                w.name("seekpoints");
                w.strictArray(uint32_t(t.syncSamples.size()));
                for (const Mp4SyncSample& sync : t.syncSamples) {
                    w.beginObject();
                    // Seconds, rounded to whole milliseconds: time 3003 at 30000 is 100.1 ms,
                    // which rounds to 100 and is written as 0.1.
                    w.numberProperty("time", std::nearbyint(double(sync.time) / t.timescale * 1000) / 1000);
                    w.numberProperty("offset", double(sync.offset));
                    w.endObject();
                }
            }
        } else if (t.audioSeen && !t.descriptions.empty()) {
            w.numberProperty("audiosamplerate", t.descriptions[0].sampleRate);
            w.numberProperty("audiochannels", t.descriptions[0].channels);
        }
    }
    if (!d.items.empty())
        writeTags(w, d);
    if (!d.chapters.empty()) {
        w.name("chapters");
        w.strictArray(uint32_t(d.chapters.size()));
        for (const Mp4Chapter& chapter : d.chapters) {
            w.beginObject();
            // Chapter starts count in the movie's timescale, not a track's. A movie timescale of 0
            // gives time 0.
            w.numberProperty("time", d.movieTimescale ? double(chapter.start) / d.movieTimescale : 0);
            w.textProperty("title", chapter.title);
            w.endObject();
        }
    }
    if (!d.hints.empty()) {
        w.name("progressivedownloadinfo");
        w.strictArray(uint32_t(d.hints.size()));
        for (const Mp4DownloadHint& hint : d.hints) {
            w.beginObject();
            w.numberProperty("rate", hint.rate);
            w.numberProperty("initialdelay", hint.initialDelay);
            w.endObject();
        }
    }
    writeTrackInfo(w, d);
    w.end();
    // take() moves the buffer out of the writer, so it has to follow end(), which closes the array
    // that begin() opened.
    return w.take();
}

}

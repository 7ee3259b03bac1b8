// The loading half for content that is not a movie: the bytes are held
// until their kind shows, images become a movie when the load ends, and the
// response and Loader checks that can refuse content.

#include "player/display/runner/ScriptPlayer.h"

#include "player/core/player/PlayerFacts.h"
#include "player/core/services/BitmapLimits.h"
#include "player/display/runner/LoaderCallbacks.h"
#include "player/display/runner/TimelineHost.h"
#include "player/display/runner/TimelineVersionRules.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/loading/images/gif/GifReader.h"
#include "player/loading/images/jpeg/JpegDecoder.h"
#include "player/loading/images/png/PngReader.h"
#include "player/loading/sniff/ContentSignatures.h"
#include "player/loading/sniff/Mp3FrameScan.h"
#include "player/loading/sniff/ResponseChecks.h"
#include "player/loading/synthetic/ImageMovies.h"
#include "player/loading/synthetic/SoundMovies.h"
#include "render/bitmaps/codecs/JxrContainer.h"
#include "render/bitmaps/codecs/QtfImageDecoder.h"

#include <algorithm>

namespace coreplayer {

namespace {

// Collects the bytes of a load in m_sniffed until they show what they are, then passes them on as
// a movie. Movie bytes go to streamData at once and a streamed MP3 is wrapped piece by piece,
// while images and whole sounds stay held until finishSniffedData wraps them in a movie written
// for them. Wrapped content takes the same streamData path as a real movie. A refused code import
// detaches the Loader and sets m_refused, after which held bytes are dropped.
constexpr int32_t kTwipsPerPixel = 20;
// The JPEG library's message for an image larger than it decodes: the header was read.
constexpr int kJpegImageTooBig = 42;

// The image type of a held kind, or -1 for kinds that are not wrapped.
int32_t imageMovieTypeOf(ContentKind kind)
{
    switch (kind) {
    case ContentKind::Mp3Sound: return int32_t(ImageMovieType::Mp3Sound);
    case ContentKind::Jpeg: return int32_t(ImageMovieType::Jpeg);
    case ContentKind::Png: return int32_t(ImageMovieType::Png);
    case ContentKind::Gif: return int32_t(ImageMovieType::Gif);
    case ContentKind::JpegXr: return int32_t(ImageMovieType::JpegXr);
    case ContentKind::Qtf: return int32_t(ImageMovieType::Qtf);
    default: return -1;
    }
}

}

// The qualified name is needed to reach the free function, which the member of the same name
// hides.
bool ScriptPlayer::isAttachmentDownload() const { return coreplayer::isAttachmentDownload(m_responseHeaders); }

bool ScriptPlayer::checkMimeType() const { return coreplayer::checkMimeType(m_responseHeaders); }

// Loaded content is judged by the root movie's version; the root itself, or a movie without a
// root, uses its own.
int32_t ScriptPlayer::sniffingVersion() const
{
    const ScriptPlayer* root = host().rootMovie();
    return root && root != this ? root->version() : m_version;
}

// Answers 1 when the load was refused and the caller must stop, 0 when it may go on. Content
// without a Loader is not refused here.
int32_t ScriptPlayer::checkCodeImport()
{
    if (m_contentKind != ContentKind::Movie || !m_loader || m_loader->allowsCodeImport())
        return 0;
    // The local copy outlives m_loader. All state is settled before the refusal is delivered,
    // because a throw would skip whatever came after it.
    LoaderCallbacks* loader = m_loader;
    loader->closeStream();
    seams().removeTimeline(*this);
    m_loader = nullptr;
    m_refused = true;
    m_sniffed.clear();
    // May throw to a synchronous Loader's caller.
    loader->refuseCodeImport(versions::codeImportRefusalNamesLaterError(sniffingVersion()) ? kCodeImportRefused : kCodeImportRefusedBefore8);
    return 1;
}

void ScriptPlayer::sniff(const uint8_t* data, int32_t length)
{
    const bool soundLoad = (m_loadFlags & (kLoadMp3Stream | kLoadMp3Sound)) != 0;
    // The announced total is not passed for a sound stream, whose held bytes are emptied after
    // each wrapped piece.
    m_sniffed.append(data, length, (m_loadFlags & kLoadMp3Stream) ? 0 : m_bytesTotal);
    if (m_contentKind == ContentKind::Unknown) {
        // Until a kind is found, each new piece has the whole held buffer examined again.
        const ContentKind kind = sniffContentKind(m_sniffed.data(), m_sniffed.length(), sniffingVersion());
        if (kind == ContentKind::Movie) {
            m_contentKind = ContentKind::Movie;
            // On a sound load the movie's bytes stay held and unparsed until finishSniffedData
            // drops them. After a refusal checkCodeImport has already cleared them.
            if (soundLoad || checkCodeImport())
                return;
            if (m_holdMode == kHoldPieces) {
                m_pending.insert(m_pending.end(), m_sniffed.data(), m_sniffed.data() + m_sniffed.length());
                m_sniffed.clear();
                return;
            }
            bool stop = false;
            streamData(m_sniffed.data(), m_sniffed.length(), stop, true);
            // Emptying the buffer is what lets pushData send the following pieces straight to
            // moviePath.
            m_sniffed.clear();
            if (stop)
                return;
            advanceLoading();
            reportProgress(length);
            return;
        }
        ContentKind found = kind;
        // The scan position goes in and comes back out, so the next piece resumes the search where
        // this one left off. RIFF data is not searched for MP3 frames.
        if (found == ContentKind::Unknown && soundLoad && m_sniffed.length() >= 4 && !isRiffSignature(m_sniffed.data(), m_sniffed.length())
            && findMp3Frame(m_sniffed.data(), m_sniffed.length(), m_mp3ScanFrom, &m_mp3ScanFrom) >= 0)
            found = (m_loadFlags & kLoadMp3Stream) ? ContentKind::Mp3Stream : ContentKind::Mp3Sound;
        if (found != ContentKind::Unknown) {
            m_contentKind = found;
            seams().chooseSecurityContext(*this);
        }
    }
    // Tested apart from the detection above, so the piece that reveals the stream is wrapped in
    // the same call, together with the bytes held before it.
    if (m_contentKind == ContentKind::Mp3Stream) {
        wrapMp3AsMovie(m_sniffed.data(), m_sniffed.length());
        m_sniffed.clear();
        advanceLoading();
    }
    // Only the new piece is counted; bytes held earlier were reported when they came.
    reportProgress(length);
}

// Reads no more than the image's header or container tags. The width and height count only when
// the answer is true.
bool ScriptPlayer::imageSize(const uint8_t* data, int32_t length, ContentKind kind, int32_t& width, int32_t& height)
{
    switch (kind) {
    case ContentKind::Jpeg: {
        JpegDecoder decoder;
        JpegReader reader = jpegReaderOf(data, size_t(length));
        bool incomplete = false;
        // An image too big to decode still has a known size, so it is accepted and cut to the
        // limit below: if the limit were 8000, a width of 10000 would become 8000.
        if (!decoder.readHeader(reader, incomplete) && decoder.messageCode() != kJpegImageTooBig)
            return false;
        const int32_t limit = maxBitmapSideForVersion(sniffingVersion());
        width = std::min(decoder.imageWidth(), limit);
        height = std::min(decoder.imageHeight(), limit);
        return width > 0 && height > 0;
    }
    case ContentKind::Png: {
        // The reader takes the player by reference, so without a player there is no size.
        if (!player())
            return false;
        PngReader reader(data, uint32_t(length), nullptr, *player());
        if (!reader.readHeader())
            return false;
        width = reader.width();
        height = reader.height();
        return true;
    }
    case ContentKind::Gif: {
        if (!player())
            return false;
        GifReader reader(data, uint32_t(length), nullptr, *player());
        if (!reader.readHeader())
            return false;
        width = reader.screenWidth();
        height = reader.screenHeight();
        return true;
    }
    case ContentKind::Qtf: {
        // The atlas the bitmap builder will make of the texture.
        render::QtfImageDecoder decoder(data, uint32_t(length), nullptr, sniffingVersion());
        if (!decoder.readHeader(nullptr))
            return false;
        width = decoder.width();
        height = decoder.height();
        return width > 0 && height > 0;
    }
    case ContentKind::JpegXr: {
        // The first image's size, from the container's tags.
        render::JxrContainer container;
        if (container.open(data, size_t(length)) != render::JxrContainer::kOk || container.ifdCount() < 1)
            return false;
        const uint32_t w = container.imageWidth(0), h = container.imageHeight(0);
        const uint32_t limit = uint32_t(maxBitmapSideForVersion(sniffingVersion()));
        // Unlike a JPEG, an image over the limit on either side is rejected here and not cut down.
        if (container.error() || w == 0 || h == 0 || w > limit || h > limit)
            return false;
        width = int32_t(w);
        height = int32_t(h);
        return true;
    }
    default:
        return false;
    }
}

// True means that a movie was written and handed to streamData; how that went is left in m_status.
// False means the image's size could not be read, and nothing was streamed.
bool ScriptPlayer::wrapImageAsMovie(const uint8_t* data, int32_t length, int32_t imageType)
{
    bool stop = false;
    // A sound has no picture size, so it is wrapped before the image steps.
    if (imageType == int32_t(ImageMovieType::Mp3Sound)) {
        const std::vector<uint8_t> movie = writeEventSoundMovie(data, length, imageMovieVersion(sniffingVersion(), m_loader != nullptr));
        streamData(movie.data(), int32_t(movie.size()), stop, true);
        return true;
    }
    int32_t width = 0;
    int32_t height = 0;
    if (!imageSize(data, length, m_contentKind, width, height))
        return false;
    ImageMovieShape shape;
    shape.type = ImageMovieType(imageType);
    // The movie's frame is measured in twips: a 100 by 50 pixel image gives 2000 by 1000.
    shape.widthTwips = width * kTwipsPerPixel;
    shape.heightTwips = height * kTwipsPerPixel;
    shape.version = sniffingVersion();
    shape.withLoader = m_loader != nullptr;
    shape.deblocking = m_loader ? m_loader->jpegDeblocking() : 0;
    const std::vector<uint8_t> movie = writeImageMovie(data, length, shape);
    streamData(movie.data(), int32_t(movie.size()), stop, true);
    return true;
}

void ScriptPlayer::wrapMp3AsMovie(const uint8_t* data, int32_t length)
{
    if (!data || length <= 0)
        return;
    // One wrapper serves the whole stream, because each result is appended to the same growing
    // movie.
    if (!m_mp3Stream)
        m_mp3Stream = std::make_unique<Mp3StreamWrapper>();
    const double clock = player() ? double(playerNowMs(*player())) : 0;
    const std::vector<uint8_t> movie = m_mp3Stream->wrap(data, length, sniffingVersion(), clock);
    bool stop = false;
    streamData(movie.data(), int32_t(movie.size()), stop, true);
}

// Settles whatever is still held when the load ends. The buffer is empty afterwards on every path.
void ScriptPlayer::finishSniffedData()
{
    if (m_refused) {
        m_sniffed.clear();
        return;
    }
    // Content that was never recognised gets its security context here, since sniff chooses one
    // only for a kind it finds.
    if (m_contentKind == ContentKind::Unknown)
        seams().chooseSecurityContext(*this);
    const int32_t imageType = imageMovieTypeOf(m_contentKind);
    if (imageType >= 0) {
        if (wrapImageAsMovie(m_sniffed.data(), m_sniffed.length(), imageType))
            advanceLoading();
    } else if (m_contentKind == ContentKind::Mp3Stream) {
        // sniff has already wrapped the stream's bytes, so only the advance is left.
        advanceLoading();
    } else if (!(m_loadFlags & (kLoadMp3Stream | kLoadMp3Sound)) && !m_sniffed.empty()) {
        // Bytes of no wrapped kind are tried as a movie in one piece, except on a sound load,
        // where they are dropped.
        bool stop = false;
        streamData(m_sniffed.data(), m_sniffed.length(), stop, true);
        if (!stop)
            advanceLoading();
    }
    m_sniffed.clear();
}

} // namespace coreplayer

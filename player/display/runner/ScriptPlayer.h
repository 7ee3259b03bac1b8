#pragma once
// One movie: its main timeline (the movie is its own) and what its
// timelines read of it - the version and header, the FileAttributes flags,
// how much has loaded, the character dictionary with its exports and font
// tables, the movies it loaded, and a pending import.
//
// This is the timeline half (ScriptPlayer.cpp). The loading half takes a
// load's pieces (ScriptPlayerLoading.cpp: the container, attributes and
// header stages) and decides start, completion, hold and unload
// (ScriptPlayerLifecycle.cpp); attachMovieBytes takes a movie as it stands
// in memory instead.

#include "player/display/runner/CharacterDictionary.h"
#include "player/display/runner/ScriptThread.h"
#include "player/loading/container/MovieHeader.h"
#include "player/loading/container/QvxLoadStatus.h"
#include "player/loading/sniff/ContentSignatures.h"
#include "player/loading/sniff/SniffBuffer.h"
#include "player/loading/support/QueryParameters.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace coreplayer {

class LoaderCallbacks;
class Mp3StreamWrapper;
class QvxContainerReader;
class ScriptPlayerHandle;

class ScriptPlayer : public SpriteThread {
public:
    // FileAttributes bits that let the platform hold the movie.
    static constexpr uint32_t kHoldBits = 0x4000 | 0x8000;
    static constexpr int32_t kNoImport = -1;
    // Load flags.
    static constexpr uint32_t kLoadIntoRoot = 0x08;
    static constexpr uint32_t kLoadMp3Stream = 0x0800;
    static constexpr uint32_t kLoadMp3Sound = 0x1000;
    // Hold mode that keeps arriving pieces.
    static constexpr int32_t kHoldPieces = 4;
    // FileAttributes bits.
    static constexpr uint32_t kAttributeTv3 = 0x08;
    static constexpr uint32_t kAttributesRan = 0x20;
    static constexpr uint32_t kAttributeNoReload = 0x01000000;
    // Clip events the loader delivers.
    static constexpr uint32_t kLoadClipEvent = 0x1;
    static constexpr uint32_t kDataClipEvent = 0x100;

    explicit ScriptPlayer(TimelineHost& host);
    ~ScriptPlayer() override;

    // ---- Bytes (the timeline half's entry) ----
    // Copies 'movie' (signature, header and tags, as the writer's
    // movieBytes gives it) of which the first 'available' bytes have
    // arrived; parses the header and counts the frames loaded. False when
    // the header is incomplete or the signature is not a movie's.
    bool attachMovieBytes(const uint8_t* movie, int32_t length, int32_t available);
    // More of the attached bytes have arrived.
    void setAvailable(int32_t available);

    // ---- The loading half: the network layer's calls, in this order ----
    // The response announced a length.
    void setBytesTotal(int32_t total);
    // Response headers (name, value); read by the text check and the start decision.
    void setResponseHeaders(std::vector<std::pair<std::string, std::string>> headers);
    void onOpen();
    // One arriving piece; 'preload' first loads the player's preload movies.
    void pushData(const uint8_t* data, int32_t length, bool preload = false);
    // Movie bytes into the container reader; 'stop' is set when the load must go no further.
    void streamData(const uint8_t* data, int32_t length, bool& stop, bool origin);
    // End of data for content still held for sniffing: held images and MP3
    // event sounds become a movie; anything else but a sound load goes to
    // the movie reader.
    void finishSniffedData();
    // ---- Response checks ----
    // The response asks that its body be saved (a Content-Disposition attachment).
    bool isAttachmentDownload() const;
    // True (refuse) for a nosniff response with a foreign Content-Type.
    bool checkMimeType() const;
    // Movie content for a Loader that forbids code import: the load is
    // refused (thrown or reported) and the Loader link cleared; 1 when refused.
    int32_t checkCodeImport();
    // The held image (or, for type 0, MP3 event sound) as a movie, streamed;
    // false when an image's header cannot be read.
    bool wrapImageAsMovie(const uint8_t* data, int32_t length, int32_t imageType);
    // A piece of a streamed MP3 sound: its complete frames become movie frames, streamed.
    void wrapMp3AsMovie(const uint8_t* data, int32_t length);
    // The streamed sound's state; null before the first piece.
    const Mp3StreamWrapper* mp3Stream() const { return m_mp3Stream.get(); }
    // The held bytes of a load whose kind is not decided yet.
    const SniffBuffer& sniffBuffer() const { return m_sniffed; }
    void streamComplete(bool success, int32_t variablesVersion);
    // While the network layer waits for a decision on the load.
    void hold(int32_t mode);
    void resumeHeld(bool granted);
    // Start decision (the root movie) or load event (others), after each piece.
    void advanceLoading();
    // Unloads: the movie returns to its created state and may load again.
    void resetMovie();

    // ---- The load's state ----
    QvxLoadStatus status() const { return m_status; }
    int32_t totalLength() const { return m_totalLength; }
    int32_t bytesAvailable() const { return dataLength(); }
    int32_t bytesReceived() const { return m_bytesReceived; }
    int32_t bytesTotal() const { return m_bytesTotal; }
    bool attributesDone() const { return m_attributesDone; }
    bool isOpened() const { return m_opened; }
    bool isComplete() const { return m_complete; }
    bool loadEventSent() const { return m_loadEventSent; }
    bool refused() const { return m_refused; }
    // The start decision said yes (the root movie, a load into the root, a window root).
    bool started() const { return m_started; }
    int32_t holdMode() const { return m_holdMode; }
    uint32_t loadFlags() const { return m_loadFlags; }
    void setLoadFlags(uint32_t flags) { m_loadFlags = flags; }
    bool isWindowRoot() const { return m_windowRoot; }
    void setWindowRoot(bool on) { m_windowRoot = on; }
    // The hidden movie of an extension's script library: it runs its VM
    // code and starts like a root (its first frame, with the blocks that
    // define its classes, runs as its data arrives), but it is no root.
    bool isExtensionLibrary() const { return m_extensionLibrary; }
    void setExtensionLibrary(bool on) { m_extensionLibrary = on; }
    // Content that would abort the player's content ends such a library
    // instead: it takes no more data, and its timelines act as closing.
    bool libraryAborted() const { return m_libraryAborted; }
    void abortLibrary()
    {
        m_libraryAborted = true;
        m_refused = true;
    }
    bool redirected() const { return m_redirected; }
    void setRedirected(bool on) { m_redirected = on; }
    const void* scriptDomain() const { return m_scriptDomain; }
    void setScriptDomain(const void* domain) { m_scriptDomain = domain; }
    LoaderCallbacks* loader() const { return m_loader; }
    void setLoader(LoaderCallbacks* loader) { m_loader = loader; }
    // The host's variables, then the request URL's query, decoded by the
    // attributes stage (LoaderInfo.parameters).
    const QueryParameterList& queryParameters() const { return m_parameters; }
    // The URL-encoded variables the host passes to a root movie (a loaded
    // movie takes only its URL's query); kept across loads.
    void setHostVariables(std::string variables) { m_hostVariables = std::move(variables); }
    // The movie is not the root and not a load its root accepts.
    bool isSecondaryMovie() const;
    // Width and height in pixels; false before the header or after a failure.
    bool getFrameSize(int32_t& width, int32_t& height) const;
    // Made on first use; holders add references.
    ScriptPlayerHandle* getHandle();

    // ---- What the timelines read ----
    int32_t version() const { return m_version; }
    void setVersion(int32_t version) { m_version = version; }
    bool headerParsed() const { return m_headerParsed; }
    const MovieHeader& header() const { return m_header; }
    uint32_t fileAttributes() const { return m_fileAttributes; }
    void setFileAttributes(uint32_t flags) { m_fileAttributes = flags; }
    bool runsVmCode() const { return m_runsVmCode; }
    void setRunsVmCode(bool on) { m_runsVmCode = on; }
    // The movie's VM code may not run (bytecode, scene data skipped).
    bool vmCodeBlocked() const { return m_vmCodeBlocked; }
    void setVmCodeBlocked(bool on) { m_vmCodeBlocked = on; }
    // The movie's own security context; its mark that the context runs VM
    // code (then legacy actions never run).
    const void* movieSecurityContext() const { return m_securityContext; }
    void setMovieSecurityContext(const void* context, bool runsVm)
    {
        m_securityContext = context;
        m_contextRunsVm = runsVm;
    }
    bool securityContextRunsVm() const { return m_contextRunsVm; }
    ContentKind contentKind() const { return m_contentKind; }
    void setContentKind(ContentKind kind) { m_contentKind = kind; }
    // An image load made into a movie.
    bool isImageMovie() const;
    bool isSoundLoad() const { return m_soundLoad; }
    bool isStreamedMp3() const { return m_streamedMp3; }
    void setSoundLoad(bool soundLoad, bool streamed)
    {
        m_soundLoad = soundLoad;
        m_streamedMp3 = streamed;
    }
    bool heldByPlatform() const { return m_held; }
    void setHeldByPlatform(bool held) { m_held = held; }
    // Complete frames of the main timeline that have arrived.
    int32_t framesLoaded() const { return m_framesLoaded; }
    void setFramesLoaded(int32_t frames) { m_framesLoaded = frames; }
    // The main timeline's limit: the last complete frame while data is
    // missing; once all of it is there, kAllFramesLoaded (the format's
    // frame limit), so that the timeline reaches its End tag whatever the
    // header's count says.
    static constexpr int32_t kAllFramesLoaded = 16000;
    int32_t lastLoadedFrame() const;
    bool fullyLoaded() const { return m_fullyLoaded; }
    bool failed() const { return m_failed; }
    void setFailed(bool on) { m_failed = on; }
    const std::string& url() const { return m_url; }
    void setUrl(std::string url) { m_url = std::move(url); }
    // The movie's id among the player's movies.
    int32_t movieId() const { return m_id; }
    // The first frame was reported to the movie's LoaderInfo.
    bool isInitSent() const { return m_initSent; }
    void markInitSent() { m_initSent = true; }
    bool jpegTablesRead() const { return m_jpegTablesRead; }
    void setJpegTablesRead() { m_jpegTablesRead = true; }
    const uint8_t* debugId() const { return m_hasDebugId ? m_debugId : nullptr; }
    void setDebugId(const uint8_t* id16);

    CharacterDictionary& dictionary() { return m_dictionary; }
    const CharacterDictionary& dictionary() const { return m_dictionary; }
    // 'free' as CharacterDictionary::remove.
    void removeCharacter(uint16_t id, bool free);

    // ---- Relatives ----
    // Movies this one loaded, in load order; a child names this movie as its parent.
    void addChildMovie(ScriptPlayer* child);
    void removeChildMovie(ScriptPlayer* child);
    const std::vector<ScriptPlayer*>& childMovies() const { return m_children; }

    // ---- Imports ----
    int32_t importSourceId() const { return m_importSource; }
    void setImportSourceId(int32_t id) { m_importSource = id; }
    bool importCheckRunning() const { return m_importCheckRunning; }
    bool importRefused() const { return m_importRefused; }
    void setImportCheckRunning(bool on) { m_importCheckRunning = on; }
    // Where the import tag's list of names lies in the buffer.
    void setImportList(int32_t start, int32_t end)
    {
        m_importListStart = start;
        m_importListEnd = end;
    }
    int32_t importListStart() const { return m_importListStart; }
    int32_t importListEnd() const { return m_importListEnd; }
    // Run before every tag: true when no import is pending (binding the
    // names when the source has become ready).
    bool importReady();
    // Checks, then binds the imports from 'source' (at once, or when the
    // cross-movie check answers).
    void resolveImports(ScriptPlayer& source);
    // Binds the imported names, moves the held actions back to the
    // player's queues and ends the wait; between a movie running VM code
    // and one running legacy code nothing binds and the import stays
    // pending for good (importRefused).
    void bindImports(ScriptPlayer& source);
    // The cross-movie check answered.
    void onImportPermission(ScriptPlayer& source, bool allowed);
    // An import tag made the movie wait (counted once among the player's imports).
    void startImportWait();
    // No import is pending any more: the held actions go back to the player's queues.
    void endImportWait();

    // ---- Fonts ----
    // The offset of the code table in a font's data span (after the
    // offset table's last glyph entry), or -1 when the span is too short.
    static int32_t fontCodeTableOffset(const MovieCharacter& font);
    // By name: exports, then (version 6 and later) the child movies, else the parent movie.
    SCharacter* findFontByName(const char* name) const;

    // ---- Exports ----
    // The symbol exported under 'name' by this movie, else by its parent
    // movies, nearest first; each movie compares names exactly below
    // version 6, in any letter case from 6. Null when none.
    MovieCharacter* findExportedSymbol(std::string_view name) const;

private:
    SCharacter* findExportedFont(const char* name, int32_t depth) const;
    bool isRootMovie() const;
    // The header once enough has arrived, then the frames that completed.
    void readHeaderAndCount(int32_t available);
    void takeContainerHeader();
    void attributesStage(bool origin, bool& stop);
    bool legacyLoadBlocked();
    void decodeParameters();
    // The start decision's readiness (plain and compressed bodies).
    bool readyToStart();
    // Held bytes of unknown content: a movie once its signature shows.
    void sniff(const uint8_t* data, int32_t length);
    void moviePath(const uint8_t* data, int32_t length);
    // The data path of a streamed MP3's movie, whose length is not known:
    // the pieces grow a buffer of the movie's own.
    void streamGrowingData(const uint8_t* data, int32_t length);
    void reportProgress(int32_t length);
    // The version sniffing and image movies go by: the root movie's, else this one's.
    int32_t sniffingVersion() const;
    bool imageSize(const uint8_t* data, int32_t length, ContentKind kind, int32_t& width, int32_t& height);
    void releaseMovieData();
    const std::string* responseHeader(const char* name) const;

    CharacterDictionary m_dictionary;
    MovieHeader m_header;
    int32_t m_version = 0;
    bool m_headerParsed = false;
    uint32_t m_fileAttributes = 0;
    bool m_runsVmCode = false;
    bool m_vmCodeBlocked = false;
    const void* m_securityContext = nullptr;
    bool m_contextRunsVm = false;
    ContentKind m_contentKind = ContentKind::Unknown;
    bool m_soundLoad = false;
    bool m_streamedMp3 = false;
    bool m_held = false;
    int32_t m_framesLoaded = 0;
    bool m_fullyLoaded = false;
    bool m_failed = false;
    std::string m_url;
    int32_t m_id = 0;
    bool m_initSent = false;
    bool m_jpegTablesRead = false;
    bool m_hasDebugId = false;
    uint8_t m_debugId[16] = {};
    int32_t m_totalLength = -1;
    int32_t m_countedTo = 0;
    std::vector<ScriptPlayer*> m_children;
    // ---- The loading half ----
    std::unique_ptr<QvxContainerReader> m_container;
    bool m_headerRead = false;   // a container header was accepted
    QvxLoadStatus m_status = QvxLoadStatus::Ok;
    int32_t m_bytesReceived = 0;
    int32_t m_bytesTotal = 0;
    SniffBuffer m_sniffed;
    std::unique_ptr<Mp3StreamWrapper> m_mp3Stream;
    // Where the next MP3 scan of the held bytes starts: the bytes before it were refused for good.
    int32_t m_mp3ScanFrom = 0;
    bool m_attributesDone = false;
    // The buffer of streamGrowingData while the load runs (the timeline's
    // parser owns it; m_totalLength is its room); null otherwise.
    uint8_t* m_growingBytes = nullptr;
    std::vector<std::pair<std::string, std::string>> m_responseHeaders;
    QueryParameterList m_parameters;
    std::string m_hostVariables;
    uint32_t m_loadFlags = 0;
    bool m_windowRoot = false;
    bool m_extensionLibrary = false;
    bool m_libraryAborted = false;
    bool m_redirected = false;
    const void* m_scriptDomain = nullptr;
    LoaderCallbacks* m_loader = nullptr;
    ScriptPlayerHandle* m_handleRecord = nullptr;
    int32_t m_holdMode = 0;
    std::vector<uint8_t> m_pending;
    bool m_completionPending = false;
    bool m_opened = false;
    bool m_complete = false;
    bool m_loadEventSent = false;
    bool m_refused = false;
    bool m_started = false;
    int32_t m_importSource = kNoImport;
    bool m_importCheckRunning = false;
    int32_t m_importListStart = 0;
    int32_t m_importListEnd = 0;
    bool m_importCounted = false;
    bool m_checkingImport = false;
    // The pending import was refused for good (its source runs the other engine).
    bool m_importRefused = false;

    friend class ScriptThread;
};

} // namespace coreplayer

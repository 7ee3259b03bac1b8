#pragma once
// The URL load behind a file download: it has no load target; it writes
// the response into a file through the file manager and reports open,
// progress, failure and completion to its receiver (the FileReference's
// transfer).
//
// Every URL the transfer reaches is checked against the cross-domain policy
// of the receiver's security context before its bytes are written: the
// request URL before the transfer starts, and the URL each response comes
// from. Bytes that arrive while a check runs are held in memory and written
// once it grants; a refusal writes nothing and reports -6. The held bytes
// are sized in 64 bits and capped (heldLimit, and the file size the
// destination's file system allows): past the cap the download ends with
// -7, so a server that keeps sending during a long check cannot exhaust
// memory or wrap a length.
//
// The bytes go to a temporary file beside the destination; only a finished
// transfer whose status is 200 moves it onto the destination. Any other
// end removes it, reporting -7.
//
// Main thread only.

#include "player/core/streams/CurlURLStreamProvider.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class CTFileHandle;
class CTFileManager;
}

namespace coreplayer {

class SecurityContext;
class StreamHost;
class StreamService;

// What hears a download: the transfer of a FileReference.
class DownloadReceiver {
public:
    static constexpr int32_t kPolicyRefused = -6;
    static constexpr int32_t kTransferFailed = -7;

    virtual ~DownloadReceiver() = default;
    // The stream is about to start ("open").
    virtual void downloadOpened() = 0;
    // A pending progress report: bytes written of the expected length.
    virtual void downloadProgress(int64_t written, int64_t expected) = 0;
    // The file is in place.
    virtual void downloadComplete() = 0;
    // kPolicyRefused or kTransferFailed.
    virtual void downloadFailed(int32_t code) = 0;
};

// The capacity the held bytes grow to: from 65536, by a quarter at a time
// until 'needed' fits, in 64 bits (saturating at the largest value).
uint64_t heldCapacityFor(uint64_t capacity, uint64_t needed);

// The file a download writes: a temporary file in the destination's folder,
// moved onto the destination by commit and removed otherwise.
class DownloadFileWriter {
public:
    // 'files' must outlive the writer.
    explicit DownloadFileWriter(const platform::CTFileManager& files);
    ~DownloadFileWriter();
    DownloadFileWriter(const DownloadFileWriter&) = delete;
    DownloadFileWriter& operator=(const DownloadFileWriter&) = delete;

    // Makes the temporary file for 'destination'; false when it cannot.
    bool open(const std::string& destination);
    bool isOpen() const { return m_handle != nullptr; }
    // Appends; false when the file cannot take the bytes (a full volume
    // included).
    bool write(const uint8_t* bytes, size_t length);
    // Closes the file and moves it onto 'destination' (replacing a file
    // there only with 'overwrite'); false, and the file removed, otherwise.
    bool commit(const std::string& destination, bool overwrite);
    const std::string& temporaryPath() const { return m_temporary; }

private:
    void discard();

    const platform::CTFileManager& m_files;
    std::unique_ptr<platform::CTFileHandle> m_handle;
    std::string m_temporary;
};

class DownloadURLStream final : public URLStreamProvider::Callback {
public:
    static constexpr uint64_t kHeldStart = 65536;
    static constexpr uint64_t kDefaultHeldLimit = uint64_t(1) << 30;

    struct Setup {
        UrlResolution url;
        // The request's variables, sent as its data.
        std::string body;
        bool hasBody = false;
        std::string method;
        std::string userAgent;
        uint32_t loadFlags = 0;
        // The file to write, and whether a file there is replaced.
        std::string destination;
        bool overwrite = true;
        // Whose policy decides; none: every URL passes.
        SecurityContext* context = nullptr;
        // Progress only while the status is 200.
        bool progressOnlyOn200 = false;
        uint64_t heldLimit = kDefaultHeldLimit;
    };

    // 'receiver' and 'files' must outlive the stream (or detach first).
    // 'service' queues the stream's provider (its player is the stream's);
    // 'loader' runs its transfer.
    DownloadURLStream(StreamService& service, StreamLoader& loader,
        const platform::CTFileManager& files, DownloadReceiver& receiver, Setup setup);
    ~DownloadURLStream() override;
    DownloadURLStream(const DownloadURLStream&) = delete;
    DownloadURLStream& operator=(const DownloadURLStream&) = delete;

    // Queues the stream with the player: the next processing of URL
    // streams reports "open" and checks the request URL; the transfer
    // starts once that check grants.
    void begin();
    // Stops the transfer; nothing more is reported.
    void cancel();
    // The receiver hears nothing more (it goes away).
    void detachReceiver() { m_receiver = nullptr; }

    CurlURLStreamProvider& provider() { return *m_provider; }
    bool policyPending() const { return m_policyPending; }
    uint64_t heldBytes() const { return m_held.size(); }
    uint64_t heldCapacity() const { return m_heldCapacity; }
    int64_t bytesWritten() const { return m_bytesWritten; }
    int64_t expectedLength() const { return m_expectedLength; }
    // The provider has delivered everything (its end came).
    bool transferEnded() const { return m_transferEnded; }
    // The download has ended: completed, failed or cancelled.
    bool ended() const { return m_ended; }
    const std::string& checkedURL() const { return m_checkedURL; }

    // ---- URLStreamProvider::Callback ----
    void start() override;
    bool mayStart() override;
    void setResponseHeaders(const HttpHeaders& headers, int32_t status) override;
    void onOpen(int64_t expectedLength) override;
    bool checkFinalURL(const std::string& url) override;
    void onData(const uint8_t* bytes, size_t length) override;
    void onComplete() override;
    void onError() override;

private:
    // Asks the player's cross-domain rules about 'url'; the answer reaches
    // policyDecided unless the stream has gone.
    void requestPolicy(const std::string& url, bool forResponse);
    void policyDecided(bool allowed, bool forResponse);
    // Holds bytes while a check runs; false (the download failed) past the cap.
    bool hold(const uint8_t* bytes, size_t length);
    void writeBlock(const uint8_t* bytes, size_t length);
    void reportProgress();
    void finish();
    bool commit();
    void fail(int32_t code);
    uint64_t heldLimit() const;

    StreamHost& m_host;
    StreamService& m_service;
    const platform::CTFileManager& m_files;
    DownloadReceiver* m_receiver;
    Setup m_setup;
    std::unique_ptr<CurlURLStreamProvider> m_provider;
    // Cleared by the destructor: a decision that comes later finds no stream.
    std::shared_ptr<DownloadURLStream*> m_self;

    std::unique_ptr<DownloadFileWriter> m_writer;
    bool m_writerReady = false;
    int64_t m_expectedLength = -1;
    bool m_policyPending = false;
    int32_t m_httpStatusCode = 0;
    std::string m_checkedURL;
    std::vector<uint8_t> m_held;
    uint64_t m_heldCapacity = 0;
    int64_t m_bytesWritten = 0;
    bool m_transferEnded = false;
    bool m_ended = false;
};

} // namespace coreplayer

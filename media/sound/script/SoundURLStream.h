#pragma once
// The URL load of a Sound: MP3 bytes appended to the Sound's own data as
// they arrive (the first frame found after any ID3v2 tag starts the
// definition, so channels started meanwhile begin then), "open", a
// "progress" for the announced length and after every piece, and at the end
// the sample count, "id3" for an ID3v1 tag, and "complete"; or "ioError".
//
// A request posting a body that may carry a file first asks for upload
// permission to the target (refused: "securityError" 2049, the stream
// detached); one with custom headers then asks whether their names may be
// sent there (refused: 2170); with checkPolicyFile the target's policy file
// is then asked for, and whatever it answers, the stream waits in the
// player's loader queue, which starts the transfer.
// A file request of local content outside the trusted sandboxes ends as a
// failed load when the player enforces its local sandboxes.
// Completion and failure release the transfer; the stream stays attached to
// its Sound until close or the Sound's end.

#include "net/script/requests/ScriptStreamCallback.h"

#include <cstdint>
#include <string>
#include <vector>

namespace coreplayer {

class SoundObject;

class SoundURLStream final : public ScriptStreamCallback {
public:
    SoundURLStream(CorePlayer& player, SoundObject& sound, SecurityContext* context);

    // The upload permission when 'upload' is set, the header permission for
    // 'headerNames' (none: at once), the policy file when 'checkPolicyFile'
    // is set, then the queue.
    void begin(const std::string& url, bool upload, const std::vector<std::string>& headerNames, bool checkPolicyFile);

    // ---- URLStreamProvider::Callback ----
    void start() override;
    void setResponseHeaders(const HttpHeaders&, int32_t) override { }
    void onOpen(int64_t expectedLength) override;
    bool checkFinalURL(const std::string& url) override;
    void onData(const uint8_t* bytes, size_t length) override;
    void onComplete() override;
    void onError() override;
    void onSecurityMessage(const std::string& text) override;

private:
    SoundObject* sound() const;
    // The permissions asked in turn before the transfer is queued.
    enum class Asking { Nothing, Upload, Headers, PolicyFile };

    // Asks the player's permission rules about the target: data access for
    // an upload or a policy preload with 'headerNames' empty, else whether
    // those names may be sent.
    void askPermission(Asking what, const std::vector<std::string>& headerNames);
    void permissionDecided(bool allowed);
    // The steps after the upload permission, and after the header permission.
    void askHeadersThenGoOn();
    void preloadPolicyThenQueue();
    // "securityError" with 'id' naming the caller's and 'target''s URLs; the stream is detached.
    void refuse(int32_t id, const std::string& target);

    std::string m_url;
    std::vector<std::string> m_headerNames;
    bool m_checkPolicyFile = false;
    Asking m_asking = Asking::Nothing;
    bool m_opened = false;
};

} // namespace coreplayer

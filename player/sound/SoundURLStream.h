#pragma once
// The URL load of a Sound: MP3 bytes appended to the Sound's own data as
// they arrive (the first frame found after any ID3v2 tag starts the
// definition, so channels started meanwhile begin then), "open", a
// "progress" for the announced length and after every piece, and at the end
// the sample count, "id3" for an ID3v1 tag, and "complete"; or "ioError".
//
// A request with custom headers first asks whether their names may be sent
// to the target (refused: "securityError" 2170, the stream detached); with
// checkPolicyFile the target's policy file is then asked for, and whatever
// it answers, the stream waits in the player's loader queue, which starts
// the transfer.
// Completion and failure release the transfer; the stream stays attached to
// its Sound until close or the Sound's end.

#include "player/net/script/ScriptStreamCallback.h"

#include <cstdint>
#include <string>
#include <vector>

namespace coreplayer {

class SoundObject;

class SoundURLStream final : public ScriptStreamCallback {
public:
    SoundURLStream(CorePlayer& player, SoundObject& sound, SecurityContext* context);

    // The header permission for 'headerNames' (none: at once), the policy
    // file when 'checkPolicyFile' is set, then the queue.
    void begin(const std::string& url, const std::vector<std::string>& headerNames, bool checkPolicyFile);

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
    // Asks the player's permission rules about the target: its policy file
    // with 'headerNames' empty, else whether those names may be sent.
    void askPermission(const std::vector<std::string>& headerNames);
    void permissionDecided(bool allowed);
    // The steps after the header permission.
    void preloadPolicyThenQueue();

    std::string m_url;
    bool m_checkPolicyFile = false;
    bool m_askingHeaders = false;
    bool m_opened = false;
};

} // namespace coreplayer

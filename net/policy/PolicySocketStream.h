#pragma once
// The connection that fetches one socket policy file: it sends
// "<policy-file-request/>" and a NUL byte (23 bytes) and reads the answer
// (PolicyAnswer) up to a NUL byte or the connection's end. A "tlssocket://"
// file is fetched over TLS, an "xmlsocket://" one over plain TCP.
//
// It belongs to the asynchronous-object manager (polled each tick, deleted
// once cancelled) and reports to its file's manager until it is detached:
// at its end, or when the file or the manager goes first.

#include "player/core/sockets/TLSSocketStream.h"
#include "net/policy/PolicyAnswer.h"

#include <cstdint>

namespace coreplayer {

class PolicyFile;
class PolicyFileManager;

class PolicySocketStream final : public TLSSocketStream {
public:
    static constexpr char kRequest[] = "<policy-file-request/>";   // sent with its NUL

    PolicySocketStream(CorePlayer* player, PolicyFileManager& manager, PolicyFile& file);
    // A file still fetching hears of the failure.
    ~PolicySocketStream() override;

    void onConnect(bool failed) override;
    void onData(int32_t error, const uint8_t* bytes, uint32_t length) override;
    void onClose() override;

    // The time-out: the fetch ends as failed.
    void abandon();
    // The file or the manager goes: nothing is reported any more.
    void detach();
    bool attached() const { return m_file != nullptr; }

private:
    // Detaches, then closes and cancels the connection.
    void release();
    void fail();

    PolicyFileManager* m_manager;
    PolicyFile* m_file;
    bool m_failed = false;
    bool m_finished = false;
    PolicyAnswer m_answer;
};

} // namespace coreplayer

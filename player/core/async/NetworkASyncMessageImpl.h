#pragma once
// One asynchronous message: work posted from any thread to run on the main
// thread against the object registered under its target id.

#include <cstdint>

namespace coreplayer {

class ASyncObject;

class NetworkASyncMessageImpl {
public:
    explicit NetworkASyncMessageImpl(int32_t targetId) : m_targetId(targetId) { }
    // Slot 1: the deleting destructor.
    virtual ~NetworkASyncMessageImpl() = default;
    NetworkASyncMessageImpl(const NetworkASyncMessageImpl&) = delete;
    NetworkASyncMessageImpl& operator=(const NetworkASyncMessageImpl&) = delete;

    // Slot 0: runs with the target, inside the player's entry guard.
    virtual void run(ASyncObject* target) = 0;

    int32_t targetId() const { return m_targetId; }

private:
    friend class MessageQueue;
    friend class ASyncObject;   // stamps the id of the object posting it
    NetworkASyncMessageImpl* m_next = nullptr;
    int32_t m_targetId;
};

} // namespace coreplayer

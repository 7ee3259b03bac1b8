#pragma once
// The answer of a socket policy connection as it arrives: the bytes up to
// a NUL byte or the connection's end, at most 20,480 bytes by the growth
// rule (a piece that would take the room given so far plus its length
// past 20,480 makes the answer too big, so one piece of exactly 20,480
// bytes into an empty buffer is accepted), and the first element checked
// once, as soon as the first piece is there.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace coreplayer {

class PolicyAnswer {
public:
    static constexpr uint32_t kMaxBytes = 20480;
    static constexpr uint32_t kGrowthStep = 1000;

    enum class Outcome { More, Complete, TooBig, NotPolicy, NoMemory };

    // 'looksLikePolicy' answers false once the text's first element is not
    // the policy root.
    explicit PolicyAnswer(std::function<bool(std::string_view)> looksLikePolicy)
        : m_looksLikePolicy(std::move(looksLikePolicy))
    {
    }

    // One piece: More while the answer goes on, Complete once a NUL came.
    Outcome append(const uint8_t* bytes, uint32_t length);
    // The text up to the first NUL (all of it when none came).
    std::string_view text() const;
    bool empty() const { return m_bytes.empty(); }
    bool terminated() const { return m_terminated; }
    uint32_t capacity() const { return m_capacity; }

private:
    std::function<bool(std::string_view)> m_looksLikePolicy;
    std::vector<uint8_t> m_bytes;
    uint32_t m_capacity = 0;
    bool m_rootChecked = false;
    bool m_terminated = false;
};

} // namespace coreplayer

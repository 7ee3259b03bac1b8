#pragma once
// Turns arriving pieces of a compressed movie body into movie bytes:
// Kind::Zlib inflates one zlib stream (window bits 15, no flushing), Kind::Lzma
// runs the raw LZMA1 decoder over the body "u32 compressed length, 5
// property bytes, data ended by an end marker". Each step reports success;
// a failure is final for the load.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace coreplayer {

class QvxDecompressor {
public:
    enum class Kind : uint32_t { Zlib = 0, Lzma = 1 };
    // LZMA bodies need a container of this version or later.
    static constexpr uint8_t kMinLzmaVersion = 13;
    static constexpr int kLzmaHeaderBytes = 9;

    // 'version' is the container's version byte; 'totalLength' bounds how far
    // back the LZMA decoder can look, so its dictionary is capped by it.
    [[nodiscard]] static std::unique_ptr<QvxDecompressor> create(Kind kind, uint8_t version, uint32_t totalLength);
    ~QvxDecompressor();
    QvxDecompressor(const QvxDecompressor&) = delete;
    QvxDecompressor& operator=(const QvxDecompressor&) = delete;

    Kind kind() const { return m_kind; }
    // Both write at most 'space' bytes to 'out' and set 'produced'.
    [[nodiscard]] bool inflateStep(const uint8_t* in, size_t length, uint8_t* out, size_t space, size_t& produced);
    [[nodiscard]] bool lzmaStep(const uint8_t* in, size_t length, uint8_t* out, size_t space, size_t& produced);
    [[nodiscard]] bool step(const uint8_t* in, size_t length, uint8_t* out, size_t space, size_t& produced)
    {
        return m_kind == Kind::Zlib ? inflateStep(in, length, out, space, produced) : lzmaStep(in, length, out, space, produced);
    }

private:
    struct State;
    QvxDecompressor(Kind kind, uint8_t version, uint32_t totalLength);
    bool startLzma();
    bool endsWithinScratch(bool finishing);
    // What one decoder outcome (see classify) means for the step.
    bool settle(int outcome, bool finishing);

    Kind m_kind;
    uint8_t m_version;
    uint32_t m_totalLength;
    std::unique_ptr<State> m_state;
    bool m_zlibEnded = false;
    size_t m_zlibLeftover = 0;
    uint8_t m_lzmaHeader[kLzmaHeaderBytes] = {};
    int m_lzmaHeaderCount = 0;
    uint32_t m_lzmaConsumed = 0;
    bool m_lzmaEnded = false;
    size_t m_scratchUsed = 0;   // bytes decoded past the output space
};

// The text check's byte rule: 'pending' carries the count of continuation
// bytes still owed from one run to the next. An empty run is valid.
[[nodiscard]] bool isValidUtf8Run(const uint8_t* bytes, size_t count, int32_t& pending);

} // namespace coreplayer

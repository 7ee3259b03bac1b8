#pragma once
// Regular expressions over raw byte buffers (no UTF-8 requirement: bodies
// carry binary files). Patterns are printf-style formats, so a caller can
// splice a quoted boundary into a pattern; every call compiles its pattern
// anew. Flags are letters: "i" caseless, "m" multi-line, "s" dot matches
// newline, "x" extended; any other letter fails the compile.
//
// Results: -1 is failure (bad arguments, a pattern that does not compile, a
// library error including a match limit hit, an allocation failure). Every
// match runs under limits on the matcher's calls and recursion depth, so no
// subject overflows the stack.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qorex {
class PcreRegex;
}

namespace qnet {

// Bytes owned through the regular-expression library's allocator.
class ByteBuffer {
public:
    ByteBuffer() = default;
    ~ByteBuffer();
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    const uint8_t* bytes() const { return m_bytes; }
    int32_t length() const { return m_length; }
    std::string text() const { return std::string(reinterpret_cast<const char*>(m_bytes), size_t(m_length)); }

    // Takes 'bytes' (from the library's allocator); the old bytes are freed.
    void adopt(uint8_t* bytes, int32_t length);
    // A copy; false (and empty) when it cannot be allocated.
    bool assign(const uint8_t* bytes, int32_t length);
    void clear();

private:
    uint8_t* m_bytes = nullptr;
    int32_t m_length = 0;
};

// Pieces of a split: capacity starts at 10 and grows by 10.
class PieceList {
public:
    static constexpr size_t kCapacityStep = 10;

    int32_t count() const { return int32_t(m_pieces.size()); }
    const ByteBuffer& at(int32_t index) const { return m_pieces[size_t(index)]; }
    size_t capacity() const { return m_pieces.capacity(); }
    // False when the copy cannot be allocated; a list too large for 32-bit
    // sizes ends the process through the collector's too-large signal.
    bool append(const uint8_t* bytes, int32_t length);
    void clear() { m_pieces.clear(); }

private:
    std::vector<ByteBuffer> m_pieces;
};

using CompiledPattern = std::unique_ptr<qorex::PcreRegex>;

// Up to 10 capture pairs in the library's layout, and the count of the last match.
struct BufferRegexMatch {
    int vector[30] {};
    int captures = 0;
};

// 1 compiled (into 'out'), 0 for an unknown flag or a compile error.
int bufferRegexCompile(const char* format, CompiledPattern& out, const char* flags, ...)
    __attribute__((format(printf, 1, 4)));

// 0 for length 0 or no match; on a match the capture count (1 + groups),
// also kept in 'match'; -1 on failure. 'compiled' (may be null) receives
// the pattern.
int bufferRegexMatch(const uint8_t* bytes, int32_t length, const char* format, const char* flags,
    CompiledPattern* compiled, BufferRegexMatch* match, ...) __attribute__((format(printf, 3, 7)));

// A copy of group 'index' of the last match in 'out' (old bytes freed): its
// length; -1 without a match, for an empty group or one that cannot be read.
int bufferRegexGroup(const uint8_t* bytes, const BufferRegexMatch& match, int index, ByteBuffer& out);

// Appends the pieces between matches to 'pieces' (an empty match steps one
// byte on): the number of pieces in the list, -1 on failure (pieces
// appended so far stay). Length 0 appends one empty piece.
int bufferRegexSplit(const uint8_t* bytes, int32_t length, const char* format, const char* flags,
    PieceList& pieces, ...) __attribute__((format(printf, 3, 6)));

// Every match replaced by 'replacement', the result in 'out': the number of
// replacements; 0 for length 0 ('out' emptied); -1 on failure.
int bufferRegexReplace(const uint8_t* bytes, int32_t length, const char* format, const char* flags,
    const uint8_t* replacement, int32_t replacementLength, ByteBuffer& out, ...) __attribute__((format(printf, 3, 8)));

// 'out' becomes a pattern matching the bytes literally: letters, digits and
// "_" as they are, other printable ASCII after a backslash, every other
// byte as "\x" and two upper-case hexadecimal digits. 1; -1 without bytes.
int bufferRegexQuote(const uint8_t* bytes, int32_t length, std::string* out);

} // namespace qnet

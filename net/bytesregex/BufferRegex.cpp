/*
 * Compiles a formatted pattern, runs it over a byte buffer and builds matching, splitting and
 * replacing on those two steps. Replacing is a split whose pieces are joined again with the
 * replacement between them. A match leaves only offsets in BufferRegexMatch, so a group must be
 * read with the same bytes that were matched. ByteBuffer memory comes from pcre_malloc or a PCRE
 * call and goes back through pcre_free, which lets buffers change owner without a copy.
 */
#include "net/bytesregex/BufferRegex.h"

#include "base/text/strings/PrintfText.h"
#include "gc/containers/ListGuard.h"
#include "vm/core/pcre/MatchLimits.h"
#include "vm/core/pcre/PcreRegex.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <pcre.h>

namespace qnet {

ByteBuffer::~ByteBuffer()
{
    clear();
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept : m_bytes(other.m_bytes), m_length(other.m_length)
{
    other.m_bytes = nullptr;
    other.m_length = 0;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept
{
    if (this != &other) {
        adopt(other.m_bytes, other.m_length);
        // Both objects now point at the same block, so the source must let go of it or it would be
        // freed twice.
        other.m_bytes = nullptr;
        other.m_length = 0;
    }
    return *this;
}

void ByteBuffer::adopt(uint8_t* bytes, int32_t length)
{
    // Adopting the block already held keeps it and only sets the length.
    if (m_bytes && m_bytes != bytes)
        pcre_free(m_bytes);
    m_bytes = bytes;
    m_length = bytes ? length : 0;
}

bool ByteBuffer::assign(const uint8_t* bytes, int32_t length)
{
    // The old bytes are freed before the copy, so 'bytes' must not point into this buffer.
    clear();
    if (length <= 0)
        return true;
    auto* copy = static_cast<uint8_t*>(pcre_malloc(size_t(length)));
    if (!copy)
        return false;
    std::memcpy(copy, bytes, size_t(length));
    adopt(copy, length);
    return true;
}

void ByteBuffer::clear()
{
    adopt(nullptr, 0);
}

bool PieceList::append(const uint8_t* bytes, int32_t length)
{
    try {
        if (m_pieces.size() == m_pieces.capacity()) {
            uint64_t grown = uint64_t(m_pieces.capacity()) + kCapacityStep;
            if (grown * sizeof(void*) > UINT32_MAX)
                KKgc::listTooLarge();
            // Reserving here keeps push_back from growing the vector by its own factor.
            m_pieces.reserve(size_t(grown));
        }
        ByteBuffer piece;
        if (!piece.assign(bytes, length))
            return false;
        m_pieces.push_back(std::move(piece));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

namespace {

// PCRE option bits of the flag letters; false for an unknown letter.
bool optionBits(const char* flags, int& bits)
{
    bits = 0;
    // Null or empty flags mean no options.
    for (const char* f = flags; f && *f; ++f) {
        switch (*f) {
        case 'i': bits |= PCRE_CASELESS; break;
        case 'm': bits |= PCRE_MULTILINE; break;
        case 's': bits |= PCRE_DOTALL; break;
        case 'x': bits |= PCRE_EXTENDED; break;
        default: return false;
        }
    }
    return true;
}

__attribute__((format(printf, 1, 0))) int compileFormatted(const char* format, CompiledPattern& out, const char* flags,
    va_list arguments)
{
    // Emptied first, so a failed compile leaves 'out' null and not holding an earlier pattern.
    out.reset();
    int bits = 0;
    if (!format || !optionBits(flags, bits))
        return 0;
    std::string pattern = base::vprintfText(format, arguments);
    auto regex = std::make_unique<qorex::PcreRegex>();
    const char* error = nullptr;
    int offset = 0;
    if (!regex->compile(pattern.c_str(), int32_t(pattern.size()), bits, &error, &offset))
        return 0;
    out = std::move(regex);
    return 1;
}

// 'vector' needs 30 ints: PCRE puts up to 10 offset pairs in the first 20 and uses the last 10 as
// workspace.
int execute(const qorex::PcreRegex& regex, const uint8_t* bytes, int32_t length, int32_t start, int* vector)
{
    qorex::MatchLimits limits = qorex::MatchLimits::forCallingThread();
    return regex.exec(reinterpret_cast<const char*>(bytes), length, start, 0, vector, 30, limits.matchCalls,
        limits.recursionDepth);
}

// The split loop: 'pieces' gets every piece; the list's count, or -1.
__attribute__((format(printf, 3, 0))) int splitFormatted(const uint8_t* bytes, int32_t length, const char* format,
    const char* flags, PieceList& pieces, va_list arguments)
{
    if (length < 0 || (length > 0 && !bytes))
        return -1;
    // The pattern is not compiled for an empty subject, so a bad one goes unreported here.
    if (length == 0)
        return pieces.append(nullptr, 0) ? pieces.count() : -1;
    CompiledPattern regex;
    if (!compileFormatted(format, regex, flags, arguments))
        return -1;
    int vector[30];
    int32_t last = 0;    // start of the next piece
    int32_t from = 0;    // where the next search starts
    while (from <= length) {
        // The whole subject is passed with a start offset, not a moved pointer, so that anchors
        // and lookbehind still see the bytes before 'from'.
        int rc = execute(*regex, bytes, length, from, vector);
        if (rc == PCRE_ERROR_NOMATCH)
            break;
        if (rc < 0)
            return -1;
        int32_t start = vector[0], end = vector[1];
        // An empty match at the very end splits nothing; taking it would add one more empty piece.
        if (start == end && start >= length)
            break;
        if (!pieces.append(bytes + last, start - last))
            return -1;
        last = end;
        // Without the extra byte the same empty match would be found forever. An empty pattern
        // over "ab" matches at 0 and 1 and gives the pieces "", "a" and "b".
        from = start == end ? end + 1 : end;   // an empty match steps one byte on
    }
    // The rest after the last match is a piece even when empty: "a,b," split at "," gives "a", "b"
    // and "".
    return pieces.append(bytes + last, length - last) ? pieces.count() : -1;
}

} // namespace

int bufferRegexCompile(const char* format, CompiledPattern& out, const char* flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    int rc = compileFormatted(format, out, flags, arguments);
    va_end(arguments);
    return rc;
}

int bufferRegexMatch(const uint8_t* bytes, int32_t length, const char* format, const char* flags,
    CompiledPattern* compiled, BufferRegexMatch* match, ...)
{
    // Comes before the argument checks, so null bytes with length 0 count as no match, not as a
    // failure.
    if (length == 0)
        return 0;
    if (!bytes || length < 0 || !format || !*format || !match)
        return -1;
    va_list arguments;
    va_start(arguments, match);
    CompiledPattern regex;
    int ok = compileFormatted(format, regex, flags, arguments);
    va_end(arguments);
    if (!ok)
        return -1;
    // Cleared before the search, so that bufferRegexGroup finds no match if this one fails.
    match->captures = 0;
    int rc = execute(*regex, bytes, length, 0, match->vector);
    // The caller gets the pattern even when nothing matched or the search failed.
    if (compiled)
        *compiled = std::move(regex);
    // PCRE's -1 is "no match"; the codes below it are errors.
    if (rc < -1)
        return -1;
    if (rc <= 0)
        return 0;
    match->captures = rc;
    return rc;
}

int bufferRegexGroup(const uint8_t* bytes, const BufferRegexMatch& match, int index, ByteBuffer& out)
{
    if (!bytes || match.captures <= 0)
        return -1;
    const char* copy = nullptr;
    int length = pcre_get_substring(reinterpret_cast<const char*>(bytes), const_cast<int*>(match.vector),
        match.captures, index, &copy);
    // PCRE allocates a string for an empty group too, so it has to be freed here although the call
    // reports -1.
    if (length <= 0) {
        if (copy)
            pcre_free_substring(copy);
        return -1;
    }
    out.adopt(reinterpret_cast<uint8_t*>(const_cast<char*>(copy)), length);
    return length;
}

int bufferRegexSplit(const uint8_t* bytes, int32_t length, const char* format, const char* flags,
    PieceList& pieces, ...)
{
    va_list arguments;
    va_start(arguments, pieces);
    int rc = splitFormatted(bytes, length, format, flags, pieces, arguments);
    va_end(arguments);
    return rc;
}

int bufferRegexReplace(const uint8_t* bytes, int32_t length, const char* format, const char* flags,
    const uint8_t* replacement, int32_t replacementLength, ByteBuffer& out, ...)
{
    if (length == 0) {
        out.clear();
        return 0;
    }
    if (replacementLength < 0 || (replacementLength > 0 && !replacement))
        return -1;
    PieceList pieces;
    va_list arguments;
    va_start(arguments, out);
    int count = splitFormatted(bytes, length, format, flags, pieces, arguments);
    va_end(arguments);
    if (count < 0)
        return -1;
    // n pieces have n - 1 matches between them: "a,b,c" with "," replaced by "--" gives 3 pieces
    // and 2 * 2 + 3 = 7 bytes. The sum is 64-bit so that it can be checked before it is narrowed.
    uint64_t total = uint64_t(replacementLength) * uint64_t(count - 1);
    for (int32_t i = 0; i < count; ++i)
        total += uint64_t(pieces.at(i).length());
    if (total > INT32_MAX)
        return -1;
    // At least 1 byte is asked for, because an allocator may answer a request for 0 with null,
    // which would look like a failure.
    auto* joined = static_cast<uint8_t*>(pcre_malloc(total ? size_t(total) : 1));
    if (!joined)
        return -1;
    size_t at = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0 && replacementLength > 0) {
            std::memcpy(joined + at, replacement, size_t(replacementLength));
            at += size_t(replacementLength);
        }
        const ByteBuffer& piece = pieces.at(i);
        if (piece.length() > 0) {
            std::memcpy(joined + at, piece.bytes(), size_t(piece.length()));
            at += size_t(piece.length());
        }
    }
    // Done last, so 'out' keeps its old bytes on failure, and for a non-empty subject 'bytes' or
    // 'replacement' may lie inside 'out'.
    out.adopt(joined, int32_t(total));
    return count - 1;
}

int bufferRegexQuote(const uint8_t* bytes, int32_t length, std::string* out)
{
    if (!out || (!bytes && length > 0) || length < 0)
        return -1;
    static constexpr char kHex[] = "0123456789ABCDEF";
    out->clear();
    for (int32_t i = 0; i < length; ++i) {
        uint8_t b = bytes[i];
        // Letters and digits must stay bare, since a backslash would give them a meaning: "\d"
        // matches any digit.
        bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_';
        if (plain) {
            out->push_back(char(b));
        } else if (b >= 0x20 && b <= 0x7E) {
            out->push_back('\\');
            // A "%" comes out as "\%", so the quoted text belongs among a format's arguments, not
            // in the format itself.
            out->push_back(char(b));
        } else {
            *out += "\\x";
            // Both digits are written even for small bytes, so a digit that follows is not read
            // into the escape: byte 10 and then "1" give "\x0A1".
            out->push_back(kHex[b >> 4]);
            out->push_back(kHex[b & 15]);
        }
    }
    return 1;
}

} // namespace qnet

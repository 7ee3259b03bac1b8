#pragma once
// Helpers of the font engine tests: big-endian byte building, an sfnt
// assembler for small hand-made fonts, the fixture fonts the build writes
// with fontTools, and an engine context that fails its n-th allocation.

#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/tables/FontTableReader.h"
#include "text/engine/fonts/tables/FontTableSource.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace fontengine::testing {

// Appends big-endian values.
struct Bytes {
    std::vector<uint8_t> data;

    Bytes& u8(uint32_t v)
    {
        data.push_back(uint8_t(v));
        return *this;
    }
    Bytes& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    Bytes& u24(uint32_t v) { return u8(v >> 16).u16(v); }
    Bytes& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    Bytes& tag(const char (&t)[5]) { return u8(t[0]).u8(t[1]).u8(t[2]).u8(t[3]); }
    Bytes& zeros(size_t n)
    {
        data.insert(data.end(), n, 0);
        return *this;
    }
    Bytes& append(const std::vector<uint8_t>& more)
    {
        data.insert(data.end(), more.begin(), more.end());
        return *this;
    }
    uint32_t size() const { return uint32_t(data.size()); }
};

// One sfnt with the given tables (tag order as given; offsets 4-aligned).
inline std::vector<uint8_t> makeSfnt(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& tables,
                                     uint32_t version = 0x00010000)
{
    Bytes out;
    out.u32(version).u16(uint32_t(tables.size())).u16(0).u16(0).u16(0);
    uint32_t offset = 12 + 16 * uint32_t(tables.size());
    std::vector<uint32_t> offsets;
    for (const auto& [tag, bytes] : tables) {
        offsets.push_back(offset);
        offset += (uint32_t(bytes.size()) + 3) & ~3u;
    }
    for (size_t i = 0; i < tables.size(); ++i) {
        const std::string& tag = tables[i].first;
        for (int k = 0; k < 4; ++k)
            out.u8(uint8_t(tag[k]));
        out.u32(0).u32(offsets[i]).u32(uint32_t(tables[i].second.size()));
    }
    for (const auto& [tag, bytes] : tables) {
        out.append(bytes);
        while (out.size() % 4)
            out.u8(0);
    }
    return out.data;
}

inline std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A fixture font the build wrote with fontTools, and its expected mapping.
inline std::string fixturePath(const std::string& name) { return std::string(FONT_FIXTURE_DIR) + "/" + name; }

inline std::map<uint32_t, uint16_t> readExpectedCmap(const std::string& name)
{
    std::map<uint32_t, uint16_t> mapping;
    std::ifstream file(fixturePath(name + ".expected"));
    uint32_t cp, glyph;
    while (file >> cp >> glyph)
        mapping[cp] = uint16_t(glyph);
    return mapping;
}

// A memory table reader over bytes it owns. 'error' is the word the
// reader's and its users' failures go to.
struct MemoryTable {
    explicit MemoryTable(std::vector<uint8_t> data) : bytes(std::move(data))
    {
        reader = FontTableReader::createFromMemory(systemHeapContext(), &error, bytes.data(), int32_t(bytes.size()));
    }
    ~MemoryTable() { reader->release(); }
    MemoryTable(const MemoryTable&) = delete;
    MemoryTable& operator=(const MemoryTable&) = delete;
    std::vector<uint8_t> bytes;
    uint32_t error = 0;
    FontTableReader* reader;
};

// A face over font bytes (or a fixture font), closed with its source.
struct OpenedFace {
    explicit OpenedFace(std::vector<uint8_t> data, const FaceStyle* style = nullptr,
                        FontEngineContext* context = systemHeapContext())
        : bytes(std::move(data))
    {
        source = FontTableSource::createFromMemory(context, &error, bytes.data(), uint32_t(bytes.size()), 4, nullptr);
        if (!error)
            face = FontFace::open(context, &error, source, 0, style);
    }
    explicit OpenedFace(const std::string& fixture, const FaceStyle* style = nullptr)
        : OpenedFace(readFile(fixturePath(fixture + ".otf")), style) {}
    ~OpenedFace()
    {
        FontFace::close(face);
        if (source)
            source->destroy(source);
    }
    std::vector<uint8_t> bytes;
    uint32_t error = 0;
    FontTableSource* source = nullptr;
    FontFace* face = nullptr;
};

// An engine context over the C heap whose allocations fail from the n-th on
// (counting from 0; -1: never), counting what is still allocated.
struct FailingContext {
    FontEngineContext context{};
    int64_t failAt = -1;
    int64_t calls = 0;
    int64_t live = 0;

    FailingContext()
    {
        context.user = this;
        context.allocate = [](FontEngineContext* c, size_t bytes) -> void* {
            auto* self = static_cast<FailingContext*>(c->user);
            if (self->failAt >= 0 && self->calls++ >= self->failAt)
                return nullptr;
            ++self->live;
            return std::malloc(bytes ? bytes : 1);
        };
        context.reallocate = [](FontEngineContext* c, void* block, size_t bytes) -> void* {
            auto* self = static_cast<FailingContext*>(c->user);
            if (self->failAt >= 0 && self->calls++ >= self->failAt)
                return nullptr;
            if (!block)
                ++self->live;
            return std::realloc(block, bytes ? bytes : 1);
        };
        context.free = [](FontEngineContext* c, void* block) {
            auto* self = static_cast<FailingContext*>(c->user);
            if (block)
                --self->live;
            std::free(block);
        };
    }
    FontEngineContext* get() { return &context; }
};

struct ErrorParts {
    uint32_t module, kind, site;
    bool operator==(const ErrorParts&) const = default;
};
inline void PrintTo(const ErrorParts& p, std::ostream* out)
{
    *out << "module=" << p.module << " kind=" << p.kind << " site=" << p.site;
}
inline ErrorParts parts(uint32_t code) { return {errorModule(code), errorKind(code), errorSite(code)}; }

} // namespace fontengine::testing

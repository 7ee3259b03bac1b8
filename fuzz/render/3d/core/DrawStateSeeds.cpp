// Writes the draw-state fuzzer's corpus: render_3d_draw_state_fuzz_seeds <dir>.
// Each seed is a scene encoded in the order the input runner reads it: a
// draw that passes (one triangle over one float3 stream), one sampling a
// texture, and one for each failure the checks order matters for: no back
// buffer, not cleared, no program, no index buffer, too many triangles,
// too few indices, too few vertices, a stream set but unused or used but
// unset, a sampled render target, samplers 5 and 2 sharing a texture with
// other properties, a cube texture that repeats, a rectangle texture with
// mip mapping, and a render target in slot 1 of a baseline context. The
// writer runs every seed and fails when one does not give its outcome, so
// the corpus cannot drift from the runner's layout unnoticed.

#include "fuzz/render/3d/core/DrawStateInput.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using render::fuzz::DrawStateOutcome;

struct TextureSpec {
    uint8_t format = 1;
    uint8_t edgeExponent = 3;
    bool renderTarget = false;
    uint8_t kind = 0;         // 0 2D, 1 cube, 2 rectangle, 3 video
    uint8_t heightExponent = 3;   // 2D
    uint8_t streaming = 0;        // 2D and cube
    uint8_t extraHeight = 0;      // rectangle
    bool levelsDefined = true;
    bool cleared = false;
};

struct SamplerSpec {
    bool declared = false;     // a sampler register of the fragment program
    uint32_t field = 0;        // nibbles: read mode, dimension, special, wrap, mip filter, filter
    int texture = -1;          // index into the scene's textures, -1 none
    uint8_t wrap = 0, filter = 0, mipFilter = 0;
};

struct StreamSpec {
    uint16_t vertices = 3;
    uint8_t dwordsPerVertex = 3;
    uint8_t instances = 0;
    uint16_t uploaded = 3;
    uint8_t formatIndex = 3;   // float3
};

struct TargetSpec {
    int texture = 0;
    bool depthAndStencil = false;
};

struct Scene {
    uint8_t profileByte = 4;   // profile 3
    uint16_t behaviourFlags = 0;
    uint8_t contentVersion = 40;
    bool backBuffer = true;
    uint8_t clearMask = 7;
    std::vector<TextureSpec> textures;
    bool programUploaded = true;
    SamplerSpec samplers[16];
    uint8_t outputMasks[4] = { 0xF, 0, 0, 0 };
    uint16_t readAttributes = 1;   // attribute i read when bit i is set
    bool programSet = true;
    uint16_t indexCount = 3;
    uint16_t indicesUploaded = 3;
    std::vector<uint16_t> indices = { 0, 1, 2 };
    std::optional<StreamSpec> streams[16] = { StreamSpec {} };
    std::optional<TargetSpec> targets[4];
    bool draw = true;
    bool indexBufferSet = true;
    int32_t triangles = 1;
    int32_t firstIndex = 0;
};

class Encoder {
public:
    void u8(uint32_t v) { m_bytes.push_back(uint8_t(v)); }
    void u16(uint32_t v) { u8(v & 0xFF); u8(v >> 8); }
    void i32(int32_t v) { u16(uint32_t(v) & 0xFFFF); u16(uint32_t(v) >> 16); }
    void small(int32_t v)
    {
        if (v >= -8 && v <= 247) {
            u8(1);
            u8(uint32_t(v + 8));
        } else {
            u8(0);
            i32(v);
        }
    }
    // The byte that picks texture 'index' of 'count' (none for -1).
    void pick(int index, size_t count)
    {
        if (index < 0) {
            u8(0);
            return;
        }
        for (uint32_t b = 1; b < 256; ++b)
            if (b % 4 != 0 && b % count == size_t(index)) {
                u8(b);
                return;
            }
    }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

std::vector<uint8_t> encode(const Scene& s)
{
    Encoder e;
    e.u8(s.profileByte);
    e.u16(s.behaviourFlags);
    e.u8(s.contentVersion);
    e.u8(s.backBuffer ? 1 : 0);
    if (s.backBuffer) {
        e.u8(0);   // 32 x 32
        e.u8(0);
        e.u8(0);   // no anti-aliasing
        e.u8(0);   // no depth and stencil
    }
    e.u8(s.clearMask);
    e.u8(uint32_t(s.textures.size()));
    for (const TextureSpec& t : s.textures) {
        e.u8(t.format);
        e.u8(t.edgeExponent);
        e.u8(t.renderTarget);
        e.u8(t.kind);
        if (t.kind == 0) {
            e.u8(t.heightExponent);
            e.u8(t.streaming);
        } else if (t.kind == 1) {
            e.u8(t.streaming);
        } else if (t.kind == 2) {
            e.u8(t.extraHeight);
        }
        e.u8(t.levelsDefined);
        if (t.levelsDefined)
            e.u8(0);   // face 0
        e.u8(t.cleared);
    }
    e.u8(s.programUploaded ? 1 : 0);
    if (s.programUploaded) {
        for (int i = 0; i < 16; ++i) {
            const SamplerSpec& k = s.samplers[i];
            e.u16(uint32_t(i));
            e.u8(0);   // no lod bias
            e.u8(k.declared);
            e.u16(k.field & 0xFFFF);
            e.u8(k.field >> 16);
        }
        for (uint8_t mask : s.outputMasks)
            e.u8(mask);
        e.u8(0);   // no depth output
        for (int i = 0; i < 16; ++i)
            e.u8((s.readAttributes >> i) & 1);
    }
    e.u8(s.programSet ? 1 : 0);
    e.u16(s.indexCount);
    e.u16(0);
    e.u16(s.indicesUploaded);
    for (uint16_t i = 0; i < s.indexCount; ++i)
        e.u16(i < s.indices.size() ? s.indices[i] : 0);
    e.u16(uint32_t(s.indices.size()));
    for (const std::optional<StreamSpec>& stream : s.streams) {
        e.u8(stream ? 1 : 0);
        if (!stream)
            continue;
        e.u16(stream->vertices);
        e.u8(stream->dwordsPerVertex);
        e.u8(stream->instances);
        e.u16(0);
        e.u16(stream->uploaded);
        e.small(0);
        e.u8(stream->formatIndex);
    }
    for (const SamplerSpec& k : s.samplers) {
        e.pick(k.texture, s.textures.size());
        e.u8(k.wrap);
        e.u8(k.filter);
        e.u8(k.mipFilter);
    }
    for (const std::optional<TargetSpec>& target : s.targets) {
        e.u8(target ? 1 : 0);
        if (!target)
            continue;
        e.pick(target->texture, s.textures.size());
        e.u8(target->depthAndStencil);
        e.u8(0);   // face 0
        e.u8(0);   // no anti-aliasing
    }
    for (int i = 0; i < 4; ++i)
        e.small(0);   // no scissor
    e.u8(s.draw ? 1 : 0);
    e.u8(s.indexBufferSet ? 1 : 0);
    e.small(s.triangles);
    e.small(s.firstIndex);
    e.small(0);
    return e.bytes();
}

// A 2D texture sampled by 'sampler' with the plain 2D declaration.
Scene sampling(int sampler)
{
    Scene s;
    s.textures.push_back({});
    s.samplers[sampler].declared = true;
    s.samplers[sampler].texture = 0;
    return s;
}

struct Seed {
    const char* name;
    Scene scene;
    int32_t id;   // 0: the draw passes
    std::vector<std::string> args;
};

std::vector<Seed> seeds()
{
    std::vector<Seed> out;
    out.push_back({ "passes", Scene {}, 0, {} });
    out.push_back({ "samples-a-texture", sampling(0), 0, {} });

    Scene s;
    s.backBuffer = false;
    out.push_back({ "no-back-buffer", s, 3698, {} });
    s = {};
    s.clearMask = 0;
    out.push_back({ "not-cleared", s, 3692, {} });
    s = {};
    s.programSet = false;
    out.push_back({ "no-program", s, 3600, {} });
    s = {};
    s.indexBufferSet = false;
    out.push_back({ "no-index-buffer", s, 3601, {} });
    s = {};
    s.triangles = 16777216;
    out.push_back({ "too-many-triangles", s, 3602, { "16777216", "0" } });
    s = {};
    s.triangles = 2;
    out.push_back({ "one-past-the-indices", s, 3603, { "2", "0", "3" } });
    s = {};
    s.streams[0]->vertices = 2;
    out.push_back({ "too-few-vertices", s, 3609, { "0" } });
    s = {};
    s.readAttributes = 0;
    out.push_back({ "stream-not-read", s, 3607, { "0" } });
    s = {};
    s.readAttributes = 3;
    out.push_back({ "stream-not-set", s, 3611, { "1" } });

    s = sampling(0);
    s.profileByte = 3;   // profile 2: no clear needed for a texture target
    s.textures[0].renderTarget = true;
    s.targets[0] = TargetSpec {};
    out.push_back({ "sampled-render-target", s, 3604, { "0" } });

    s = sampling(2);
    s.samplers[5] = s.samplers[2];
    s.samplers[5].filter = 1;
    out.push_back({ "samplers-differ", s, 3695, { "5", "2" } });

    s = sampling(0);
    s.textures[0].kind = 1;
    s.samplers[0].field = 0x10;   // a cube declaration
    s.samplers[0].wrap = 1;
    out.push_back({ "cube-repeats", s, 3753, {} });

    s = sampling(0);
    s.textures[0].kind = 2;
    s.textures[0].renderTarget = true;
    s.samplers[0].mipFilter = 1;
    out.push_back({ "rectangle-mipmaps", s, 3755, { "0" } });

    s = {};
    s.profileByte = 3;   // profile 2
    TextureSpec target;
    target.renderTarget = true;
    s.textures = { target, target };
    s.targets[0] = TargetSpec {};
    s.targets[1] = TargetSpec {};
    s.targets[1]->texture = 1;
    out.push_back({ "second-target-on-baseline", s, 3779, {} });
    s.contentVersion = 29;
    out.push_back({ "second-target-on-old-content", s, 3724, {} });
    return out;
}

std::string describe(const DrawStateOutcome& o)
{
    std::string text = o.raisedId ? std::to_string(o.raisedId) : std::string("passes");
    for (const std::string& a : o.args)
        text += " \"" + a + "\"";
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_3d_draw_state_fuzz_seeds <dir>\n");
        return 2;
    }
    int faults = 0;
    for (const Seed& seed : seeds()) {
        const std::vector<uint8_t> bytes = encode(seed.scene);
        const DrawStateOutcome outcome = render::fuzz::runDrawStateInput(bytes.data(), bytes.size());
        DrawStateOutcome wanted;
        wanted.raisedId = seed.id;
        wanted.args = seed.args;
        if (!outcome.agrees() || outcome.raisedId != seed.id || (seed.id && outcome.args != seed.args)) {
            std::fprintf(stderr, "render_3d_draw_state_fuzz_seeds: %s gives %s, not %s\n", seed.name,
                         describe(outcome).c_str(), describe(wanted).c_str());
            ++faults;
            continue;
        }
        std::ofstream out(std::string(argv[1]) + "/" + seed.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "render_3d_draw_state_fuzz_seeds: cannot write %s\n", seed.name);
            ++faults;
        }
    }
    return faults ? 1 : 0;
}

// The creation methods of a Context3D: index and vertex buffers, programs
// and the four texture kinds. Each checks its arguments in a fixed order,
// has the core admit one more resource of its kind with its bytes, then
// makes the script object over the core's new resource and records the call.

#include "player/core/player/CorePlayer.h"
#include "player/core/player/PlayerFacts.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "render/3d/core/RenderContext3D.h"
#include "render/3d/core/ResourceCores3D.h"
#include "render/3d/core/TextureFormatInfo.h"
#include "render/3d/script/Buffer3DObjects.h"
#include "render/3d/script/Context3DErrorIds.h"
#include "render/3d/script/Context3DNames.h"
#include "render/3d/script/Context3DObject.h"
#include "render/3d/script/PlayerContext3DTelemetry.h"
#include "render/3d/script/Program3DObject.h"
#include "render/3d/script/Texture3DObjects.h"
#include "scriptblocks/player/ids/Context3DIds.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace coreplayer {

using namespace qorex;
using namespace context3d_errors;
namespace ResourceKind = render::ResourceKind;
using render::TextureCore3D;
using render::TextureFormatInfo;
namespace ids = qorex::scriptblocks::player;

namespace {

// An exclusive bound: 983039 indices are the most a buffer can have.
constexpr int32_t kMaxIndices = 983040;   // 0xF0000
// Also exclusive, so 65535 vertices pass and 65536 do not.
constexpr int32_t kMaxVertices = 65536;
// Inclusive, unlike the two bounds above: 64 words per vertex are accepted.
constexpr int32_t kMaxData32PerVertex = 64;
// Compared for equality, so no other profile number gets instanced vertex buffers.
constexpr int32_t kProfileStandardExtended = 5;

} // namespace

// Records set on the class win over the player's telemetry. The result is null when neither the
// class nor a player supplies any.
Context3DRecords* Context3DClass::recordsFor(const CorePlayer* player) const
{
    if (m_records)
        return m_records;
    return player ? playerContext3DTelemetry(*player).records : nullptr;
}

// Looks at the class on each call, so records set there later take effect at once; otherwise the
// ones this object holds are used.
Context3DRecords* Context3DObject::records() const
{
    auto* cls = static_cast<Context3DClass*>(top()->playerClass(ids::classes::Context3D::id));
    Context3DRecords* own = cls ? cls->records() : nullptr;
    return own ? own : m_playerRecords;
}

// Covers both the disposed flag and a missing core, so the methods below may use m_core freely
// once this has returned.
void Context3DObject::checkNotDisposed()
{
    if (m_disposed || !m_core)
        top()->throwError(kDisposed);
}

// Reserves one resource of 'kind' with its bytes, or raises the limit error. Callers run it after
// their argument checks, so that a rejected argument leaves nothing reserved.
void Context3DObject::admit(int32_t kind, uint32_t bytes)
{
    if (!m_core->reserve(kind, bytes))
        top()->throwError(kResourceLimit);
}

// Converts the usage string while a guard holds the reservation just made. 'kind' and 'bytes' must
// be the values given to admit, or the release would not balance it.
int32_t Context3DObject::bufferUsageAfterAdmission(int32_t kind, uint32_t bytes, String* bufferUsage)
{
    // A refused string must not keep the admission it came after.
    struct Release {
        render::RenderContext3D* core;
        int32_t kind;
        uint32_t bytes;
        bool armed = true;
        ~Release()
        {
            // Runs when the conversion below raises and this scope is left; on success the guard
            // has been disarmed and the reservation stays.
            if (armed)
                core->release(kind, bytes);
        }
    } release { m_core.get(), kind, bytes };
    const int32_t usage = top()->enumStringToInt(context3d_names::kBufferUsages, "bufferUsage", bufferUsage);
    release.armed = false;
    return usage;
}

// The order of the checks decides which error a script sees: disposed, negative, too big, zero,
// resource limit, then a bad usage string.
IndexBuffer3DObject* Context3DObject::createIndexBuffer(int32_t numIndices, String* bufferUsage)
{
    checkNotDisposed();
    PlayerToplevel* t = top();
    if (numIndices < 0)
        t->throwError(kInvalidParameter);
    if (numIndices >= kMaxIndices)
        t->throwArgumentError(kBufferTooBig);
    if (numIndices == 0)
        t->throwArgumentError(kBufferZeroSize);
    // Two bytes per index; the largest count gives 1966078 bytes, so the product cannot overflow.
    const uint32_t bytes = uint32_t(numIndices) * 2;
    admit(ResourceKind::kIndexBuffer, bytes);
    const int32_t usage = bufferUsageAfterAdmission(ResourceKind::kIndexBuffer, bytes, bufferUsage);
    render::IndexBufferCore3D* core = m_core->createIndexBuffer(numIndices, usage);
    // Made before the core is tested, so that a core that exists but is not valid already has an
    // owner when the error is raised.
    IndexBuffer3DObject* object = IndexBuffer3DObject::create(*t, core, records());
    if (!core || !core->isValid())
        t->throwArgumentError(kBufferCreationFailed);
    // Every index starts out waiting for an upload; the upload methods clear the spans they fill
    // through markUploaded.
    core->initPendingUploads(uint32_t(numIndices));
    writeContext3DRecord(records(), ".3d.as.Context3D.createIndexBuffer", "Context3D_createIndexBuffer",
                         { Context3DField::integer("count", numIndices), Context3DField::id("resultId", object) });
    return object;
}

VertexBuffer3DObject* Context3DObject::createVertexBuffer(int32_t numVertices, int32_t data32PerVertex,
                                                          String* bufferUsage)
{
    checkNotDisposed();
    if (numVertices < 0 || data32PerVertex < 0)
        top()->throwError(kInvalidParameter);
    // Zero instances per element stands for an ordinary vertex buffer. The instanced method
    // refuses 0, so the two cannot be confused.
    return makeVertexBuffer(numVertices, data32PerVertex, 0, bufferUsage);
}

VertexBuffer3DObject* Context3DObject::createVertexBufferForInstances(int32_t numVertices, int32_t data32PerVertex,
                                                                      int32_t instancesPerElement, String* bufferUsage)
{
    PlayerToplevel* t = top();
    // The profile is tested before disposal, so a context without a core raises the profile error
    // here and not the disposed one.
    if (!m_core || m_core->profile() != kProfileStandardExtended)
        t->throwError(kNeedsStandardExtended);
    checkNotDisposed();
    if (numVertices < 0 || data32PerVertex < 0)
        t->throwError(kInvalidParameter);
    if (instancesPerElement <= 0)
        t->throwError(kInstancesPerElement);
    return makeVertexBuffer(numVertices, data32PerVertex, instancesPerElement, bufferUsage);
}

// Shared by both vertex buffer methods, which have already refused negative sizes; the unsigned
// casts below depend on that.
VertexBuffer3DObject* Context3DObject::makeVertexBuffer(int32_t numVertices, int32_t data32PerVertex,
                                                        int32_t instancesPerElement, String* bufferUsage)
{
    PlayerToplevel* t = top();
    if (numVertices >= kMaxVertices || data32PerVertex > kMaxData32PerVertex)
        t->throwArgumentError(kBufferTooBig);
    if (numVertices == 0 || data32PerVertex == 0)
        t->throwArgumentError(kBufferZeroSize);
    // The bounds above keep this within 32 bits: 65535 vertices of 64 words take 16776960 bytes.
    const uint32_t bytes = uint32_t(numVertices) * uint32_t(data32PerVertex) * 4;
    admit(ResourceKind::kVertexBuffer, bytes);
    const int32_t usage = bufferUsageAfterAdmission(ResourceKind::kVertexBuffer, bytes, bufferUsage);
    render::VertexBufferCore3D* core = m_core->createVertexBuffer(numVertices, data32PerVertex, usage, instancesPerElement);
    VertexBuffer3DObject* object = VertexBuffer3DObject::create(*t, core, records());
    if (!core || !core->isValid())
        t->throwArgumentError(kBufferCreationFailed);
    // Pending uploads are counted in vertices, the same unit the upload methods mark.
    core->initPendingUploads(uint32_t(numVertices));
    // The instance count selects the record, and only the instanced form reports it.
    if (instancesPerElement == 0)
        writeContext3DRecord(records(), ".3d.as.Context3D.createVertexBuffer", "Context3D_createVertexBuffer",
                             { Context3DField::integer("count", numVertices),
                               Context3DField::integer("dwordsPerVertex", data32PerVertex),
                               Context3DField::id("resultId", object) });
    else
        writeContext3DRecord(records(), ".3d.as.Context3D.createVertexBufferForInstances",
                             "Context3D_createVertexBufferForInstances",
                             { Context3DField::integer("count", numVertices),
                               Context3DField::integer("dwordsPerVertex", data32PerVertex),
                               Context3DField::integer("instancesPerElement", instancesPerElement),
                               Context3DField::id("resultId", object) });
    return object;
}

Program3DObject* Context3DObject::createProgram()
{
    checkNotDisposed();
    // A program is charged a nominal single byte, so in effect its number is what counts.
    admit(ResourceKind::kProgram, 1);
    Program3DObject* object = Program3DObject::create(*top(), *m_core, records());
    writeContext3DRecord(records(), ".3d.as.Context3D.createProgram", "Context3D_createProgram",
                         { Context3DField::id("resultId", object) });
    return object;
}

int32_t Context3DObject::textureFormat(String* format)
{
    return top()->enumStringToInt(context3d_names::kTextureFormats, "textureFormat", format);
}

// 'edgeMinimum' is the shorter side. For a format with a block size of 4, a side of 2 raises under
// strict texture formats and passes otherwise; the profile check applies in both cases.
void Context3DObject::checkTextureFormat(int32_t edgeMinimum, int32_t format)
{
    const TextureFormatInfo& info = TextureFormatInfo::of(format);
    if (strictTextureFormats() && edgeMinimum < info.blockSize)
        top()->throwArgumentError(kCompressedTooSmall);
    if (m_core->profile() < info.minimumProfile)
        top()->throwArgumentError(kFormatNotInProfile);
}

// Formats that do not count as compressed add nothing. Index 0 is used for plain textures and 1
// for cube textures.
void Context3DObject::chargeCompressed(int32_t index, int32_t format, uint32_t bytes)
{
    if (TextureCore3D::countsAsCompressed(format))
        m_core->addCompressed(index, bytes);
}

// Everything about the arguments is settled before admit, so a refused size, format or level count
// reserves nothing. The format name is converted first and its error therefore comes ahead of any
// size error.
Texture3DObject* Context3DObject::createTexture(int32_t width, int32_t height, String* formatName,
                                                bool optimizeForRenderToTexture, int32_t streamingLevels)
{
    checkNotDisposed();
    PlayerToplevel* t = top();
    const int32_t format = textureFormat(formatName);
    if (width < 1 || height < 1)
        t->throwArgumentError(kTextureSizeZero);
    // Both sides are known to be positive by now, so the unsigned casts keep their values.
    if (!TextureCore3D::isPowerOfTwo(uint32_t(width)) || !TextureCore3D::isPowerOfTwo(uint32_t(height)))
        t->throwArgumentError(kNotPowerOfTwo);
    const uint32_t maximum = m_core->profileMaxTextureSize();
    // Either side alone can exceed the limit, and the error text carries the limit itself.
    if (uint32_t(width) > maximum || uint32_t(height) > maximum)
        t->throwArgumentError(kTextureTooBig, core()->uintToString(maximum));
    checkTextureFormat(std::min(width, height), format);
    // Negative values must go before the cast below, which would otherwise turn them into huge
    // level counts.
    if (streamingLevels < 0)
        t->throwError(kInvalidParameter);
    // At least one level has to remain outside the streamed ones: when levelCount gives 9, 8 is
    // the most accepted.
    if (uint32_t(streamingLevels) >= TextureCore3D::levelCount(uint32_t(width), uint32_t(height)))
        t->throwArgumentError(kStreamingLevels);
    const uint32_t bytes = render::RenderContext3D::textureBytes(uint32_t(width), uint32_t(height), format, false);
    admit(ResourceKind::kTexture, bytes);
    // The request is granted only without streaming levels and for a renderable format. The core
    // and the record both get this result, not the script's original flag.
    const bool renderTarget =
        optimizeForRenderToTexture && streamingLevels == 0 && TextureFormatInfo::of(format).renderable;
    chargeCompressed(0, format, bytes);
    render::Texture2DCore3D* texture = m_core->createTexture(width, height, format, renderTarget, streamingLevels);
    // The script object is made even for a null texture; the test that follows then raises.
    Texture3DObject* object = Texture3DObject::create(*t, texture, this, records());
    if (!texture)
        t->throwError(kTextureCreationFailed);
    texture->setRequestedFormat(format);
    writeContext3DRecord(records(), ".3d.as.Context3D.createTexture", "Context3D_createTexture",
                         { Context3DField::integer("width", width), Context3DField::integer("height", height),
                           Context3DField::integer("format", format),
                           Context3DField::boolean("optimizeForRenderToTexture", renderTarget),
                           Context3DField::unsignedInteger("streamingLevels", uint32_t(streamingLevels)),
                           Context3DField::id("resultId", object) });
    // Must be the amount given to admit, since the texture carries this figure as its charge.
    texture->setAccountedBytes(bytes);
    return object;
}

TextureCube3DObject* Context3DObject::createCubeTexture(int32_t size, String* formatName, bool optimizeForRenderToTexture,
                                                        int32_t streamingLevels)
{
    checkNotDisposed();
    PlayerToplevel* t = top();
    const int32_t format = textureFormat(formatName);
    if (size < 1)
        t->throwArgumentError(kTextureSizeZero);
    if (!TextureCore3D::isPowerOfTwo(uint32_t(size)))
        t->throwArgumentError(kNotPowerOfTwo);
    // Cube textures have a fixed edge limit, where plain textures use the profile's maximum.
    if (size > render::CubeTextureCore3D::kMaxEdge)
        t->throwArgumentError(kCubeTooBig);
    checkTextureFormat(size, format);
    if (streamingLevels < 0)
        t->throwError(kInvalidParameter);
    if (uint32_t(streamingLevels) >= TextureCore3D::levelCount(uint32_t(size), uint32_t(size)))
        t->throwArgumentError(kStreamingLevels);
    // Six faces, each charged as a square texture of this size; the admission, the compressed
    // total and the accounted bytes all use this sum.
    const uint32_t bytes = 6 * render::RenderContext3D::textureBytes(uint32_t(size), uint32_t(size), format, false);
    admit(ResourceKind::kCubeTexture, bytes);
    chargeCompressed(1, format, bytes);
    const bool renderTarget =
        optimizeForRenderToTexture && streamingLevels == 0 && TextureFormatInfo::of(format).renderable;
    render::CubeTextureCore3D* texture = m_core->createCubeTexture(size, format, renderTarget, streamingLevels);
    TextureCube3DObject* object = TextureCube3DObject::create(*t, texture, this, records());
    if (!texture)
        t->throwError(kTextureCreationFailed);
    texture->setRequestedFormat(format);
    writeContext3DRecord(records(), ".3d.as.Context3D.createCubeTexture", "Context3D_createCubeTexture",
                         { Context3DField::integer("size", size), Context3DField::integer("format", format),
                           Context3DField::boolean("optimizeForRenderToTexture", renderTarget),
                           Context3DField::unsignedInteger("streamingLevels", uint32_t(streamingLevels)),
                           Context3DField::id("resultId", object) });
    texture->setAccountedBytes(bytes);
    return object;
}

// Sides need not be powers of two and there are no streaming levels. The format must be renderable
// whether or not rendering to the texture is asked for.
TextureRectangle3DObject* Context3DObject::createRectangleTexture(int32_t width, int32_t height, String* formatName,
                                                                  bool optimizeForRenderToTexture)
{
    checkNotDisposed();
    PlayerToplevel* t = top();
    const int32_t format = textureFormat(formatName);
    if (width < 1 || height < 1)
        t->throwArgumentError(kTextureSizeZero);
    // Profile 0 has no rectangle textures at all; the content version only chooses the error.
    if (m_core->profile() == 0)
        t->throwError(m_core->contentVersion() < 30 ? kRectangleNeedsBaseline : kRectangleNeedsBaselineNew);
    const TextureFormatInfo& info = TextureFormatInfo::of(format);
    // Tested here instead of through checkTextureFormat, so the block size rule is not applied.
    if (m_core->profile() < info.minimumProfile)
        t->throwArgumentError(kFormatNotInProfile);
    if (!info.renderable)
        t->throwArgumentError(kRectangleFormat);
    const uint32_t textureMaximum = m_core->profileMaxTextureSize();
    const uint32_t backBufferMaximum = m_core->maxBackBufferSize();
    // A side is refused only when it exceeds both limits, so the larger one decides: with 2048 for
    // textures and 4096 for the back buffer, 3000 passes and 5000 raises.
    const auto tooBig = [&](int32_t edge) { return uint32_t(edge) > textureMaximum && uint32_t(edge) > backBufferMaximum; };
    // The error text names the texture maximum even where the back buffer's is the larger.
    if (tooBig(width) || tooBig(height))
        t->throwArgumentError(kRectangleTooBig, core()->uintToString(textureMaximum));
    const uint32_t bytes = render::RenderContext3D::textureBytes(uint32_t(width), uint32_t(height), format, true);
    admit(ResourceKind::kRectangleTexture, bytes);
    // The render-to-texture flag goes through unchanged, as the format is already known to be
    // renderable.
    render::RectangleTextureCore3D* texture =
        m_core->createRectangleTexture(width, height, format, optimizeForRenderToTexture);
    TextureRectangle3DObject* object = TextureRectangle3DObject::create(*t, texture, this, records());
    if (!texture)
        t->throwError(kTextureCreationFailed);
    texture->setRequestedFormat(format);
    writeContext3DRecord(records(), ".3d.as.Context3D.createRectangleTexture", "Context3D_createRectangleTexture",
                         { Context3DField::integer("width", width), Context3DField::integer("height", height),
                           Context3DField::integer("format", format),
                           Context3DField::boolean("optimizeForRenderToTexture", optimizeForRenderToTexture),
                           Context3DField::id("resultId", object) });
    texture->setAccountedBytes(bytes);
    return object;
}

TextureVideo3DObject* Context3DObject::createVideoTexture()
{
    checkNotDisposed();
    admit(ResourceKind::kVideoTexture, 1);
    render::VideoTextureCore3D* texture = m_core->createVideoTexture();
    // Tested at once, unlike in the other creation methods, because the texture is used before any
    // script object exists.
    if (!texture)
        top()->throwError(kTextureCreationFailed);
    // Set before the maker runs, so that the failure path below has a charge to give back.
    texture->setAccountedBytes(1);
    auto* cls = static_cast<Context3DClass*>(top()->playerClass(ids::classes::Context3D::id));
    Context3DVideoTextureMaker* maker = cls ? cls->videoTextureMaker() : nullptr;
    // The script object comes from a maker installed on the class. A missing class, a missing
    // maker or a maker that returns null all end in the same failure path.
    TextureVideo3DObject* object = maker ? maker->makeVideoTexture(*top(), *this, texture) : nullptr;
    if (!object) {
        // Nothing took the core texture: it goes, with its charge.
        texture->releaseCharge();
        // Comes after releaseCharge because the texture may be gone once this reference is
        // dropped.
        texture->releaseReference();
        top()->throwError(kTextureCreationFailed);
    }
    return object;
}

} // namespace coreplayer

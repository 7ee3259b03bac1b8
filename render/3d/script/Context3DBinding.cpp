// Texture binding of a Context3D: the compiled setTextureAt and
// setRenderToTexture, which choose a binding by the texture's class, and
// the bindings they reach. Every check comes before the core call, so a
// raised error leaves the core's state as it was.

#include "player/vm/toplevel/PlayerToplevel.h"
#include "render/3d/core/RenderContext3D.h"
#include "render/3d/script/Context3DErrorIds.h"
#include "render/3d/script/Context3DObject.h"
#include "render/3d/script/ScriptContext3DEnvironment.h"
#include "render/3d/script/Texture3DObjects.h"
#include "scriptblocks/player/classes/Context3D.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

#include <algorithm>

namespace coreplayer {

using namespace qorex;
using namespace context3d_errors;

// A null texture is passed on as a null core texture and recorded like any other binding.
void Context3DObject::setTextureInternal(int32_t sampler, TextureBase3DObject* texture)
{
    // The environment lives on the stack and ends with this function, so the pointer given to the
    // core is good for this call only.
    ScriptContext3DEnvironment environment(*top());
    m_core->setTexture(sampler, texture ? texture->boundCore() : nullptr, &environment);
    writeContext3DRecord(records(), ".3d.as.Context3D.setTextureAt", "Context3D_setTextureAt",
                         { Context3DField::integer("sampler", sampler), Context3DField::id("textureId", texture) });
}

// Checks the surface selector by texture kind, then the colour output, and only then changes the
// core's render target. A null texture skips the selector check and reaches the core as a null
// target.
void Context3DObject::setRenderToTextureInternal(TextureBase3DObject* texture, int32_t textureKind,
                                                 bool enableDepthAndStencil, int32_t antiAlias, int32_t surfaceSelector,
                                                 int32_t colorOutputIndex)
{
    PlayerToplevel* t = top();
    // The requesting content's version (the core's, from the player's root movie).
    const int32_t effectiveAntiAlias = antiAlias < 0 || m_core->contentVersion() < 36 ? 0 : std::min(antiAlias, 8);
    render::TextureCore3D* target = nullptr;
    if (texture) {
        switch (textureKind) {
        case 3:
            if (surfaceSelector != 0)
                t->throwArgumentError(kSurfaceSelectorRectangle);
            break;
        case 2:
            // The cast folds both bounds into one test: 0 to 5 pass, and -1 becomes 4294967295 and
            // raises.
            if (uint32_t(surfaceSelector) > 5)
                t->throwArgumentError(kSurfaceSelectorCube);
            break;
        case 1:
            if (surfaceSelector != 0)
                t->throwArgumentError(kSurfaceSelector2D);
            break;
        // Any other kind leaves without a core call or a record. The compiled setRenderToTexture
        // raises for such textures before it gets here.
        default: return;
        }
        // This takes texture(), whereas setTextureInternal binds boundCore().
        target = texture->texture();
    }
    // Outputs 0 to 3 are accepted; a negative index becomes a large unsigned value and raises too.
    if (uint32_t(colorOutputIndex) > 3)
        t->throwArgumentError(kColorOutputIndex);
    // Output 0 works in every profile, but 1 to 3 need a profile above 3. The content version only
    // selects which error is raised.
    if (colorOutputIndex >= 1 && m_core->profile() <= 3)
        t->throwArgumentError(m_core->contentVersion() < 30 ? kNeedsStandardProfile : kNeedsStandardProfileNew);
    // The core and the record both get the adjusted antialiasing: for content version 36 or later
    // 16 becomes 8, 4 stays 4 and -1 becomes 0; for earlier versions it is 0 whatever was asked.
    m_core->setRenderTarget(target, enableDepthAndStencil, surfaceSelector, effectiveAntiAlias, colorOutputIndex);
    writeContext3DRecord(records(), ".3d.as.Context3D.setRenderToTexture", "Context3D_setRenderToTexture",
                         { Context3DField::id("textureId", texture),
                           Context3DField::boolean("enableDepthAndStencil", enableDepthAndStencil),
                           Context3DField::unsignedInteger("surfaceSelector", uint32_t(surfaceSelector)),
                           Context3DField::unsignedInteger("antiAlias", uint32_t(effectiveAntiAlias)),
                           Context3DField::unsignedInteger("coloroutputindex", uint32_t(colorOutputIndex)) });
}

} // namespace coreplayer

namespace qorex::scriptblocks::player {

using coreplayer::TextureBase3DObject;

void Context3DBodies::setTextureAt(script::Env env, Context3DObject* self, int32_t sampler, TextureBase3DObject* texture)
{
    // Texture, CubeTexture, RectangleTexture and VideoTexture bind; any
    // other TextureBase is ignored.
    if (texture && texture->bindingKind() == 0)
        return;
    // Null gets past the kind test on purpose and goes on to the core as a null texture.
    self->setTextureInternal(sampler, texture);
}

void Context3DBodies::setRenderToTexture(script::Env env, Context3DObject* self, TextureBase3DObject* texture,
                                         bool enableDepthAndStencil, int32_t antiAlias, int32_t surfaceSelector,
                                         int32_t colorOutputIndex)
{
    // Null gets kind 0, which does no harm because setRenderToTextureInternal reads the kind only
    // when there is a texture.
    const int32_t kind = texture ? texture->bindingKind() : 0;
    // The accepted kinds are narrower than in setTextureAt, which turns away kind 0 alone: a
    // texture of a kind above 3 can be bound to a sampler but raises here.
    if (texture && (kind < 1 || kind > 3)) {
        static constinit script::Literal kMessage {
            "texture argument not derived from TextureBase (can be Texture, CubeTexture, or if supported, RectangleTexture)"
        };
        // The error is built as a script value from the toplevel's own ArgumentError class, with
        // the message and an id of 0, instead of through the numbered throw helpers used
        // elsewhere.
        ClassClosure* argumentError = env.toplevel()->getBuiltinClass(BuiltinClassId::ArgumentError);
        script::throwValue(env, script::construct(env, argumentError->atom(),
                                                  { script::literal(env, kMessage)->toAtom(), script::toAtom(env, 0) }));
    }
    self->setRenderToTextureInternal(texture, kind, enableDepthAndStencil, antiAlias, surfaceSelector, colorOutputIndex);
}

} // namespace qorex::scriptblocks::player

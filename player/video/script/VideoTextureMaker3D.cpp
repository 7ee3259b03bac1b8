/*
 * Assembles a script-visible video texture in a single call. The platform texture is made at the
 * fixed node size rather than the core's, and the core is attached only once the texture object
 * exists.
 */
#include "player/video/script/VideoTextureMaker3D.h"

#include "player/video/script/TextureVideo3DObject.h"
#include "player/video/script/VideoFeeds.h"

namespace coreplayer {

VideoTextureMaker3D& VideoTextureMaker3D::instance()
{
    // Built on the first call and then shared; the language makes that first construction happen
    // once even with several threads.
    static VideoTextureMaker3D maker;
    return maker;
}

TextureVideo3DObject* VideoTextureMaker3D::makeVideoTexture(PlayerToplevel& top, Context3DObject& context,
                                                            render::VideoTextureCore3D* core)
{
    auto* platform = new PlatformVideoTexture(TextureVideo3DObject::kNodeWidth, TextureVideo3DObject::kNodeHeight);
    TextureVideo3DObject* texture = TextureVideo3DObject::create(top, &context, platform);
    platform->release();   // the texture holds its own reference
    texture->setCore(core);
    return texture;
}

} // namespace coreplayer

#pragma once
// What a Context3D's createVideoTexture asks the video side for: a
// VideoTexture over the context's core video texture, with a platform
// texture of the node's size for the video pipeline. One for the process;
// the Stage3D installs it on the Context3D class when it makes a context.

#include "render/3d/script/Context3DObject.h"

namespace coreplayer {

class VideoTextureMaker3D final : public Context3DVideoTextureMaker {
public:
    static VideoTextureMaker3D& instance();
    TextureVideo3DObject* makeVideoTexture(PlayerToplevel& top, Context3DObject& context,
                                           render::VideoTextureCore3D* core) override;
};

} // namespace coreplayer

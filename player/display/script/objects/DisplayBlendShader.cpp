// DisplayObject.blendShader: the Shader is kept by the object; its program's
// blend instances belong to the node, whose blend entry hands them to the
// rasteriser for blend mode "shader".

#include "player/display/script/objects/DisplayObject.h"

#include "player/display/list/SObject.h"
#include "player/display/script/objects/BlendShaderSource.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "render/raster/blend/BlendShader.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

namespace coreplayer {

using namespace qorex;

void DisplayObject::set_blendShader(Atom value)
{
    if (isNullOrUndefinedAtom(value))
        top()->throwArgumentError(kNullParameter, core()->strings().internConstantString("blendShader"));
    auto* object = isObjectAtom(value) ? atomPointer<OxmObject>(value) : nullptr;
    auto* shader = dynamic_cast<BlendShaderSource*>(object);
    if (!shader)
        top()->throwTypeError(kCoercionFailed, core()->atomToString(value),
                              core()->strings().internConstantString("zolvo.display.Shader"));
    if (!shader->hasByteCode())
        top()->throwArgumentError(kNullParameter, core()->strings().internConstantString("data"));
    if (!m_node)
        return;
    clearBlendShader();
    m_blendShader.set(gc(), this, object);
    // Without a program the Shader is remembered and the mode stays.
    std::unique_ptr<render::BlendShaderInstance> instances = shader->compileForBlend();
    if (!instances)
        return;
    // A new program paints differently even when the mode already was "shader".
    m_node->setBlendShaderInstances(std::move(instances));
    m_node->modify(SObject::kChanged);
    set_blendMode(core()->strings().internConstantString("shader"));
}

void DisplayObject::clearBlendShader()
{
    m_blendShader.set(gc(), this, nullptr);
    if (!m_node || !m_node->aux().blendShader)
        return;
    // Mode "shader" without instances composites as normal: a change of picture.
    m_node->setBlendShaderInstances(nullptr);
    m_node->modify(SObject::kChanged);
}

} // namespace coreplayer

#include "player/vm/serialization/PlayerByteStreamHost.h"

#include "vm/builtins/bytes/VMPIOwned.h"

#include "base/text/charsets/TextEncoding.h"
#include "base/vmpi/VMPIAlloc.h"
#include "player/vm/oxmcore/CharacterClassLookups.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayClass.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/loading/BuiltinRuntime.h"

#include <cstring>

namespace coreplayer {

qorex::String* PlayerTextStreamHost::codePageText(qorex::OxmCore* core, const char* bytes, uint32_t)
{
    auto* player = static_cast<PlayerOxmCore*>(core);
    if (!player || !player->useCodePage())
        return nullptr;
    const qorex::VMPIOwned<char> text(base::convertToUTF8Alloc(bytes, base::TextKind::SystemEncoding, true));
    if (!text)
        return nullptr;
    return core->strings().newStringUTF8(text.get(), int32_t(std::strlen(text.get())));
}

void PlayerByteStreamHost::newByteArray(qorex::ByteArrayObject* array)
{
    auto* core = static_cast<PlayerOxmCore*>(array->core());
    if (!core)
        return;
    // The nearest class up the chain with a binding.
    for (const qorex::Traits* traits = array->traits(); traits; traits = traits->base()) {
        const std::span<const uint8_t> bytes = binaryDataForClass(core, traits);
        if (bytes.empty())
            continue;
        qorex::ByteArrayBuffer& buffer = array->array()->buffer();
        buffer.write(bytes.data(), uint32_t(bytes.size()));
        buffer.setPosition(0);
        return;
    }
}

PlayerTextStreamHost& PlayerTextStreamHost::instance()
{
    static PlayerTextStreamHost host;
    return host;
}

PlayerByteStreamHost& PlayerByteStreamHost::instance()
{
    static PlayerByteStreamHost host;
    return host;
}

// The toplevel's host lives here, above the VM core that makes toplevels.
qorex::ByteStreamHost* PlayerToplevel::byteStreamHost() { return &PlayerByteStreamHost::instance(); }

// The builtin toplevel has no host of its own: its byte arrays (all but
// those of classes a movie or the player library defines) read text through
// the player's, which knows the code-page setting.
void PlayerOxmCore::installBuiltinByteArrayHost()
{
    qorex::Toplevel* builtins = m_builtins ? m_builtins->toplevel() : nullptr;
    if (!builtins)
        return;
    if (auto* arrays = dynamic_cast<qorex::ByteArrayClass*>(builtins->getBuiltinClass(qorex::BuiltinClassId::ByteArray)))
        arrays->setHost(&PlayerTextStreamHost::instance());
}

} // namespace coreplayer

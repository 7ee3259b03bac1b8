// Printable method names.

#include "vm/core/methodinfo/MethodInfo.h"

#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/printer/ValuePrinter.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"

#include <cstring>

namespace qorex {

namespace {

// The old names of the applied Vector types, when the core keeps them.
const char* oldVectorName(const String* printed)
{
    static constexpr const char* kNames[][2] = {
        {"Vector.<Number>", "Vector$double"},
        {"Vector.<int>", "Vector$int"},
        {"Vector.<uint>", "Vector$uint"},
        {"Vector.<*>", "Vector$object"},
    };
    for (const auto& entry : kNames) {
        int32_t length = int32_t(std::strlen(entry[0]));
        if (printed->length() != length)
            continue;
        bool same = true;
        for (int32_t i = 0; i < length && same; ++i)
            same = printed->codeUnitAt(i) == char16_t(entry[0][i]);
        if (same)
            return entry[1];
    }
    return nullptr;
}

} // namespace

bool MethodInfo::isInitializerOf(const Traits* traits) const
{
    return traits && traits->initializer() == this;
}

String* MethodInfo::getMethodName() const
{
    OxmCore* core = m_pool->core();
    const CoreConfiguration& config = core->configuration();
    if (config.keepMethodNames) {
        String* name = m_methodId >= 0 ? m_pool->methodDebugName(uint32_t(m_methodId)) : nullptr;
        if (!name || name->isEmpty())
            name = core->strings().constantString(ConstantString::Anonymous);
        if (Traits* declarer = m_declarer) {
            StringBuffer text(core);
            String* printed = declarer->printedName();
            const char* old = config.oldVectorNames ? oldVectorName(printed) : nullptr;
            if (old)
                text.writeCString(old);
            else
                text.writeString(printed);
            if (isInitializerOf(declarer)) {
                if (declarer->kind() == TraitsKind::Class)
                    text.writeCString("cinit");
                else if (declarer->kind() == TraitsKind::Script)
                    text.writeCString("$init");
                return text.toString();
            }
            text.writeCString((m_flags & kGetter) ? "/get " : (m_flags & kSetter) ? "/set " : "/");
            text.writeString(name);
            return text.toString();
        }
        return name;
    }
    StringBuffer text(core);
    text.writeCString("MethodInfo-").writeInt(m_methodId);
    return text.toString();
}

void MethodInfo::print(ValuePrinter& printer) const
{
    if (String* name = getMethodName())
        printer.writeString(name).writeCString("()");
    else
        printer.writeCString("?()");
}

} // namespace qorex

#pragma once
// Application services of a test platform that answer every permission one
// way and note what they were asked (the permission and the sandbox of the
// calling domain). A refusal's message is "platform: <permission>", so it
// cannot come from the player's own rule.

#include "player/core/security/SecurityContext.h"
#include "player/vm/oxmcore/AppServices.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

#include <string>
#include <utility>
#include <vector>

namespace coreplayer::test {

class AnsweringAppServices final : public AppServices {
public:
    explicit AnsweringAppServices(bool allow) : m_allow(allow) { }
    qorex::OxmObject* checkPermission(const std::string& permission, const SecurityDomain* domain, PlayerToplevel& top) const override
    {
        asked.emplace_back(permission, domain->getSandboxTypeName());
        if (m_allow)
            return nullptr;
        qorex::ClassClosure* cls = top.getBuiltinClass(qorex::BuiltinClassId::SecurityError);
        qorex::Atom argv[] = {cls->atom(), qorex::CoreStrings::of(top.core()).newStringUTF8(("platform: " + permission).c_str())->toAtom()};
        return qorex::atomPointer<qorex::OxmObject>(cls->construct(1, argv));
    }
    mutable std::vector<std::pair<std::string, std::string>> asked;

private:
    bool m_allow;
};

} // namespace coreplayer::test

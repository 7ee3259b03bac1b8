#pragma once
// Sets the members of `this` from the arguments, by the names given: the
// stand-in for a script-defined geometry class (there is no interpreter to
// run the library's own).

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptObject.h"

#include <string>
#include <utility>
#include <vector>

namespace coreplayer::test {

class MemberConstructor final : public legacy::NativeHandler {
public:
    explicit MemberConstructor(std::vector<std::string> names) : m_names(std::move(names)) { }
    void call(legacy::NativeCall& call) override
    {
        for (size_t i = 0; i < m_names.size() && i < call.args.size(); ++i)
            call.thisObject->setMemberByName(m_names[i], call.args[i]);
    }

private:
    std::vector<std::string> m_names;
};

} // namespace coreplayer::test

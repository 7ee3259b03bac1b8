#pragma once
// Methods installed on a legacy object that record their calls, one line
// each: "NAME FIRST" with FIRST an info object's code ("object" for an
// object without one), else the text of the first argument.

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"

#include <string>
#include <vector>

namespace qx::test {

class ClientMethods final : public legacy::NativeHandler {
public:
    explicit ClientMethods(legacy::ScriptHeap& heap) : m_heap(heap) { }
    void call(legacy::NativeCall& call) override
    {
        std::string line = m_names[size_t(call.id)] + " ";
        const legacy::ScriptAtom first = call.arg(0);
        if (legacy::ScriptObject* info = first.objectValue())
            line += info->hasMember("code") ? legacy::atomToCString(info->getMember("code"), m_heap.rules()) : std::string("object");
        else
            line += legacy::atomToCString(first, m_heap.rules());
        lines.push_back(line);
    }
    void install(legacy::ScriptObject* on, const std::string& name)
    {
        m_names.push_back(name);
        on->setMemberByName(name, legacy::ScriptAtom::object(m_heap.makeNativeFunction(this, int32_t(m_names.size() - 1))));
    }
    std::vector<std::string> lines;

private:
    legacy::ScriptHeap& m_heap;
    std::vector<std::string> m_names;
};

} // namespace qx::test

#pragma once
// A native handler for the networking classes' tests: each call of a
// method it is installed as adds a line, the method's label followed by
// each argument as 'describe' writes it; the call answers 'answer' when
// one is set.

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace coreplayer::test {

class RecordingHandler final : public legacy::NativeHandler {
public:
    using Describe = std::function<std::string(const legacy::ScriptAtom&)>;

    RecordingHandler(legacy::ScriptHeap& heap, Describe describe) : m_heap(heap), m_describe(std::move(describe)) { }

    void call(legacy::NativeCall& call) override
    {
        std::string line = m_labels.at(size_t(call.id));
        for (size_t i = 0; i < call.args.size(); ++i)
            line += " " + m_describe(call.arg(i));
        lines.push_back(line);
        if (answer)
            call.result = *answer;
    }
    // 'on'.name records as 'label'.
    void install(legacy::ScriptObject* on, const char* name, const std::string& label)
    {
        m_labels.push_back(label);
        on->setMemberByName(name, legacy::ScriptAtom::object(m_heap.makeNativeFunction(this, int(m_labels.size() - 1))));
    }

    std::vector<std::string> lines;
    std::optional<legacy::ScriptAtom> answer;

private:
    legacy::ScriptHeap& m_heap;
    Describe m_describe;
    std::vector<std::string> m_labels;
};

} // namespace coreplayer::test

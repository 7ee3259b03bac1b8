#include "tools/tvx/CodeBuilder.h"

#include <cassert>

#include "vm/core/tvx/TvxFormat.h"

namespace qorex::tvx {

CodeBuilder::Label CodeBuilder::newLabel()
{
    m_labels.push_back(-1);
    return static_cast<Label>(m_labels.size() - 1);
}

bool CodeBuilder::bind(Label label)
{
    if (m_labels[label] >= 0)
        return false;
    m_labels[label] = static_cast<int64_t>(m_code.size());
    return true;
}

void CodeBuilder::branch(uint8_t opcode, Label target)
{
    m_code.writeU8(opcode);
    m_fixups.push_back({m_code.size(), m_code.size() + 3, target});
    m_code.writeS24(0);
}

void CodeBuilder::lookupSwitch(Label defaultTarget, const std::vector<Label>& cases)
{
    assert(!cases.empty());
    size_t origin = m_code.size();
    m_code.writeU8(0x1B);
    m_fixups.push_back({m_code.size(), origin, defaultTarget});
    m_code.writeS24(0);
    m_code.writeU30(static_cast<uint32_t>(cases.size() - 1));
    for (Label target : cases) {
        m_fixups.push_back({m_code.size(), origin, target});
        m_code.writeS24(0);
    }
}

bool CodeBuilder::finish(std::vector<uint8_t>& code, std::string& error)
{
    for (const Fixup& f : m_fixups) {
        if (m_labels[f.target] < 0) {
            error = "label used but not bound";
            return false;
        }
        int64_t displacement = m_labels[f.target] - static_cast<int64_t>(f.origin);
        if (displacement < kS24Min || displacement > kS24Max) {
            error = "branch offset " + std::to_string(displacement) + " does not fit in 24 bits";
            return false;
        }
        m_code.patchS24(f.at, static_cast<int32_t>(displacement));
    }
    code = m_code.bytes();
    return true;
}

} // namespace qorex::tvx

#pragma once
// Builds the code bytes of one method body: opcodes and operands in order,
// with labels for branch and lookupswitch targets that may be bound before or
// after their use. finish() fills in every offset.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tvx/ByteWriter.h"

namespace qorex::tvx {

class CodeBuilder {
public:
    using Label = uint32_t;

    Label newLabel();
    // Binds 'label' to the current offset; false when it is bound already.
    [[nodiscard]] bool bind(Label label);
    bool isBound(Label label) const { return m_labels[label] >= 0; }
    // Offset of a bound label.
    uint32_t labelOffset(Label label) const { return static_cast<uint32_t>(m_labels[label]); }

    void op(uint8_t opcode) { m_code.writeU8(opcode); }
    void u8(uint8_t value) { m_code.writeU8(value); }
    void u30(uint32_t value) { m_code.writeU30(value); }
    void s24(int32_t value) { m_code.writeS24(value); }
    // A branch opcode (0x0C to 0x1A) with its target: the offset counts from
    // the end of the 4-byte instruction.
    void branch(uint8_t opcode, Label target);
    // lookupswitch: offsets count from the lookupswitch opcode itself;
    // 'cases' holds the count + 1 case targets.
    void lookupSwitch(Label defaultTarget, const std::vector<Label>& cases);

    uint32_t offset() const { return static_cast<uint32_t>(m_code.size()); }

    // The code with every offset filled in. Fails (message in 'error') when a
    // label used is not bound or an offset does not fit in s24.
    [[nodiscard]] bool finish(std::vector<uint8_t>& code, std::string& error);

private:
    struct Fixup {
        size_t at;       // offset of the s24 field
        size_t origin;   // offset the displacement counts from
        Label target;
    };

    ByteWriter m_code;
    std::vector<int64_t> m_labels;   // offset, or -1 while unbound
    std::vector<Fixup> m_fixups;
};

} // namespace qorex::tvx

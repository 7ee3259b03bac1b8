#pragma once
// Rows of the class table served by classes the player's subsystems make on
// the heap themselves (Camera, Microphone, FileReference and
// FileReferenceList, each a NativeClass made on first use and gone with its
// subsystem): every call looks the class up on the heap by name and goes to
// its handler with the method index as its id; while no such class is
// alive the call leaves the result undefined.

#include "legacy/objects/NativeCalls.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace legacy {

class NativeClassTable;

class NamedClassRow final : public NativeHandler {
public:
    explicit NamedClassRow(std::string_view className)
        : m_className(className)
    {
    }
    void call(NativeCall& call) override;

private:
    std::string_view m_className;
};

class NamedClassRows {
public:
    struct Row {
        uint32_t classId;
        std::string_view className;
    };
    static constexpr std::array<Row, 4> kRows = { {
        { 2102, "Camera" },
        { 2104, "Microphone" },
        { 2204, "FileReference" },
        { 2205, "FileReferenceList" },
    } };

    NamedClassRows();
    void bindTo(NativeClassTable& table);

private:
    std::array<NamedClassRow, kRows.size()> m_rows;
};

} // namespace legacy

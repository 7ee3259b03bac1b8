/*
 * Parses a movie's debug-information bytes into a DebugInfo in one forward pass. readDebugInfo
 * checks the header, then reads each record's kind word and leaves the fields to readRecord; both
 * advance the same PayloadReader. Records carry no length, so nothing after an unknown or
 * cut-short one can be located, and the loop stops there with the reason in info.end.
 */
#include "services/debugger/protocol/DebugInfoFile.h"

#include "services/debugger/protocol/PayloadReader.h"

#include <cstring>

namespace services::debugger {

namespace {

enum RecordKind : uint32_t { kModule = 0, kLineOffset = 1, kBreakpoint = 2, kIdentity = 3, kRegisters = 5 };

// One record after its kind word; false when it was cut short (nothing of
// it is kept).
bool readRecord(uint32_t kind, PayloadReader& in, DebugInfo& info)
{
    switch (kind) {
    case kModule: {
        DebugModule m;
        m.fileModuleId = in.readU32();
        m.bitmap = in.readU32();
        std::optional<std::string> name = in.readString();
        std::optional<std::string> text = name ? in.readString() : std::nullopt;
        // One check covers all four reads. The dereferences below rely on a missing string also
        // showing up as an underrun.
        if (in.underrun())
            return false;
        m.name = std::move(*name);
        m.text = std::move(*text);
        info.modules.push_back(std::move(m));
        return true;
    }
    case kLineOffset: {
        DebugLineOffset l;
        l.fileModuleId = in.readU32();
        l.line = uint16_t(in.readU32());
        l.offset = in.readU32();
        if (in.underrun())
            return false;
        info.lines.push_back(l);
        return true;
    }
    case kBreakpoint: {
        const uint32_t location = in.readU32();
        if (in.underrun())
            return false;
        info.breakpoints.push_back(location);
        return true;
    }
    case kIdentity: {
        const uint8_t* bytes = in.readBytes(16);
        if (!bytes)
            return false;
        std::array<uint8_t, 16> identity;
        std::memcpy(identity.data(), bytes, identity.size());
        // A repeated identity record replaces the earlier one, while the other kinds accumulate.
        info.identity = identity;
        return true;
    }
    case kRegisters: {
        DebugRegisters r;
        r.offset = in.readU32();
        const uint8_t n = in.readU8();
        // With n = 0 the loop is skipped and the record is still kept, with no names.
        for (uint8_t i = 0; i < n && !in.underrun(); ++i) {
            DebugRegisterName name;
            name.number = in.readU8();
            std::optional<std::string> text = in.readString();
            if (!text)
                break;
            name.name = std::move(*text);
            r.names.push_back(std::move(name));
        }
        if (in.underrun())
            return false;
        info.registers.push_back(std::move(r));
        return true;
    }
    default: return false;
    }
}

} // namespace

std::optional<DebugInfo> readDebugInfo(const uint8_t* data, size_t size)
{
    // The size test must come before the reads of bytes 0 to 3. Exactly four valid bytes give an
    // empty result ending in EndOfData.
    if (!data || size < 4 || std::memcmp(data, "XDQ", 3) != 0 || data[3] < kMinDebugInfoVersion)
        return std::nullopt;
    DebugInfo info;
    info.version = data[3];
    PayloadReader in(data + 4, size - 4);
    while (!in.atEnd()) {
        const uint32_t kind = in.readU32();
        if (in.underrun()) {
            info.end = DebugInfoEnd::CutShort;
            break;
        }
        // Tested before readRecord, whose false is reported as CutShort; a new kind must be added
        // here as well as in the switch. Kind 4, for example, ends as UnknownRecord.
        const bool known = kind == kModule || kind == kLineOffset || kind == kBreakpoint || kind == kIdentity
            || kind == kRegisters;
        if (!known) {
            info.end = DebugInfoEnd::UnknownRecord;
            break;
        }
        if (!readRecord(kind, in, info)) {
            info.end = DebugInfoEnd::CutShort;
            break;
        }
    }
    return info;
}

} // namespace services::debugger

/*
 * Reads a button definition's records one after another from its bytes. The constructor settles
 * the format and whether effects are present, and each call to next() continues where the last one
 * stopped. Once a call returns anything but Record, the reader is done and later calls return End.
 */
#include "player/display/character/ButtonRecords.h"

#include "player/display/character/SCharacter.h"

#include <climits>

namespace coreplayer {

namespace {

constexpr uint8_t kHasFilters = 0x10;
constexpr uint8_t kHasBlendMode = 0x20;

}

ButtonRecordReader::ButtonRecordReader(const SCharacter& definition, int32_t movieVersion, bool (*skipFilterList)(StreamParser&))
    : m_definition(definition)
    , m_second(definition.tagCode == kSecondFormatTag)
    , m_effects(versions::buttonRecordsHaveEffects(movieVersion))
    , m_skipFilterList(skipFilterList)
{
    // A definition without bytes (or of unknown length) has no records.
    m_done = !definition.data || definition.dataLength == INT_MAX;
    if (m_done)
        return;
    m_parser.attach(definition.data, 0, definition.dataLength);
    if (m_second)
        m_parser.getWord();   // the action offset
}

ButtonRecordReader::Result ButtonRecordReader::next(ButtonRecord& out)
{
    if (m_done)
        return Result::End;
    out = ButtonRecord();
    out.flags = m_parser.getByte();
    // A zero flags byte terminates the list, so no record can have empty flags.
    if (!out.flags || m_parser.underrun()) {
        m_done = true;
        return Result::End;
    }
    out.id = m_parser.getWord();
    out.relativeDepth = m_parser.getWord();
    m_parser.getMatrix(out.matrix);
    if (m_second) {
        m_parser.getColorTransform(out.colorTransform, true);
    } else if (const SCharacter::ButtonData& data = m_definition.button(); data.colorTransform) {
        // In the first format the transform lies outside the records. A fresh parser reads it
        // again for each record, leaving the position in the record bytes alone.
        StreamParser transform;
        transform.attach(data.colorTransform, 0, data.colorTransformLength);
        transform.getColorTransform(out.colorTransform, true);
    }
    if (m_effects) {
        // The blend mode follows the filter list, so when the list cannot be skipped nothing after
        // it can be located.
        if ((out.flags & kHasFilters) && !(m_skipFilterList && m_skipFilterList(m_parser))) {
            m_done = true;
            return Result::UnreadableFilters;
        }
        if (out.flags & kHasBlendMode)
            out.blendMode = m_parser.getByte();
    }
    // A record cut short is reported as End; 'out' may then be partly filled and must not be used.
    if (m_parser.underrun()) {
        m_done = true;
        return Result::End;
    }
    return Result::Record;
}

} // namespace coreplayer

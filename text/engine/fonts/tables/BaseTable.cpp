#include "text/engine/fonts/tables/BaseTable.h"

#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/tables/FontTableReader.h"

namespace fontengine {

bool baseCoordinate(uint32_t* error, FontTableReader* base, uint32_t baselineTag, bool vertical, int32_t* value)
{
    // 1. The version.
    if (base->readU16(error, 0) != 1) {
        setEngineError(error, errors::kBaseVersion);
        return false;
    }
    // 2. The axis and the tag's index in its tag list. Every offset is a u16
    // from the start of the table that holds it; 0 stands for none.
    uint32_t axis = base->readU16(error, vertical ? 6 : 4);
    if (axis == 0)
        return false;
    uint32_t tagListOffset = base->readU16(error, axis);
    if (tagListOffset == 0)
        return false;
    uint32_t tagList = axis + tagListOffset;
    uint32_t tagCount = base->readU16(error, tagList);
    uint32_t tagIndex = tagCount;
    for (uint32_t i = 0; i < tagCount && !*error; ++i) {
        if (base->readU32(error, tagList + 2 + 4 * i) == baselineTag) {
            tagIndex = i;
            break;
        }
    }
    if (tagIndex == tagCount || *error)
        return false;
    // 3. The first script record.
    uint32_t scriptListOffset = base->readU16(error, axis + 2);
    if (scriptListOffset == 0)
        return false;
    uint32_t scriptList = axis + scriptListOffset;
    if (base->readU16(error, scriptList) == 0)
        return false;
    uint32_t script = scriptList + base->readU16(error, scriptList + 2 + 4);
    // 4. Its base values and the coordinate for the tag.
    uint32_t valuesOffset = base->readU16(error, script);
    if (valuesOffset == 0 || *error)
        return false;
    uint32_t values = script + valuesOffset;
    uint32_t coordinateOffset = base->readU16(error, values + 4 + 2 * tagIndex);
    if (*error)
        return false;
    if (coordinateOffset == 0) {
        setEngineError(error, errors::kBaseNoCoordinate);
        return false;
    }
    uint32_t coordinate = values + coordinateOffset;
    uint32_t format = base->readU16(error, coordinate);
    if (format < 1 || format > 3) {
        setEngineError(error, errors::kBaseCoordinateFormat);
        *value = 0;
        return true;
    }
    *value = base->readS16(error, coordinate + 2);
    return !*error;
}

} // namespace fontengine

/*
 * Links absolute variable paths to text fields and moves text between the two. The factory hooks
 * the registry into the player's legacy clips, and their stores and deletions come back as
 * notifications that update the fields in the path's chain. Reads and writes both go through
 * holder, which picks the object whose member is the variable. While a write runs, m_writer names
 * the writing field, so a notification raised by that store passes it over.
 */
#include "text/classic/engine/BoundVariables.h"

#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/legacyclip/TargetPaths.h"
#include "player/display/list/SObject.h"
#include "text/classic/engine/RichEdit.h"

#include <algorithm>

namespace coreplayer::text {

namespace {

constexpr const char* kRootPath = "_level0";

}

std::shared_ptr<BoundVariables> BoundVariables::make(CorePlayer* player)
{
    auto made = std::make_shared<BoundVariables>(player);
    if (LegacyClips* clips = player ? LegacyClips::of(*player) : nullptr)
        clips->setVariableListener(made);
    return made;
}

void BoundVariables::add(const std::string& path, RichEdit* field)
{
    std::vector<RichEdit*>& fields = m_fields[path];
    fields.insert(fields.begin(), field);
}

void BoundVariables::remove(const std::string& path, const RichEdit* field)
{
    auto it = m_fields.find(path);
    if (it == m_fields.end())
        return;
    std::vector<RichEdit*>& fields = it->second;
    fields.erase(std::remove(fields.begin(), fields.end(), field), fields.end());
    // An empty chain never stays in the map: registered calls front() on whatever it finds, and
    // followsAny takes any entry as a field to follow.
    if (fields.empty())
        m_fields.erase(it);
}

RichEdit* BoundVariables::registered(const std::string& path) const
{
    auto it = m_fields.find(path);
    return it == m_fields.end() ? nullptr : it->second.front();
}

std::vector<RichEdit*> BoundVariables::chain(const std::string& path) const
{
    auto it = m_fields.find(path);
    return it == m_fields.end() ? std::vector<RichEdit*>() : it->second;
}

LegacyObject* BoundVariables::holder(const std::string& path, std::string& name)
{
    // The last colon splits the path, so "_level0/clip:name" gives the timeline "_level0/clip" and
    // the variable "name".
    const size_t colon = path.rfind(':');
    if (!m_player || colon == std::string::npos)
        return nullptr;
    name = path.substr(colon + 1);
    const std::string timeline = path.substr(0, colon);
    // The clip the path names holds it (its names taken as written).
    if (LegacyClips* clips = LegacyClips::of(*m_player)) {
        LegacyPaths paths(*clips);
        if (legacy::ScriptObject* root = clips->clipOf(clips->contentRootNode())) {
            if (legacy::ScriptObject* clip = paths.resolveTargetPath(root, timeline, LegacyPaths::kColonIsOrdinary | LegacyPaths::kClipsOnly))
                return clip;
        }
    }
    if (timeline == kRootPath)
        return rootVariablesOf(*m_player);
    // Reached when no clip answers to the path and it is not the root. The object is made on first
    // use, by a read as well, and kept so that later calls for the same timeline see the same
    // members.
    legacy::ScriptObjectRoot& object = m_timelines[timeline];
    if (!object)
        object = legacyHeapOf(*m_player).makeObject();
    return object;
}

std::optional<std::string> BoundVariables::read(const std::string& path)
{
    std::string name;
    LegacyObject* object = holder(path, name);
    if (!object || !object->hasMember(name))
        return std::nullopt;
    return legacy::atomToCString(object->getMember(name));
}

void BoundVariables::write(const std::string& path, const std::string& value, const RichEdit* writer)
{
    std::string name;
    LegacyObject* object = holder(path, name);
    if (!object)
        return;
    // Saved and put back because a store can lead to another write before it returns; the outer
    // writer must still be skipped afterwards.
    const RichEdit* outer = m_writer;
    m_writer = writer;
    object->setStringMemberByName(name, value);
    m_writer = outer;
}

void BoundVariables::variableStored(const std::string& path)
{
    // chain returns a copy, so a field that joins or leaves the path during its update does not
    // disturb this loop.
    for (RichEdit* field : chain(path)) {
        if (field == m_writer)
            continue;
        // Must be set before the sync, which imports the value only while this flag is up. A field
        // already syncing returns at once and keeps the flag for its next sync.
        field->variablePending = true;
        field->syncFromVariable();
    }
}

void BoundVariables::variableDeleted(const std::string& path)
{
    for (RichEdit* field : chain(path))
        if (field->importHtml("", true) && field->owner())
            field->owner()->modify(SObject::kChanged);
}

} // namespace coreplayer::text

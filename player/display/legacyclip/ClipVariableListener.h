#pragma once
// Who follows the members of clip objects by their variable paths
// ("_level0/clip:name", "_level0:name" for level 0's root): the registry
// of text fields bound to variables. LegacyClips tells it of every store
// and deletion of a clip member; it may store and delete members itself.

#include <string>

namespace coreplayer {

class ClipVariableListener {
public:
    virtual ~ClipVariableListener() = default;
    // Whether any variable is followed now (no path is made otherwise).
    virtual bool followsAny() const = 0;
    virtual void variableStored(const std::string& path) = 0;
    virtual void variableDeleted(const std::string& path) = 0;
};

} // namespace coreplayer

#pragma once
// The player's answers to the AMF codecs of VM values: MovieClip and
// XMLDocument instances by the player library's classes, the content
// version of the running movie (the toplevel's movie when no movie code
// runs), and the uncaught-error report of the running code. Also the
// object encoding a message's owner gives its values.

#include "legacy/oxmamf/AmfOwner.h"
#include "net/amfvalues/AmfValueClasses.h"

namespace qorex {
class OxmObject;
}

namespace coreplayer {

class PlayerToplevel;

class PlayerAmfClasses final : public qorex::AmfValueClasses {
public:
    explicit PlayerAmfClasses(PlayerToplevel* toplevel) : m_toplevel(toplevel) { }

    bool isMovieClip(qorex::OxmObject* object) const override;
    bool isXmlDocument(qorex::OxmObject* object) const override;
    qorex::String* xmlDocumentText(qorex::OxmObject* document) const override;
    qorex::Atom newXmlDocument(qorex::String* text) const override;
    int32_t contentVersion() const override;
    void reportUncaught(qorex::Exception* error) const override;

    // The owner record of a message whose values belong to 'owner' with
    // 'objectEncoding' (NetConnection's, NetStream's or SharedObject's).
    legacy::AmfOwner ownerWith(uint32_t objectEncoding) const;

private:
    PlayerToplevel* m_toplevel;
};

} // namespace coreplayer

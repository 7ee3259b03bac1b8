#pragma once
// What the AMF codecs of VM values ask of the embedding: the classes the
// VM's builtin library does not hold (movie clips, never sent: they travel
// as undefined; XML documents, sent as their text and made again from it),
// the content version of the running code (which decides how a Dictionary
// and the AMF3 vector and dictionary markers travel), and where an error met while a message is written or read is
// reported. Without one, no object is a clip or an XML document, the
// core's content version applies, and errors are dropped.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

class Exception;
class OxmObject;
class String;

class AmfValueClasses {
public:
    virtual bool isMovieClip(OxmObject* object) const = 0;
    virtual bool isXmlDocument(OxmObject* object) const = 0;
    // The text of an XML document (may raise).
    virtual String* xmlDocumentText(OxmObject* document) const = 0;
    // A new XML document parsed from 'text' (may raise).
    virtual Atom newXmlDocument(String* text) const = 0;
    virtual int32_t contentVersion() const = 0;
    // The uncaught-error report of the running code.
    virtual void reportUncaught(Exception* error) const = 0;

protected:
    ~AmfValueClasses() = default;
};

// The content version above which a Dictionary travels as one, and the
// AMF3 vector and dictionary markers are read.
constexpr int32_t kAmfDictionaryContentVersion = 9;

} // namespace qorex

#pragma once
// A script object held as a root of the collector while native work may
// still report to it: a range root over one pointer. The object must stay
// the same for the hold's life; a new object takes a new hold.

#include "gc/roots/GCRoot.h"

namespace KKgc {

template<class Object>
class ObjectHold final : public GCRoot {
public:
    explicit ObjectHold(Object* object) : GCRoot(object->gc(), &m_object, sizeof(m_object)), m_object(object) { }
    Object* object() const { return m_object; }

private:
    Object* m_object;
};

} // namespace KKgc

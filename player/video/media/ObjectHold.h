#pragma once
// A script object held as a root of the collector while native work may
// still report to it: a range root over one pointer.

#include "gc/roots/GCRoot.h"

namespace coreplayer {

template<class Object>
class ObjectHold final : public KKgc::GCRoot {
public:
    explicit ObjectHold(Object* object) : KKgc::GCRoot(object->gc(), &m_object, sizeof(m_object)), m_object(object) { }
    Object* object() const { return m_object; }

private:
    Object* m_object;
};

} // namespace coreplayer

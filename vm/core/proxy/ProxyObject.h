#pragma once
// An instance of Proxy or of a subclass. Property operations on names
// without a binding call the proxy methods (ProxyClass) with the receiver
// first: names as they come, multinames as new QName objects (made by the
// Toplevel's XmlSupport; VerifyError 1107 without one), indices as their
// interned decimal strings, enumeration indices as integers. Delete and has
// answer true unless the method answers exactly false.

#include "vm/core/objects/NamePropertyOverrides.h"
#include "vm/core/objects/OxmObject.h"

namespace qorex {

class ClassClosure;
enum class ProxyMethod : uint8_t;

class ProxyObject final : public OxmObject {
public:
    // The creation procedure of Proxy and its subclasses.
    static OxmObject* createInstance(ClassClosure* cls);
    using OxmObject::OxmObject;

    Atom getDescendants(const Multiname& name) override;
    Atom callProperty(const Multiname& name, int32_t argc, Atom* argv) override;
    QX_NAME_PROPERTY_OVERRIDES
    Atom getUintProperty(uint32_t index) override;
    void setUintProperty(uint32_t index, Atom value) override;
    bool delUintProperty(uint32_t index) override;
    bool hasUintProperty(uint32_t index) override;
    int32_t nextNameIndex(int32_t index) override;
    Atom nextName(int32_t index) override;
    Atom nextValue(int32_t index) override;

    // The native isAttribute: whether 'name' is a QName object of an attribute name.
    bool isAttribute(Atom name);

private:
    // argv[0] becomes the receiver; argv has argc + 1 entries.
    Atom callProxyMethod(ProxyMethod method, int32_t argc, Atom* argv);
    Atom call1(ProxyMethod method, Atom a);
    Atom call2(ProxyMethod method, Atom a, Atom b);
    Atom qnameOf(const Multiname& name);
    Atom indexName(uint32_t index);
};

} // namespace qorex

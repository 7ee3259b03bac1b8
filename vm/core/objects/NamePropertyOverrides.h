#pragma once
// The eight property operations of OxmObject that take a name (an atom or a
// multiname), written once for the object kinds that answer every access by
// name themselves (Proxy, and XML and XMLList through XMLValueObject): in a
// class body under 'public:', after OxmObject.h.

#define QX_NAME_PROPERTY_OVERRIDES \
    Atom getAtomProperty(Atom name) override; \
    void setAtomProperty(Atom name, Atom value) override; \
    bool deleteAtomProperty(Atom name) override; \
    bool hasAtomProperty(Atom name) override; \
    Atom getMultinameProperty(const Multiname& name) override; \
    void setMultinameProperty(const Multiname& name, Atom value) override; \
    bool deleteMultinameProperty(const Multiname& name) override; \
    bool hasMultinameProperty(const Multiname& name) override;

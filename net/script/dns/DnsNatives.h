#pragma once
// The natives of the DNS resolver and of the network-interface list. This
// platform has neither service (see Dns.decl and NetworkInfo.decl).

#include "player/events/dispatcher/EventDispatcherObject.h"
#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class DNSResolverClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    bool get_isSupported() { return false; }
};

class DNSResolverObject final : public coreplayer::EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    // Dispatches ErrorEvent "error" 2014 on this resolver before it
    // returns, whatever the arguments.
    void lookup(String* host, ClassClosure* recordType);
};

class NetworkInfoClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    bool get_isSupported() { return false; }
    OxmObject* get_networkInfo() { return nullptr; }
};

} // namespace qorex

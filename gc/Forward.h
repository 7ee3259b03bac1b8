#pragma once
// Declarations of the collector's types, for headers that only name them.

namespace KKgc {

class GC;
class GCCallback;
class GCRoot;
class GCTraceableObject;
class GCWeakRef;
class RCObject;
template<class T>
class GCMember;

} // namespace KKgc

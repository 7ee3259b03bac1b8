#pragma once
// The AMF3 value model's classes, for headers that name them only.

namespace services::telemetry {

class Amf3Array;
class Amf3ByteArray;
class Amf3Context;
class Amf3Counted;
class Amf3CycleGroup;
class Amf3Date;
class Amf3Dictionary;
class Amf3DoubleVector;
class Amf3IntVector;
class Amf3Object;
class Amf3ObjectVector;
class Amf3PropertySource;
class Amf3Reader;
class Amf3Traits;
class Amf3UintVector;
class Amf3Value;
class Amf3Writer;
class Amf3Xml;

} // namespace services::telemetry

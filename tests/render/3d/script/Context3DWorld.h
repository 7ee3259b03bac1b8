#pragma once
// A Context3D of a display world attached to a recording core, a record
// writer that keeps what the 3D classes report, and ByteArrays of test
// bytes. The recording core's program upload runs the program checks and
// fills the program's summary, as a back end's does.

#include "render/3d/core/RenderContext3D.h"
#include "render/3d/script/Context3DObject.h"
#include "render/3d/script/Context3DRecords.h"
#include "render/3d/script/ProgramPairUpload.h"
#include "render/3d/tshl/TshlProgramInfo.h"
#include "tests/player/display/script/objects/DisplayWorld.h"
#include "tests/render/3d/support/RecordingContext3D.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/vector/TypedVectorClass.h"

#include <memory>
#include <string>
#include <vector>

namespace coreplayer::test {

// Keeps each record as "label type field=value ..." (ids as "id", bytes
// as their count).
class RecordingRecords final : public Context3DRecords {
public:
    bool capturing() const override { return true; }
    void write(const char* label, const char* type, std::initializer_list<Context3DField> fields) override
    {
        std::string line = std::string(label) + " " + type;
        for (const Context3DField& f : fields) {
            line += std::string(" ") + f.name + "=";
            switch (f.type) {
            case Context3DField::Type::Id: line += f.object ? "id" : "0"; break;
            case Context3DField::Type::Bytes: line += std::to_string(f.bytes.size()) + " bytes"; break;
            case Context3DField::Type::Bool: line += f.number != 0 ? "true" : "false"; break;
            default: line += std::to_string(int64_t(f.number)); break;
            }
        }
        lines.push_back(line);
    }
    std::vector<std::string> lines;
};

// The program checks of a back end's upload, for the recording core.
inline render::test::RecordingSettings checkingSettings(render::test::RecordingSettings settings = {})
{
    settings.programUpload = [](render::ProgramCore3D& program, const uint8_t* vertex, uint32_t vertexSize,
                                const uint8_t* fragment, uint32_t fragmentSize, render::Context3DEnvironment*,
                                render::TshlErrorRecord& errors) {
        render::TshlProgramInfo fragmentInfo {};
        render::TshlProgramInfo vertexInfo {};
        return render::validateAndSummarise(program, { fragment, fragmentSize }, { vertex, vertexSize },
                                            program.context()->profileTier(), errors, fragmentInfo, vertexInfo);
    };
    return settings;
}

// A ByteArray holding 'bytes', little-endian unless asked otherwise.
inline qorex::Atom byteArray(DisplayWorld& w, const std::vector<uint8_t>& bytes, bool littleEndian = true)
{
    qorex::Atom array = w.make("zolvo.utils.ByteArray");
    auto* native = static_cast<qorex::ByteArrayObject*>(qorex::atomPointer<qorex::OxmObject>(array))->array();
    for (size_t i = 0; i < bytes.size(); ++i)
        native->setIndex(uint32_t(i), bytes[i]);
    if (littleEndian)
        w.set(array, "endian", w.str("littleEndian"));
    return array;
}

// A Vector.<Number> and a Vector.<uint> of 'values', kept by the world.
inline qorex::Atom numberVector(DisplayWorld& w, const std::vector<double>& values)
{
    auto* cls = static_cast<qorex::DoubleVectorClass*>(w.top->getBuiltinClass(qorex::BuiltinClassId::VectorDouble));
    qorex::DoubleVectorObject* v = cls->newVector(uint32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        v->setAt(uint32_t(i), values[i]);
    return w.keep(v->atom());
}

inline qorex::Atom uintVector(DisplayWorld& w, const std::vector<uint32_t>& values)
{
    auto* cls = static_cast<qorex::UIntVectorClass*>(w.top->getBuiltinClass(qorex::BuiltinClassId::VectorUint));
    qorex::UIntVectorObject* v = cls->newVector(uint32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        v->setAt(uint32_t(i), values[i]);
    return w.keep(v->atom());
}

struct Context3DRig {
    // All behaviour flags of the request (strict formats among them).
    static constexpr uint32_t kAllFlags = 0xFFFF;

    Context3DRig(DisplayWorld& world, int32_t profile, render::test::RecordingSettings settings = checkingSettings(),
                 uint32_t flags = kAllFlags, Context3DRecords* records = nullptr)
        : w(world)
    {
        classObject()->setRecords(records);
        object = Context3DObject::create(*w.top);
        context = w.keep(object->atom());
        auto made = std::make_unique<render::test::RecordingContext3D>(profile, std::move(settings));
        core = made.get();
        object->attach(nullptr, nullptr, std::move(made), flags);
    }
    ~Context3DRig() { classObject()->setRecords(nullptr); }
    Context3DClass* classObject() { return static_cast<Context3DClass*>(w.playerClass("zolvo.display3D.Context3D")); }

    // What 'method' raises with 'args' ("" when it returns).
    std::string raised(const char* method, std::initializer_list<qorex::Atom> args)
    {
        return w.raised([&] { w.call(context, method, args); });
    }
    qorex::Atom create(const char* method, std::initializer_list<qorex::Atom> args) { return w.call(context, method, args); }

    qorex::Atom byteArray(const std::vector<uint8_t>& bytes, bool littleEndian = true)
    {
        return test::byteArray(w, bytes, littleEndian);
    }

    DisplayWorld& w;
    Context3DObject* object = nullptr;
    qorex::Atom context = qorex::kNullObjectAtom;
    render::test::RecordingContext3D* core = nullptr;
};

} // namespace coreplayer::test

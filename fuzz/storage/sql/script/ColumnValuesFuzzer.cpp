// Column values a database file may hold, read back through SQLStatement:
// the input's bytes go into an OBJECT column as a blob (AMF3 to the reader)
// and, as text, into XML, XMLList, DATE and BOOLEAN columns; its first
// eight bytes are also a number in the DATE column. Every read gives items,
// never a failed execution, a crash or a hang.

#include "tests/storage/sql/script/SqlScriptRun.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace coreplayer::test;
using namespace qorex;

const std::string kProgram = R"(
.method connection
.method statement
    .param *
    .param *
.method init
)" + std::string(kSqlConnectionBody) + std::string(kSqlStatementBody) + std::string(kLogInitBody) + R"(.script init
    .trait method "connection" connection
    .trait method "statement" statement
    .trait slot "log"
)";

struct Fixture {
    SqlRun run;
    Atom connection = kNullObjectAtom;
};
Fixture* g_fixture;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_fixture = new Fixture();
    g_fixture->run.bound.enter([] {
        SqlRun& run = g_fixture->run;
        if (!run.bound.load(kProgram, true))
            std::abort();
        g_fixture->connection = run.bound.call("connection");
        run.call(g_fixture->connection, "open");
        Atom create = run.bound.call("statement", {g_fixture->connection,
                                                   run.text("create table t(o OBJECT, x XML, l XMLList, d DATE, b BOOLEAN, n DATE)")});
        run.call(create, "execute");
    });
    std::atexit([] { delete g_fixture; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SqlRun& run = g_fixture->run;
    run.bound.enter([&] {
        static const char kHex[] = "0123456789abcdef";
        std::string insert = "insert into t values(x'";
        for (size_t i = 0; i < size; ++i) {
            insert += kHex[data[i] >> 4];
            insert += kHex[data[i] & 15];
        }
        insert += "', :s, :s, :s, :s, :n)";
        double number = 0;
        if (size >= sizeof number)
            std::memcpy(&number, data, sizeof number);
        Atom c = g_fixture->connection;
        Thrown failed = run.bound.raisedBy([&] {
            Atom s = run.bound.call("statement", {c, run.text(insert.c_str())});
            Atom parameters = run.property(s, "parameters");
            run.set(parameters, ":s", run.bound.core()->strings().newStringLatin1(reinterpret_cast<const char*>(data), int32_t(size))->toAtom());
            run.set(parameters, ":n", run.bound.core()->doubleToAtom(number));
            run.call(s, "execute");
            Atom select = run.bound.call("statement", {c, run.text("select * from t")});
            run.call(select, "execute");
            if (isNullAtom(run.call(select, "getResult")))
                std::abort();
            run.call(run.bound.call("statement", {c, run.text("delete from t")}), "execute");
        });
        // A read never fails the execution.
        if (failed.raised)
            std::abort();
        run.console.clear();
    });
    return 0;
}

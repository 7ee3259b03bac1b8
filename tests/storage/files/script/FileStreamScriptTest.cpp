// FileStream as movie code sees it, over a player's real sandbox: the
// file modes with their checks, typed values against the bytes another
// writer makes of them, the 4096-byte buffer against a plain model of the
// file, and the stream's lifecycle across reopening and closing.

#include "tests/storage/files/script/FileStreamRun.h"

#include "player/core/globals/CTGlobals.h"
#include "storage/files/script/AsyncFileStream.h"
#include "storage/files/script/FileStreamNatives.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

namespace coreplayer::test {
namespace {

// The modes on real files, with the errors of each.
TEST(FileStreamScript, TheModesOpenCreateEmptyKeepAndAppend)
{
    StreamRun run;
    writeFile(run.docs + "/ten.bin", "0123456789ABCDEFGHIJ");
    fs::create_directories(run.docs + "/folder");
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));

        struct Refusal {
            const char* name;
            const char* mode;
            const char* errorClass;
            int32_t id;
        };
        const Refusal refusals[] = {
            { "missing.bin", "read", "IOError", 3003 },
            { "folder", "read", "IOError", 3006 },
            { "folder", "update", "IOError", 3006 },
            { "ten.bin", "readwrite", "ArgumentError", 2004 },
            { "ten.bin", "", "ArgumentError", 2004 },
        };
        for (const Refusal& r : refusals) {
            SCOPED_TRACE(std::string(r.name) + " " + r.mode);
            Thrown thrown = run.raisedBy([&] { run.openOn(r.name, r.mode); });
            ASSERT_TRUE(thrown.raised);
            EXPECT_EQ(run.errorName(thrown), r.errorClass);
            EXPECT_EQ(thrown.id, r.id);
        }
        EXPECT_FALSE(fs::exists(run.docs + "/missing.bin"));

        // "read" (and a null mode) reads from the start; writing is refused.
        Atom reading = run.bound.call("makeStream");
        run.call(reading, "open", {run.make(run.docs + "/ten.bin"), kNullObjectAtom});
        EXPECT_EQ(run.numberOf(run.get(reading, "bytesAvailable")), 20);
        EXPECT_EQ(run.numberOf(run.call(reading, "readUnsignedByte")), '0');
        Thrown refused = run.raisedBy([&] { run.call(reading, "writeByte", {run.number(1)}); });
        EXPECT_EQ(run.errorName(refused), "IOError");
        EXPECT_EQ(refused.id, 2029);
        run.call(reading, "close");

        // "write" makes the file and its missing folders, or empties it.
        Atom made = run.openOn("new/deeper/made.bin", "write");
        run.writeText(made, "abc");
        Thrown noRead = run.raisedBy([&] { run.get(made, "bytesAvailable"); });
        EXPECT_EQ(noRead.id, 2029);
        run.call(made, "close");
        EXPECT_EQ(readAll(run.docs + "/new/deeper/made.bin"), "abc");
        run.call(run.openOn("new/deeper/made.bin", "write"), "close");
        EXPECT_EQ(readAll(run.docs + "/new/deeper/made.bin"), "");

        // "update" keeps the content and starts at 0: reading 10 bytes and
        // writing 2 changes bytes 10 and 11 only.
        Atom update = run.openOn("ten.bin", "update");
        EXPECT_EQ(run.numberOf(run.get(update, "position")), 0);
        for (int i = 0; i < 10; ++i)
            run.call(update, "readByte");
        run.writeText(update, "xy");
        run.call(update, "close");
        std::string expected = run.docs + "/expected.bin";
        std::string script = "python3 -c \"open('" + expected +
            "','wb').write(b'0123456789ABCDEFGHIJ'[:10] + b'xy' + b'0123456789ABCDEFGHIJ'[12:])\"";
        ASSERT_EQ(qx::test::shell(script.c_str()), 0);
        EXPECT_EQ(qx::test::shell(("cmp -s '" + expected + "' '" + run.docs + "/ten.bin'").c_str()), 0);

        // "append" starts at the end, writes there, and keeps its position.
        Atom append = run.openOn("ten.bin", "append");
        EXPECT_EQ(run.numberOf(run.get(append, "position")), 20);
        Thrown moved = run.raisedBy([&] { run.set(append, "position", run.number(0)); });
        EXPECT_EQ(run.errorName(moved), "IllegalOperationError");
        EXPECT_EQ(moved.id, 2037);
        run.writeText(append, "!");
        run.call(append, "close");
        EXPECT_EQ(readAll(run.docs + "/ten.bin"), "0123456789xyCDEFGHIJ!");
    });
}

// Argument checks, read-ahead values, and what a closed stream says.
TEST(FileStreamScript, ArgumentsReadAheadAndTheClosedStream)
{
    StreamRun run;
    writeFile(run.docs + "/four.bin", "abcd");
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        Atom stream = run.bound.call("makeStream");
        Atom unopened = run.bound.call("makeStream");
        EXPECT_EQ(run.numberOf(run.get(stream, "readAhead")), INFINITY);
        run.set(stream, "readAhead", run.number(8192.9));
        EXPECT_EQ(run.numberOf(run.get(stream, "readAhead")), 8192);
        run.set(stream, "readAhead", run.number(INFINITY));
        EXPECT_EQ(run.numberOf(run.get(stream, "readAhead")), INFINITY);

        Atom open = run.openOn("four.bin", "update");
        struct Case {
            const char* what;
            std::function<void()> call;
            const char* errorClass;
            int32_t id;
        };
        const Case cases[] = {
            { "open(null)", [&] { run.call(stream, "open", {kNullObjectAtom, run.text("read")}); }, "ArgumentError", 2007 },
            { "a File without a path", [&] { run.call(stream, "open", {run.bound.call("bare"), run.text("read")}); }, "IllegalOperationError", 2037 },
            { "readAhead -1", [&] { run.set(stream, "readAhead", run.number(-1)); }, "RangeError", 2006 },
            { "readAhead NaN", [&] { run.set(stream, "readAhead", run.number(NAN)); }, "RangeError", 2006 },
            { "position -1", [&] { run.set(open, "position", run.number(-1)); }, "RangeError", 2006 },
            { "position of a stream never opened", [&] { run.get(unopened, "position"); }, "IOError", 2029 },
            { "readByte never opened", [&] { run.call(unopened, "readByte"); }, "IOError", 2029 },
            { "readBytes(null)", [&] { run.call(open, "readBytes", {kNullObjectAtom}); }, "ArgumentError", 2007 },
            { "writeUTF(null)", [&] { run.call(open, "writeUTF", {kNullObjectAtom}); }, "ArgumentError", 2007 },
            { "readMultiByte(4, null)", [&] { run.call(open, "readMultiByte", {run.number(4), kNullObjectAtom}); }, "ArgumentError", 2007 },
            { "endian null", [&] { run.set(open, "endian", kNullObjectAtom); }, "ArgumentError", 2007 },
            { "endian middle", [&] { run.set(open, "endian", run.text("middleEndian")); }, "ArgumentError", 2008 },
            { "objectEncoding 1", [&] { run.set(open, "objectEncoding", run.number(1)); }, "ArgumentError", 2008 },
            { "reading past the end", [&] { run.call(open, "readDouble"); }, "EOFError", 2030 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Thrown thrown = run.raisedBy(c.call);
            ASSERT_TRUE(thrown.raised);
            EXPECT_EQ(run.errorName(thrown), c.errorClass);
            EXPECT_EQ(thrown.id, c.id);
        }
        // The failed read consumed nothing.
        EXPECT_EQ(run.numberOf(run.get(open, "bytesAvailable")), 4);

        run.call(open, "close");
        run.call(open, "close");
        for (const char* member : { "bytesAvailable", "position" }) {
            SCOPED_TRACE(member);
            Thrown thrown = run.raisedBy([&] { run.get(open, member); });
            EXPECT_EQ(run.errorName(thrown), "IOError");
            EXPECT_EQ(thrown.id, 2029);
        }
        Thrown afterClose = run.raisedBy([&] { run.call(open, "readByte"); });
        EXPECT_EQ(afterClose.id, 2029);
    });
}

// Typed values in both byte orders: the file holds what another writer
// makes of the same values, and they read back as written.
TEST(FileStreamScript, TypedValuesMatchAnotherWritersBytesAndReadBack)
{
    StreamRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        for (const char* endian : { "bigEndian", "littleEndian" }) {
            SCOPED_TRACE(endian);
            const std::string name = std::string("typed-") + endian + ".bin";
            Atom out = run.openOn(name, "write");
            run.set(out, "endian", run.text(endian));
            run.call(out, "writeInt", {run.number(-123456789)});
            run.call(out, "writeUnsignedInt", {run.number(4000000000.0)});
            run.call(out, "writeShort", {run.number(0x12345)});
            run.call(out, "writeDouble", {run.number(-0.1)});
            run.call(out, "writeFloat", {run.number(1.5)});
            run.call(out, "writeBoolean", {kTrueAtom});
            run.call(out, "writeUTF", {run.text("h\xc3\xa9llo")});
            run.call(out, "writeUTFBytes", {run.text("\xe2\x82\xac")});
            run.call(out, "close");

            const char order = endian[0] == 'b' ? '>' : '<';
            const std::string expected = run.docs + "/expected-" + endian + ".bin";
            std::string script = std::string("python3 -c \"import struct; u='h\\u00e9llo'.encode(); open('") + expected +
                "','wb').write(struct.pack('" + order + "iIhdf?', -123456789, 4000000000, 0x2345, -0.1, 1.5, True) + struct.pack('" +
                order + "H', len(u)) + u + '\\u20ac'.encode())\"";
            ASSERT_EQ(qx::test::shell(script.c_str()), 0);
            EXPECT_EQ(readAll(run.docs + "/" + name), readAll(expected));

            Atom in = run.openOn(name, "read");
            run.set(in, "endian", run.text(endian));
            EXPECT_EQ(run.numberOf(run.call(in, "readInt")), -123456789);
            EXPECT_EQ(run.numberOf(run.call(in, "readUnsignedInt")), 4000000000.0);
            EXPECT_EQ(run.numberOf(run.call(in, "readShort")), 0x2345);
            EXPECT_EQ(run.numberOf(run.call(in, "readDouble")), -0.1);
            EXPECT_EQ(run.numberOf(run.call(in, "readFloat")), 1.5);
            EXPECT_EQ(run.call(in, "readBoolean"), kTrueAtom);
            EXPECT_EQ(run.asText(run.call(in, "readUTF")), "h\xc3\xa9llo");
            EXPECT_EQ(run.asText(run.call(in, "readUTFBytes", {run.number(3)})), "\xe2\x82\xac");
            EXPECT_EQ(run.numberOf(run.get(in, "bytesAvailable")), 0);
            run.call(in, "close");
        }

        // An object in AMF3 comes back with its values.
        Atom out = run.openOn("object.bin", "write");
        Atom bytes = run.bound.call("makeBytes");
        run.call(bytes, "writeUTFBytes", {run.text("inner")});
        run.call(out, "writeObject", {bytes});
        run.call(out, "close");
        Atom in = run.openOn("object.bin", "read");
        Atom back = run.call(in, "readObject");
        EXPECT_EQ(run.asText(run.call(back, "toString")), "inner");
        run.call(in, "close");
    });
}

// The buffer: writes are seen at once through position, reach the file at
// the flush message or on close, and any mix of reads, writes, seeks and
// truncations gives the file and the values a plain model of it gives.
TEST(FileStreamScript, TheBufferAgreesWithAPlainModelOfTheFile)
{
    StreamRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));

        Atom small = run.openOn("small.bin", "write");
        run.writeText(small, "abc");
        EXPECT_EQ(run.numberOf(run.get(small, "position")), 3);
        EXPECT_EQ(readAll(run.docs + "/small.bin"), "");
        run.serve();
        EXPECT_EQ(readAll(run.docs + "/small.bin"), "abc");
        run.writeText(small, "de");
        run.call(small, "close");
        EXPECT_EQ(readAll(run.docs + "/small.bin"), "abcde");

        std::mt19937 random(20261231);
        std::string model;
        uint64_t position = 0;
        auto pattern = [&](size_t count) {
            std::string s(count, '\0');
            for (char& c : s)
                c = char('a' + random() % 26);
            return s;
        };
        Atom stream = run.openOn("model.bin", "update");
        for (int step = 0; step < 400; ++step) {
            SCOPED_TRACE(step);
            const uint32_t kind = random() % 10;
            // Sizes around the buffer's block, and small ones.
            const size_t sizes[] = { 1, 3, 100, 4095, 4096, 4097, 9000 };
            size_t count = sizes[random() % 7];
            if (kind < 4) {
                std::string bytes = pattern(count);
                run.writeText(stream, bytes);
                if (position > model.size())
                    model.resize(position, '\0');
                model.replace(position, std::min(count, model.size() - position), bytes);
                position += count;
            } else if (kind < 7) {
                size_t available = position < model.size() ? model.size() - position : 0;
                ASSERT_EQ(run.numberOf(run.get(stream, "bytesAvailable")), double(available));
                count = std::min(count, available);
                if (count > 0) {
                    EXPECT_EQ(run.asText(run.call(stream, "readUTFBytes", {run.number(double(count))})),
                              model.substr(position, count));
                }
                position += count;
            } else if (kind < 9) {
                // Anywhere, or a short way back or ahead (inside a read cache).
                if (kind == 7) {
                    position = random() % (model.size() + 1);
                } else {
                    int64_t moved = int64_t(position) + int64_t(random() % 6001) - 3000;
                    position = uint64_t(std::clamp<int64_t>(moved, 0, int64_t(model.size())));
                }
                run.set(stream, "position", run.number(double(position)));
            } else {
                run.call(stream, "truncate");
                model.resize(position);
            }
            ASSERT_EQ(run.numberOf(run.get(stream, "position")), double(position));
            if (step % 37 == 0)
                run.serve();
        }
        run.call(stream, "close");
        EXPECT_EQ(readAll(run.docs + "/model.bin"), model);
    });
}

// Reopening ends the stream before (its bytes reach the file); a failed
// open leaves no stream; a File's preventBackup outlives the file's making.
TEST(FileStreamScript, ReopeningAndFailedOpensEndTheStreamBefore)
{
    StreamRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        Atom stream = run.openOn("first.bin", "write");
        run.writeText(stream, "kept");
        run.call(stream, "open", {run.make(run.docs + "/second.bin"), run.text("write")});
        EXPECT_EQ(readAll(run.docs + "/first.bin"), "kept");
        run.writeText(stream, "2nd");

        Thrown missing = run.raisedBy([&] { run.call(stream, "open", {run.make(run.docs + "/none.bin"), run.text("read")}); });
        EXPECT_EQ(missing.id, 3003);
        EXPECT_EQ(readAll(run.docs + "/second.bin"), "2nd");
        Thrown none = run.raisedBy([&] { run.get(stream, "position"); });
        EXPECT_EQ(none.id, 2029);
        run.serve();
        run.bound.player()->globals().asyncManager().deleteFinished(run.bound.player());

        Atom file = run.make(run.docs + "/backup.bin");
        run.set(file, "preventBackup", kTrueAtom);
        Atom marked = run.bound.call("makeStream");
        run.call(marked, "open", {file, run.text("write")});
        run.call(marked, "close");
        // The file exists now, so this is the file's own mark (made again
        // after the open created it), not the wish kept before.
        EXPECT_EQ(run.get(file, "preventBackup"), kTrueAtom);
    });
}

// openAsync: reading ahead with its progress, the read-ahead limit, queued
// writes and close, and a file that cannot be opened.
TEST(FileStreamScript, AsynchronousStreamsReportWhatTheirWorkerDid)
{
    StreamRun run;
    std::string twenty(20000, 'r');
    for (size_t i = 0; i < twenty.size(); ++i)
        twenty[i] = char('a' + i % 26);
    writeFile(run.docs + "/twenty.bin", twenty);
    writeFile(run.docs + "/large.bin", std::string(100000, 'L'));
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));

        // Unlimited read-ahead: progress up to 20000 of 20000, then complete.
        Atom reading = run.openAsyncOn("twenty.bin", "read", { "progress", "complete", "close", "ioError" });
        EXPECT_EQ(run.numberOf(run.get(reading, "bytesAvailable")), 0);
        Thrown early = run.raisedBy([&] { run.call(reading, "readByte"); });
        EXPECT_EQ(run.errorName(early), "EOFError");
        ASSERT_TRUE(run.serveUntil([&] { return run.logged("complete"); }));
        std::vector<std::string> events = run.events();
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events[events.size() - 2], "progress 20000/20000");
        EXPECT_EQ(events.back(), "complete");
        double last = 0;
        for (size_t i = 0; i + 1 < events.size(); ++i) {
            SCOPED_TRACE(events[i]);
            ASSERT_EQ(events[i].rfind("progress ", 0), 0u);
            double loaded = std::stod(events[i].substr(9));
            EXPECT_GT(loaded, last);
            last = loaded;
        }
        EXPECT_EQ(run.asText(run.call(reading, "readUTFBytes", {run.number(20000)})), twenty);
        Thrown past = run.raisedBy([&] { run.call(reading, "readByte"); });
        EXPECT_EQ(run.errorName(past), "EOFError");
        EXPECT_EQ(past.id, 2030);
        run.call(reading, "close");
        ASSERT_TRUE(run.serveUntil([&] { return run.logged("close"); }));

        // A read-ahead of 8192 stops the worker there until script reads.
        run.clearLog();
        Atom limited = run.bound.call("makeStream");
        run.set(limited, "readAhead", run.number(8192));
        run.call(limited, "openAsync", {run.make(run.docs + "/large.bin"), run.text("read")});
        // Once the worker has gone to sleep it reads nothing more: what it
        // holds then is what it stopped at.
        auto* worker = dynamic_cast<AsyncFileStream*>(atomPointer<qorex::FileStreamObject>(limited)->stream());
        ASSERT_NE(worker, nullptr);
        ASSERT_TRUE(run.serveUntil([&] {
            return run.numberOf(run.get(limited, "bytesAvailable")) >= 8192 && worker->workerAsleep();
        }));
        run.bound.player()->serviceAsyncMessages(1000);
        EXPECT_EQ(run.numberOf(run.get(limited, "bytesAvailable")), 8192);
        run.call(limited, "readUTFBytes", {run.number(4000)});
        ASSERT_TRUE(run.serveUntil([&] { return run.numberOf(run.get(limited, "bytesAvailable")) > 4192; }));
        EXPECT_LE(run.numberOf(run.get(limited, "bytesAvailable")), 8192 + 8192);
        run.call(limited, "close");

        // 100 bytes written, then close: the file holds them when "close" comes.
        run.clearLog();
        Atom writing = run.openAsyncOn("written.bin", "write", { "outputProgress", "close", "ioError" });
        run.writeText(writing, std::string(100, 'w'));
        run.call(writing, "close");
        ASSERT_TRUE(run.serveUntil([&] { return run.logged("close"); }));
        EXPECT_EQ(run.events(), (std::vector<std::string>{ "outputProgress 0/100", "close" }));
        EXPECT_EQ(readAll(run.docs + "/written.bin"), std::string(100, 'w'));

        // A missing file: one ioError 3003 and no close.
        run.clearLog();
        Atom missing = run.openAsyncOn("missing.bin", "read", { "close", "ioError", "complete" });
        // The failed open ends the worker: once it is idle every report
        // it made has been posted.
        auto* failing = dynamic_cast<AsyncFileStream*>(atomPointer<qorex::FileStreamObject>(missing)->stream());
        ASSERT_NE(failing, nullptr);
        ASSERT_TRUE(run.serveUntil([&] { return !run.events().empty() && failing->idle(); }));
        run.serve();
        EXPECT_EQ(run.events(), std::vector<std::string>{ "ioError 3003" });
        Thrown gone = run.raisedBy([&] { run.get(missing, "position"); });
        EXPECT_EQ(gone.id, 2029);
    });
}

// Undelivered reports make the worker wait rather than run on; a stream
// whose object opens again reports nothing more.
TEST(FileStreamScript, AnUndeliveredWorkerWaitsAndAReplacedStreamIsSilent)
{
    StreamRun run;
    writeFile(run.docs + "/large.bin", std::string(1 << 20, 'L'));
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        Atom stream = run.openAsyncOn("large.bin", "read", { "progress", "complete" });
        // Nothing is delivered: one report is set and three more find it
        // undelivered; the read after that waits.
        const double waitingAt = 5 * 8192;
        for (int i = 0; i < 5000 && run.numberOf(run.get(stream, "bytesAvailable")) < waitingAt; ++i)
            ::usleep(1000);
        ::usleep(100000);
        EXPECT_EQ(run.numberOf(run.get(stream, "bytesAvailable")), waitingAt);
        EXPECT_TRUE(run.events().empty());
        ASSERT_TRUE(run.serveUntil([&] { return run.logged("complete"); }));
        EXPECT_EQ(run.numberOf(run.get(stream, "bytesAvailable")), double(1 << 20));

        // Reopened at once: the first stream's events never come.
        run.clearLog();
        Atom reopened = run.openAsyncOn("large.bin", "read", { "progress", "complete", "close" });
        run.call(reopened, "open", {run.make(run.docs + "/large.bin"), run.text("read")});
        ::usleep(100000);
        run.serve();
        EXPECT_TRUE(run.events().empty());
        EXPECT_EQ(run.numberOf(run.get(reopened, "bytesAvailable")), double(1 << 20));
    });
}

// The player's teardown with little of its grace period left: the worker
// stops before the bytes still queued and no event is sent. Nothing is
// delivered, so the worker writes five pieces of the one queued chunk (one
// report set, three more finding it undelivered) and waits; the teardown
// then ends it there.
TEST(FileStreamScript, ATeardownWithLittleTimeLeftStopsTheWorkerBeforeTheQueuedWrites)
{
    StreamRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        Atom stream = run.openAsyncOn("late.bin", "write", { "outputProgress", "close", "ioError" });
        run.writeText(stream, std::string(64 * 65536, 'q'));
        const uintmax_t waitingAt = 5 * 65536;
        const std::string path = run.docs + "/late.bin";
        for (int i = 0; i < 5000 && (!fs::exists(path) || fs::file_size(path) < waitingAt); ++i)
            ::usleep(1000);
        ::usleep(50000);
        ASSERT_EQ(fs::file_size(path), waitingAt);

        auto* worker = dynamic_cast<AsyncFileStream*>(atomPointer<qorex::FileStreamObject>(stream)->stream());
        ASSERT_NE(worker, nullptr);
        worker->requestShutdown(1000, 60000);
        for (int i = 0; i < 5000 && !worker->idle(); ++i)
            ::usleep(1000);
        EXPECT_TRUE(worker->idle());
        run.serve();
        EXPECT_TRUE(run.events().empty());
        EXPECT_EQ(fs::file_size(path), waitingAt);
    });
}

} // namespace
} // namespace coreplayer::test

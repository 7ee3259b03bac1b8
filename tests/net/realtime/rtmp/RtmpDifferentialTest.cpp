// The engine against a chunker of our test peers written from the published
// RTMP text (tests/net/realtime/peers/rtmp_chunker.py): it de-chunks what our
// writer sends, and our reader de-chunks what it sends, fed in pieces of one
// byte up to 64 KiB. 10,000 random messages each way, on eight chunk
// streams, with extended timestamps, zero-length and multi-chunk messages
// and changes of chunk size.

#include "net/realtime/rtmp/RtmpBytes.h"
#include "net/realtime/rtmp/RtmpProtocolEngine.h"
#include "net/realtime/rtmp/RtmpReaderState.h"
#include "tests/net/realtime/rtmp/RtmpChunkerRecords.h"
#include "tests/net/realtime/rtmp/RtmpTestBytes.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/TestFolders.h"

#include "base/Clock.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>
#include <sstream>

namespace {

using namespace rtmptest;

const std::string kChunker = std::string(QX_SOURCE_DIR) + "/tests/net/realtime/peers/rtmp_chunker.py";
constexpr size_t kMessages = 10000;

// Returns void because ASSERT_TRUE needs that. A failed run leaves only this function, so the
// calling test still goes on to read the output files.
void runChunker(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv { "/usr/bin/python3", kChunker };
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const qx::test::ToolRun run = qx::test::runTool(argv);
    ASSERT_TRUE(run.succeeded()) << run.output;
}

// Messages on the given chunk streams, each stream's times mostly rising by
// small steps, now and then by more than 24 bits, backwards or anywhere.
std::vector<Record> randomMessages(std::mt19937& rng, const std::vector<uint32_t>& chunkStreams)
{
    // Each chunk stream keeps its own running time and message stream id, so successive messages
    // on one stream are related while the streams are interleaved at random.
    std::map<uint32_t, uint32_t> times, ids;
    const uint8_t kinds[] = { 8, 9, 9, 18, 20, 15, 17 };
    std::vector<Record> records;
    auto chance = [&](int percent) { return int(rng() % 100) < percent; };
    for (size_t i = 0; i < kMessages; ++i) {
        const uint32_t chunkStream = chunkStreams[rng() % chunkStreams.size()];
        // try_emplace keeps a value already there, so the random start counts only for a stream's
        // first message, though the number is drawn every time.
        uint32_t& time = times.try_emplace(chunkStream, rng() % 1000).first->second;
        uint32_t& id = ids.try_emplace(chunkStream, 1 + rng() % 3).first->second;
        // The last two steps sit at the edge of the 24-bit time field: 0xFFFFFF is the first value
        // that needs an extended timestamp. Sums wrap at 32 bits.
        const uint32_t steps[] = { 0, 1, 23, 40, 40, 40, 0x1000000, 0xFFFFFF };
        time += steps[rng() % std::size(steps)];
        if (chance(3))
            time = rng() % (time + 1);
        if (chance(2))
            time = uint32_t(rng());
        if (chance(5))
            id = chance(50) ? 0 : uint32_t(rng() % 0x1000000);
        // About 2% of the payloads run up to 69,999 bytes and about 3% are empty; the others stay
        // below 1,500.
        size_t length = chance(2) ? rng() % 70000 : chance(3) ? 0 : rng() % 1500;
        Record r { chunkStream, kinds[rng() % std::size(kinds)], id, time, Bytes(length) };
        for (uint8_t& byte : r.payload)
            byte = uint8_t(rng());
        records.push_back(std::move(r));
    }
    return records;
}

// The order in which the engine finishes messages across streams is not predicted: it is noted as
// writeChunks hands each one back, and the chunker must then report the same order.
TEST(RtmpDifferential, TheReferenceChunkerDeChunksOurWriter)
{
    std::mt19937 rng(20270103);
    const std::vector<uint32_t> sources { 0, 1, 2, 3, 4, 5, 6, 7 };
    const std::vector<Record> records = randomMessages(rng, sources);

    // Times are sent from the connection's start, here 1000 ms.
    base::ManualClock clock(1000 * 1000000ull);
    CollectingOutput output;
    auto engine = std::make_unique<qnet::RtmpProtocolEngine>(clock, output);
    engine->setFlowControl(false);
    ListSource lists[8];
    // Leads from a finished message back to its record. All messages are made before the first is
    // sent, so no address comes up twice.
    std::map<const KmxTag*, size_t> origin;
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        auto* message = makeMessage(r.kind, uint32_t(r.payload.size()), r.timestamp, r.streamId);
        std::copy(r.payload.begin(), r.payload.end(), message->data());
        origin[message] = i;
        lists[r.chunkStream].messages.push_back(message);
    }
    for (ListSource& list : lists)
        ASSERT_TRUE(engine->addChunkStream(new qnet::RtmpChunkStream(&list), 1 + rng() % 100, 0));

    std::vector<Record> expected;
    const uint32_t sizes[] = { 1, 60, 128, 1000, 4096, 70000 };
    bool progress = true;
    // The first passes carry the handshake; the bound on pass keeps the loop alive through them
    // even when a call reports no progress.
    for (uint64_t pass = 0; progress || pass < 3; ++pass) {
        // No server answers here, so a blank S1 is handed in once C0 and C1 have gone out. Without
        // it the engine would write nothing further.
        if (pass == 1) {
            const uint8_t s1[1536] {};
            engine->makeC2(s1, 0);
        }
        // The size changes between two writes, wherever the messages then stand. 70000 exceeds the
        // longest payload, so such a message fits in one chunk.
        if (pass % 2000 == 1999)
            engine->sendSetChunkSize(sizes[rng() % std::size(sizes)]);
        std::unique_ptr<KmxTag> sent(engine->writeChunks(progress));
        if (!sent)
            continue;
        const Record& r = records[origin.at(sent.get())];
        // Source 0 goes out on chunk stream 3, source 7 on 10. The subtraction wraps: a timestamp
        // of 10 is expected as 4294966306.
        expected.push_back({ 3 + r.chunkStream, r.kind, r.streamId, r.timestamp - 1000, r.payload });
    }
    ASSERT_EQ(expected.size(), kMessages);

    const std::string wire = qx::test::temporaryPath("wire.bin");
    const std::string messages = qx::test::temporaryPath("messages.bin");
    qx::test::writeFile(wire, std::string(output.all.begin(), output.all.end()));
    runChunker({ "dechunk", wire, messages });
    const std::vector<Record> dechunked = readRecords(messages);
    ASSERT_EQ(dechunked.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(dechunked[i], expected[i]) << "message " << i;
}

TEST(RtmpDifferential, OurReaderDeChunksTheReferenceChunkerInAnyPieces)
{
    std::mt19937 rng(7016);
    // These ids straddle the basic header's forms: up to 63 takes one byte, 64 to 319 two, 320 and
    // above three, with 65599 the largest. Chunk stream 2 is left to the size changes.
    std::vector<Record> records = randomMessages(rng, { 3, 4, 63, 64, 319, 320, 5000, 65599 });
    // Set Chunk Size between runs of messages; a run at 1 byte a chunk is
    // short.
    for (size_t at = 300; at < records.size();) {
        const uint32_t sizes[] = { 1, 77, 128, 4096, 65536, 0x7FFFFFFF };
        const uint32_t size = sizes[rng() % std::size(sizes)];
        // A Set Chunk Size message: kind 1 on chunk stream 2, message stream 0, with the size as
        // four big-endian bytes.
        Record change { 2, 1, 0, 0, Bytes(4) };
        qnet::rtmp::storeBig32(change.payload.data(), size);
        records.insert(records.begin() + std::ptrdiff_t(at), change);
        // Counted from the inserted change itself, so a size of 1 covers 19 messages before the
        // next change.
        at += size == 1 ? 20 : 300 + rng() % 400;
    }
    const std::string messages = qx::test::temporaryPath("messages.bin");
    const std::string wire = qx::test::temporaryPath("wire.bin");
    const std::string orderFile = qx::test::temporaryPath("order.txt");
    writeRecords(messages, records);
    runChunker({ "chunk", messages, wire, orderFile, "11" });
    const std::string wireText = qx::test::readFile(wire);
    const Bytes bytes(wireText.begin(), wireText.end());
    std::vector<size_t> order;
    std::istringstream orderText(qx::test::readFile(orderFile));
    for (size_t index; orderText >> index;)
        order.push_back(index);
    // The order file lists only the ordinary messages, yet its indices count the inserted size
    // changes too, as they point into the full records list.
    ASSERT_EQ(order.size(), kMessages);

    struct Pieces {
        const char* name;
        std::function<size_t()> piece;
    };
    std::mt19937 pieceRng(5);
    const Pieces ways[] = {
        { "1 byte", [] { return size_t(1); } },
        { "1 byte to 64 KiB", [&] { return pieceRng() % 4 ? 1 + pieceRng() % 65536 : 1 + pieceRng() % 16; } },
        { "64 KiB", [] { return size_t(65536); } },
    };
    for (const Pieces& way : ways) {
        // Everything is built anew for each way, so the same wire bytes meet a reader with no
        // earlier state.
        base::ManualClock clock;
        PieceInput input(bytes, way.piece);
        RecordingEvents events;
        qnet::RtmpReaderState reader(clock, input, events);
        const auto read = readAll(reader);
        EXPECT_FALSE(reader.stopped()) << way.name;
        ASSERT_EQ(read.size(), order.size()) << way.name;
        for (size_t i = 0; i < read.size(); ++i) {
            const Record& r = records[order[i]];
            const KmxTag& m = *read[i];
            // The chunk stream comes from the record on both sides, so the comparison rests on
            // kind, message stream, time and payload.
            const Record got { r.chunkStream, m.kind(), m.streamId(), m.timestamp(),
                Bytes(m.data(), m.data() + m.dataSize()) };
            ASSERT_EQ(got, (Record { r.chunkStream, r.kind, r.streamId, r.timestamp, r.payload }))
                << way.name << ", message " << i;
        }
        // Nothing may be left of a partly read message once the wire is used up.
        EXPECT_EQ(reader.unfinishedBytes(), 0u) << way.name;
    }
}

} // namespace

// A policy file's bytes as they arrive: the growing buffer's blocks (what
// is held plus the piece plus 2049 bytes, only when a piece does not fit),
// its failure past its limit, and the loader's one handover at the end with
// the bytes NUL-terminated, partial ones when the load fails.

#include "net/policy/PolicyFileLoader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer {
namespace {

// The letters run on across the whole text, so pieces cut from one text differ where they meet:
// offset 1000 holds 'm' (1000 % 26 = 12). A lost or repeated piece of 1000 bytes therefore shows
// up in a plain comparison.
std::string bytesOf(size_t length)
{
    std::string text(length, ' ');
    for (size_t i = 0; i < length; ++i)
        text[i] = char('a' + i % 26);
    return text;
}

// For pieces of 1000 the first block is 0 + 1000 + 2049 = 3049, which takes three pieces. The
// fourth needs 4000, so the block becomes 3000 + 1000 + 2049 = 6049, and the fifth fits in it.
TEST(PolicyFileBuffer, BlocksGrowOnlyWhenAPieceDoesNotFit)
{
    struct Case {
        const char* name;
        std::vector<size_t> pieces;
        size_t limit;
        // Needs one entry for each piece, since the loop below reads both lists with the same
        // index.
        std::vector<size_t> capacities;   // after each piece
        size_t held;
        bool failed;
    };
    // The limit is held against the block a piece would need, not the bytes held: with 4000, the
    // fourth piece of 1000 asks for 6049 and fails. The block of 3049 and its 3000 bytes stay. The
    // last 10 bytes would still fit there but are dropped, because a failure is final.
    const Case cases[] = {
        { "5000 in pieces of 1000", { 1000, 1000, 1000, 1000, 1000 }, PolicyFileLoader::kMaxBytes,
          { 3049, 3049, 3049, 6049, 6049 }, 5000, false },
        { "one piece", { 5000 }, PolicyFileLoader::kMaxBytes, { 7049 }, 5000, false },
        { "empty pieces take nothing", { 0, 0, 10 }, PolicyFileLoader::kMaxBytes, { 0, 0, 2059 }, 10, false },
        { "a piece that just fits", { 1, 2049 }, PolicyFileLoader::kMaxBytes, { 2050, 2050 }, 2050, false },
        { "past the limit the piece and the rest are dropped", { 1000, 1000, 1000, 1000, 10 }, 4000,
          { 3049, 3049, 3049, 3049, 3049 }, 3000, true },
        { "a first piece past the limit", { 5000, 10 }, 4000, { 0, 0 }, 0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolicyFileBuffer buffer(c.limit);
        std::string sent;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            const std::string piece = bytesOf(c.pieces[i]);
            buffer.append(reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
            // Checked after the append, so the piece that causes the failure is left out of the
            // expected text too.
            if (!buffer.failed())
                sent += piece;
            EXPECT_EQ(buffer.capacity(), c.capacities[i]) << "after piece " << i;
        }
        EXPECT_EQ(buffer.failed(), c.failed);
        ASSERT_EQ(buffer.text().size(), c.held);
        EXPECT_EQ(std::string(buffer.text()), sent.substr(0, c.held));
    }
}

TEST(PolicyFileBuffer, FiveThousandBytesInPiecesOfAThousandTakeTwoBlocksAndEndWithANul)
{
    PolicyFileBuffer buffer(PolicyFileLoader::kMaxBytes);
    const std::string all = bytesOf(5000);
    for (size_t at = 0; at < all.size(); at += 1000)
        buffer.append(reinterpret_cast<const uint8_t*>(all.data() + at), 1000);
    // The NUL goes into the spare room of the 6049 block, so no third block is taken. It is not
    // counted in text(), which is why it is read one past the end of the view.
    ASSERT_TRUE(buffer.terminate());
    EXPECT_EQ(buffer.allocations(), 2u);
    EXPECT_EQ(buffer.capacity(), 6049u);
    EXPECT_EQ(buffer.text(), all);
    EXPECT_EQ(buffer.text().data()[all.size()], '\0');

    // A NUL that finds the block full takes one more by the same rule.
    PolicyFileBuffer full(PolicyFileLoader::kMaxBytes);
    full.append(reinterpret_cast<const uint8_t*>(all.data()), 1);
    full.append(reinterpret_cast<const uint8_t*>(all.data() + 1), 2049);
    ASSERT_EQ(full.capacity(), 2050u);
    ASSERT_TRUE(full.terminate());
    EXPECT_EQ(full.allocations(), 2u);
    EXPECT_EQ(full.capacity(), 2050u + 1 + 2049);
    EXPECT_EQ(full.text(), all.substr(0, 2050));
    EXPECT_EQ(full.text().data()[2050], '\0');
    // A failed buffer takes no NUL.
    PolicyFileBuffer failed(100);
    // Ten bytes are well under the limit of 100, but their block would be 10 + 2049 = 2059.
    failed.append(reinterpret_cast<const uint8_t*>(all.data()), 10);
    EXPECT_FALSE(failed.terminate());
    EXPECT_TRUE(failed.failed());
}

class RecordingReceiver final : public PolicyFileReceiver {
public:
    struct Handover {
        std::string requestUrl;
        std::string finalUrl;
        bool succeeded;
        std::string data;
        // The address as handed over, beside the copy in 'data'. It points into the loader's
        // block, so it may be read only while that loader lives.
        const char* at;
    };
    void policyFileLoaded(const std::string& requestUrl, const std::string& finalUrl, bool succeeded,
        std::string_view data, const HttpHeaders*) override
    {
        handovers.push_back({ requestUrl, finalUrl, succeeded, std::string(data), data.data() });
    }
    std::vector<Handover> handovers;
};

TEST(PolicyFileLoader, HandsItsBytesOverOnceAtTheEnd)
{
    struct Case {
        const char* name;
        size_t pieces;       // of 1000 bytes
        bool completes;      // else the load fails
        size_t limit;
        bool succeeded;
        size_t handed;
        // False where the buffer has failed: it takes no NUL, so the byte after the data must not
        // be relied on.
        bool terminated;
    };
    // An empty file still hands over a readable address, because the NUL alone takes a block. In
    // the last case the fourth piece breaks the limit, and onComplete() then reports a failure
    // with the first 3000 bytes.
    const Case cases[] = {
        { "a whole file", 5, true, PolicyFileLoader::kMaxBytes, true, 5000, true },
        { "an empty file", 0, true, PolicyFileLoader::kMaxBytes, true, 0, true },
        { "a failed load hands what came", 2, false, PolicyFileLoader::kMaxBytes, false, 2000, true },
        { "a file past the limit is a failure", 5, true, 4000, false, 3000, false },
    };
    const std::string all = bytesOf(5000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingReceiver receiver;
        PolicyFileLoader loader(receiver, "http://127.0.0.1:1/crossdomain.xml", c.limit);
        for (size_t i = 0; i < c.pieces; ++i)
            loader.onData(reinterpret_cast<const uint8_t*>(all.data() + i * 1000), 1000);
        // Holds for the case past the limit as well: a failed buffer is not reported until the
        // load ends.
        EXPECT_TRUE(receiver.handovers.empty());
        EXPECT_FALSE(loader.done());
        if (c.completes)
            loader.onComplete();
        else
            loader.onError();
        EXPECT_TRUE(loader.done());
        // Later reports change nothing.
        loader.onData(reinterpret_cast<const uint8_t*>(all.data()), 10);
        loader.onComplete();
        loader.onError();
        ASSERT_EQ(receiver.handovers.size(), 1u);
        const RecordingReceiver::Handover& handed = receiver.handovers[0];
        EXPECT_EQ(handed.requestUrl, "http://127.0.0.1:1/crossdomain.xml");
        EXPECT_EQ(handed.finalUrl, handed.requestUrl) << "no provider: the request URL";
        EXPECT_EQ(handed.succeeded, c.succeeded);
        EXPECT_EQ(handed.data, all.substr(0, c.handed));
        // The bytes handed are the loader's own block, NUL after them.
        EXPECT_EQ(handed.at, loader.buffer().text().data());
        if (c.terminated) {
            EXPECT_EQ(handed.at[c.handed], '\0');
        }
    }
}

TEST(PolicyFileLoader, ARefusedLoadFailsWhenToldToWithNothing)
{
    RecordingReceiver receiver;
    PolicyFileLoader loader(receiver, "http://127.0.0.1:1/crossdomain.xml");
    // The load is never started here, so fail() alone brings the handover, and it also clears the
    // refused mark.
    loader.refuse();
    EXPECT_TRUE(loader.refused());
    EXPECT_FALSE(loader.started());
    loader.fail();
    EXPECT_FALSE(loader.refused());
    ASSERT_EQ(receiver.handovers.size(), 1u);
    EXPECT_FALSE(receiver.handovers[0].succeeded);
    EXPECT_TRUE(receiver.handovers[0].data.empty());
}

} // namespace
} // namespace coreplayer

// Posting through groups of members on UDP sockets on 127.0.0.1 (one
// manual clock, fixed seeds): floods that reach every member once, the
// identifiers against Python's hashlib, pushing against announcing, the
// 120 s fetch limit, the 300 s expiry and the cap on kept postings.

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/group/GroupOverlayHarness.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include "net/realtime/rtmfp/group/GroupPostingLink.h"
#include "net/realtime/rtmfp/group/GroupPostings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

struct GroupPostingTest : RtmfpHeapTest {};

std::string bytesOf(size_t length, uint32_t seed)
{
    RtmfpMinStdRandom random(seed);
    std::string s(length, '\0');
    for (char& c : s)
        c = char(random.next() >> 7);
    return s;
}

const uint8_t* u8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

GroupMemberLink* linkTo(Member& from, Member& to) { return from.group->linkFor(to.service->ownIdentity()); }

PostingId idOf(Member& m, const std::string& message)
{
    PostingId id {};
    EXPECT_TRUE(GroupPostings::postingId(m.crypto, u8(message), message.size(), &id));
    return id;
}

// 0x30 naming 'ids', written by 'from' on its posting control flow to 'to'.
bool announceRaw(Member& from, Member& to, const std::vector<PostingId>& ids, size_t trailing = 0)
{
    GroupMemberLink* link = linkTo(from, to);
    if (!link)
        return false;
    GroupBytes message { kPostingHave };
    for (const PostingId& id : ids)
        message.insert(message.end(), id.begin(), id.end());
    message.insert(message.end(), trailing, 0xAA);
    return link->posting()->writeControl(message.data(), message.size(), RtmfpMessageLimits::kNoLimit);
}

// Every member linked with every other.
bool fullyLinked(Overlay& overlay)
{
    for (auto& a : overlay.members)
        for (auto& b : overlay.members)
            if (a != b && !(linkTo(*a, *b) && linkTo(*a, *b)->joined()))
                return false;
    return true;
}

TEST_F(GroupPostingTest, AHundredPostsReachEveryOtherMemberOnceWithHashlibsIdentifiers)
{
    Overlay overlay(8, 2760);
    ASSERT_TRUE(overlay.ready());
    overlay.advance(120000, 250);
    for (auto& m : overlay.members)
        ASSERT_GE(m->group->neighborCount(), 3);
    // Sizes from pushed (at most 16 bytes) to several
    // fragments of the flows.
    const size_t sizes[] = { 9, 10, 16, 17, 40, 100, 1000, 3000, 16384 };
    std::vector<std::string> posts;
    for (int i = 0; i < 100; ++i) {
        posts.push_back(bytesOf(sizes[size_t(i) % (sizeof sizes / sizeof *sizes)], uint32_t(i) + 1));
        Member& poster = *overlay.members[size_t(i) % 8];
        ASSERT_EQ(poster.group->post(u8(posts.back()), posts.back().size()), 1) << i;
        overlay.advance(100, 50);
    }
    overlay.advance(10000, 50);
    for (size_t m = 0; m < 8; ++m) {
        Arrivals& seen = overlay.members[m]->arrivals;
        for (size_t i = 0; i < posts.size(); ++i) {
            const auto it = seen.postings.find(posts[i]);
            const int times = it == seen.postings.end() ? 0 : it->second;
            EXPECT_EQ(times, i % 8 == m ? 0 : 1) << "member " << m << " post " << i;
        }
        EXPECT_EQ(seen.postings.size(), 100u - 100u / 8 - (m < 100 % 8 ? 1 : 0)) << "member " << m;
    }
    // The identifiers, from Python's hashlib over the same bytes; every
    // member keeps every posting under it.
    const std::string path = qx::test::temporaryPath("posts.txt");
    {
        std::ofstream out(path);
        for (const std::string& p : posts)
            out << (p.empty() ? "-" : hex(u8(p), p.size())) << "\n";
    }
    const qx::test::ToolRun python = qx::test::runShell(
        "/usr/bin/python3 -c 'import hashlib,sys\nfor l in open(sys.argv[1]):\n l=l.strip()\n "
        "print(hashlib.sha256(b\"\" if l==\"-\" else bytes.fromhex(l)).digest()[:8].hex())' " +
        path);
    ASSERT_TRUE(python.succeeded()) << python.output;
    std::istringstream answer(python.output);
    for (size_t i = 0; i < posts.size(); ++i) {
        std::string expected;
        ASSERT_TRUE(answer >> expected) << i;
        const PostingId id = idOf(*overlay.members[0], posts[i]);
        EXPECT_EQ(hex(id.data(), id.size()), expected) << "post " << i;
        for (auto& m : overlay.members) {
            GroupPosting* kept = m->group->postings()->find(id);
            ASSERT_TRUE(kept && kept->known()) << "post " << i;
            EXPECT_EQ(std::string(kept->message.begin(), kept->message.end()), posts[i]);
        }
    }
}

TEST_F(GroupPostingTest, MessagesOfAtMostTwiceTheIdentifierArePushedLongerOnesAnnounced)
{
    struct Case {
        size_t length;
        bool pushed;
    };
    const Case cases[] = { { 0, true }, { 10, true }, { 16, true }, { 17, false }, { 100, false }, { 5000, false } };
    for (const Case& c : cases) {
        JoinedPair pair(2761);
        ASSERT_TRUE(pair.joined());
        const std::string message = bytesOf(c.length, uint32_t(c.length) + 7);
        ASSERT_EQ(pair.a().group->post(u8(message), message.size()), 1);
        pair.advance(3000, 50);
        const auto& sent = linkTo(pair.a(), pair.b())->posting()->counters();
        const auto& asked = linkTo(pair.b(), pair.a())->posting()->counters();
        EXPECT_EQ(sent.messagesPushed, c.pushed ? 1u : 0u) << c.length;
        EXPECT_EQ(sent.idsAnnounced, c.pushed ? 0u : 1u) << c.length;
        EXPECT_EQ(asked.requestsSent, c.pushed ? 0u : 1u) << c.length;
        EXPECT_EQ(sent.messagesSent, c.pushed ? 0u : 1u) << c.length;
        EXPECT_EQ(pair.b().arrivals.postings[message], 1) << c.length;
        // Posting it again only stores it: nothing more goes out.
        ASSERT_EQ(pair.a().group->post(u8(message), message.size()), 1);
        pair.advance(3000, 50);
        EXPECT_EQ(sent.messagesPushed + sent.idsAnnounced, 1u) << c.length;
        EXPECT_EQ(pair.b().arrivals.postings[message], 1) << c.length;
    }
}

// B first hears of a posting from C, which does not hold it (C answers
// the request with 0x3e); A, which holds it but never announced it, names
// it to B 'lateBy' ms after that.
TEST_F(GroupPostingTest, APostingHeardOfMoreThan120SecondsAfterItsArrivalIsNotFetched)
{
    struct Case {
        int32_t lateBy;
        bool fetched;
    };
    const Case cases[] = { { 119000, true }, { 121000, false } };
    for (const Case& c : cases) {
        Overlay overlay(3, 2762);
        ASSERT_TRUE(overlay.ready());
        overlay.advance(20000, 250);
        ASSERT_TRUE(fullyLinked(overlay));
        Member& a = *overlay.members[0];
        Member& b = *overlay.members[1];
        Member& cm = *overlay.members[2];
        const std::string message = bytesOf(200, 99);
        const PostingId id = idOf(a, message);
        ASSERT_EQ(a.group->postings()->post(u8(message), message.size(), nullptr, true), 1);
        ASSERT_TRUE(announceRaw(cm, b, { id }));
        overlay.advance(1000, 50);
        EXPECT_EQ(linkTo(b, cm)->posting()->counters().requestsSent, 1u);
        EXPECT_EQ(linkTo(cm, b)->posting()->counters().refusalsSent, 1u);
        GroupPosting* posting = b.group->postings()->find(id);
        ASSERT_TRUE(posting);
        EXPECT_FALSE(posting->known());
        EXPECT_FALSE(posting->heldBy(linkTo(b, cm)));
        overlay.advance(c.lateBy - 1000, 250);
        ASSERT_TRUE(announceRaw(a, b, { id }));
        overlay.advance(3000, 50);
        EXPECT_EQ(linkTo(b, a)->posting()->counters().requestsSent, c.fetched ? 1u : 0u) << c.lateBy;
        EXPECT_EQ(b.arrivals.postings.count(message), c.fetched ? 1u : 0u) << c.lateBy;
        EXPECT_TRUE(posting->heldBy(linkTo(b, a)));
    }
}

TEST_F(GroupPostingTest, PostingsAreForgottenThreeHundredSecondsAfterTheyArrive)
{
    JoinedPair pair(2763);
    ASSERT_TRUE(pair.joined());
    const std::string message = bytesOf(40, 5);
    const PostingId id = idOf(pair.a(), message);
    ASSERT_EQ(pair.a().group->post(u8(message), message.size()), 1);
    pair.advance(299000, 500);
    EXPECT_TRUE(pair.a().group->postings()->find(id));
    EXPECT_TRUE(pair.b().group->postings()->find(id));
    pair.advance(2000, 500);
    EXPECT_FALSE(pair.a().group->postings()->find(id));
    EXPECT_FALSE(pair.b().group->postings()->find(id));
    EXPECT_EQ(pair.b().group->postings()->count(), 0u);
    // Forgotten, the same message is new again and reaches B once more.
    ASSERT_EQ(pair.a().group->post(u8(message), message.size()), 1);
    pair.advance(3000, 50);
    EXPECT_EQ(pair.b().arrivals.postings[message], 2);
}

// A neighbour naming many identifiers it does not hold: past the cap they
// are ignored (no record, no fetch); the message's trailing partial
// identifier is ignored too.
TEST_F(GroupPostingTest, IdentifiersPastThePostingCapAreIgnored)
{
    struct Case {
        size_t cap;
        size_t kept;
    };
    const Case cases[] = { { 10, 10 }, { GroupPostings::kDefaultCap, 100 } };
    for (const Case& c : cases) {
        JoinedPair pair(2764);
        ASSERT_TRUE(pair.joined());
        pair.b().group->postings()->setCap(c.cap);
        std::vector<PostingId> ids;
        for (uint32_t i = 0; i < 100; ++i) {
            const std::string s = bytesOf(32, i + 1000);
            ids.push_back(idOf(pair.a(), s));
        }
        ASSERT_TRUE(announceRaw(pair.a(), pair.b(), ids, 4));
        pair.advance(2000, 50);
        const auto& heard = linkTo(pair.b(), pair.a())->posting()->counters();
        EXPECT_EQ(heard.idsHeard, 100u) << c.cap;
        EXPECT_EQ(pair.b().group->postings()->count(), c.kept) << c.cap;
        EXPECT_EQ(heard.requestsSent, c.kept) << c.cap;
        // A holds none of them.
        EXPECT_EQ(linkTo(pair.a(), pair.b())->posting()->counters().refusalsSent, c.kept) << c.cap;
        // At the cap, a new message is refused.
        const std::string more = bytesOf(50, 77);
        EXPECT_EQ(pair.b().group->post(u8(more), more.size()), c.kept < c.cap ? 1 : 0) << c.cap;
    }
}

} // namespace

// Group specifiers: which texts parse, what their options give, which
// texts name one group (against a Python reading of the format), the two
// password rights, the quick classification and the multicast address
// records.

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/crypto/SeededSource.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include "net/realtime/rtmfp/base/RtmfpRandom.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/engine/GroupSpecifier.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using RtmfpGroupSpecifierTest = RtmfpHeapTest;

// Gives both failures, a text that does not parse and a specifier that yields no name, the one
// word "invalid", so that a result compares directly with a line from the oracle. A good name
// loses its closing zero byte, which the oracle's lines do not carry.
std::string nameOf(const std::string& text)
{
    GroupSpecifier spec;
    GroupSpecifier::Bytes name;
    if (!GroupSpecifier::parse(text, spec) || !spec.groupName(name))
        return "invalid";
    // EXPECT rather than ASSERT: gtest's fatal assertions return without a value and so do not
    // compile in a function that returns a string.
    EXPECT_EQ(name.size(), GroupSpecifier::kGroupNameBytes);
    EXPECT_EQ(name.back(), 0);
    return std::string(name.begin(), name.end() - 1);
}

// The oracle's names for the texts, in order.
std::vector<std::string> oracleNames(const std::vector<std::string>& texts)
{
    const std::string path = qx::test::temporaryPath("specifiers.txt");
    {
        // The inner scope closes the file, and so flushes it, before the script starts; with the
        // stream still open the script could read a cut-off list.
        std::ofstream out(path);
        for (const std::string& t : texts)
            out << t << "\n";
    }
    const qx::test::ToolRun run =
        qx::test::runShell(std::string("/usr/bin/python3 " QX_SOURCE_DIR "/tests/net/realtime/rtmfp/engine/groupspec_names.py ") + path);
    EXPECT_TRUE(run.succeeded()) << run.output;
    std::vector<std::string> names;
    std::istringstream lines(run.output);
    // One output line answers one text, matched by position alone. Callers must therefore compare
    // the sizes before they index, since a script that stops early gives fewer lines.
    for (std::string line; std::getline(lines, line);)
        names.push_back(line);
    return names;
}

// Two digits a byte, high half first, in lower case: { 0x0e, 0xab } gives "0eab". The case
// matters, as the digits of the identity count as written when the group is named.
std::string hexOf(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// One option: VLU length, VLU code, value.
std::string option(unsigned code, const std::vector<uint8_t>& value)
{
    std::vector<uint8_t> body;
    // Seven bits a byte, high part first, with the top bit set while more follow: 200 becomes 81
    // 48 and 16000 becomes fd 00. Two bytes are the most written, so codes and body sizes must
    // stay below 16384.
    if (code >= 128)
        body.push_back(uint8_t(0x80 | code >> 7));
    body.push_back(uint8_t(code & 0x7f));
    body.insert(body.end(), value.begin(), value.end());
    std::vector<uint8_t> out;
    if (body.size() >= 128)
        out.push_back(uint8_t(0x80 | body.size() >> 7));
    out.push_back(uint8_t(body.size() & 0x7f));
    out.insert(out.end(), body.begin(), body.end());
    return hexOf(out);
}

TEST_F(RtmfpGroupSpecifierTest, TextsNameTheGroupsThePythonReadingNames)
{
    // One byte short of a SHA-256 digest. The rows show it refused before the marker and ignored
    // after it, while 32 bytes are accepted.
    const std::string digest31 = option(5, std::vector<uint8_t>(31, 7));
    struct Row {
        std::string text;
        bool valid;
    };
    // The checks below the loop pick rows by index, so a new row belongs at the end. Rows that end
    // inside an option fail even after the marker ("030b12" promises three bytes and has two),
    // whereas a bad value there is skipped: version 3 fails in "027f03" before the marker and
    // passes after it. The address rows sit on both sides of the lowest port taken: 3, 255 is 1023
    // and fails, 4, 0 is 1024 and passes.
    const std::vector<Row> rows = {
        { "G:", true },
        { "g:0100", false },
        { "G:0", false },
        { "G:01x0", false },
        { "G:0100", true },
        { "G:010000", true },
        { "G:010000030b1234", true },
        { "G:020eab", true },
        { "G:020EAB", true },
        { "G:0100027f02", true },
        { "G:0100027f0200", true },
        { "G:0100027f03", false },
        { "G:010000027f03", true },
        { "G:0100" + digest31, false },
        { "G:010000" + digest31, true },
        { "G:0100" + option(5, std::vector<uint8_t>(32, 7)), true },
        { "G:0100030b12", false },
        { "G:0100000000030b12", false },
        { "G:01000200", false },
        { "G:0100" + option(10, { 239, 0, 0, 1, 3, 255 }), false },
        { "G:0100" + option(10, { 239, 0, 0, 1, 4, 0 }), true },
        { "G:0100" + option(10, { 239, 0, 0, 1, 4 }), false },
        { "G:01000081", false },
    };
    std::vector<std::string> texts;
    for (const Row& row : rows)
        texts.push_back(row.text);
    const std::vector<std::string> expected = oracleNames(texts);
    // Fatal, because the loop reads expected[i] for every row.
    ASSERT_EQ(expected.size(), rows.size());
    std::vector<std::string> names;
    for (size_t i = 0; i < rows.size(); ++i) {
        names.push_back(nameOf(rows[i].text));
        EXPECT_EQ(names[i] != "invalid", rows[i].valid) << rows[i].text;
        EXPECT_EQ(names[i], expected[i]) << rows[i].text;
    }
    // The identity is what stands before the marker.
    EXPECT_EQ(names[4], names[5]);
    EXPECT_EQ(names[4], names[6]);
    EXPECT_EQ(names[12], names[4]);
    EXPECT_EQ(names[14], names[4]);
    // Digits as written: upper case names another group.
    EXPECT_NE(names[7], names[8]);
    // Version 2 digests the digest; a later marker is only skipped.
    EXPECT_NE(names[9], names[4]);
    EXPECT_EQ(names[9], names[10]);
}

// Random texts of well-formed and broken options, marker or not, either
// case: the same names (or failures) as the Python reading.
TEST_F(RtmfpGroupSpecifierTest, ThousandRandomTextsAgreeWithPython)
{
    // A fixed seed makes the same thousand texts on each run, so a failure can be repeated.
    // Adding, removing or reordering a draw changes all the texts after it.
    RtmfpMinStdRandom random(2770);
    const unsigned codes[] = { 0, 1, 2, 3, 5, 7, 10, 11, 12, 13, 14, 21, 23, 27, 33, 127, 200, 16000 };
    std::vector<std::string> texts;
    for (int t = 0; t < 1000; ++t) {
        std::string text = "G:";
        const int options = int(random.next() % 6);
        for (int o = 0; o < options; ++o) {
            if (random.next() % 5 == 0) {
                text += "00";
                continue;
            }
            const unsigned code = codes[random.next() % (sizeof codes / sizeof codes[0])];
            std::vector<uint8_t> value;
            size_t length = random.next() % 4;
            // Lengths 30 to 34 fall on both sides of the 32 bytes a digest needs; the 0 to 3 drawn
            // above would never reach it.
            if (code == 5 || code == 7)
                length = 30 + random.next() % 5;
            // The lengths of an IPv4 record without and with a source (6, 10), of an IPv6 one
            // likewise (18, 34), and 7, which fits none.
            if (code == 10)
                length = std::vector<size_t> { 6, 10, 18, 34, 7 }[random.next() % 5];
            for (size_t i = 0; i < length; ++i)
                value.push_back(uint8_t(random.next() >> 3));
            // Versions 0 to 3, so that accepted and refused ones both turn up; a random byte would
            // seldom be a known version.
            if (code == 127 && !value.empty())
                value[0] = uint8_t(random.next() % 4);
            text += option(code, value);
        }
        // Starts at index 2 to leave the "G:" alone. Only the letters a to f change, which keeps
        // the options the same but can change the name.
        if (random.next() % 3 == 0)
            for (size_t i = 2; i < text.size(); ++i)
                text[i] = char(std::toupper(static_cast<unsigned char>(text[i])));
        // Losing one digit leaves an odd number of them, so the last byte is incomplete. The size
        // test keeps a bare "G:" whole.
        if (random.next() % 20 == 0 && text.size() > 2)
            text.pop_back();
        texts.push_back(text);
    }
    const std::vector<std::string> expected = oracleNames(texts);
    ASSERT_EQ(expected.size(), texts.size());
    int valid = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string name = nameOf(texts[i]);
        valid += name != "invalid";
        EXPECT_EQ(name, expected[i]) << texts[i];
    }
    // Both kinds of text were made.
    EXPECT_GT(valid, 200);
    EXPECT_LT(valid, 950);
}

TEST_F(RtmfpGroupSpecifierTest, OptionsFillTheResultOnlyWhereTheyAreHonoured)
{
    // The first "00" divides the text. Codes 1, 3 and 12, the stream "s2" and version 3 come after
    // it and must leave no trace; the peers, the password 'b' and the address come after it and
    // must be kept. The second "00" does not end the reading or start a new identity.
    const std::string text = "G:" + option(0, {}) + option(2, {}) + option(13, {}) + option(33, { 's', '1' }) + option(33, { 's', '1' }) +
                             option(21, { 'a' }) + option(14, { 9, 9 }) + "00" + option(1, {}) + option(3, {}) + option(33, { 's', '2' }) +
                             option(11, { 0x12, 0x34 }) + option(11, { 0x12, 0x34 }) + option(11, { 0x56 }) + option(21, { 'b' }) +
                             option(127, { 3 }) + option(10, { 10, 0, 0, 1, 0x75, 0x30, 10, 0, 0, 5 }) + "00" + option(12, {});
    GroupSpecifier spec;
    ASSERT_TRUE(GroupSpecifier::parse(text, spec));
    EXPECT_TRUE(spec.routingEnabled);
    EXPECT_TRUE(spec.objectReplicationEnabled);
    EXPECT_TRUE(spec.peerToPeerDisabled);
    EXPECT_FALSE(spec.multicastEnabled);
    EXPECT_FALSE(spec.postingEnabled);
    EXPECT_FALSE(spec.serverChannelEnabled);
    EXPECT_EQ(spec.version(), 1u);
    // The repeated "s1" is kept once, as is the repeated peer 0x12, 0x34 below.
    EXPECT_EQ(spec.keptStreams, (std::set<GroupSpecifier::Bytes> { { 's', '1' } }));
    EXPECT_EQ(spec.bootstrapPeers, (std::set<GroupSpecifier::Bytes> { { 0x12, 0x34 }, { 0x56 } }));
    EXPECT_EQ(spec.publishAuthorization, GroupSpecifier::Bytes { 'b' });
    ASSERT_EQ(spec.multicastAddresses.size(), 1u);
    std::string address;
    // With false the text carries the port (0x7530 is 30000), with true the address alone; the
    // source in a record has no port.
    ASSERT_TRUE(spec.multicastAddresses[0].groupAddress().toText(address, false));
    EXPECT_EQ(address, "10.0.0.1:30000");
    ASSERT_NE(spec.multicastAddresses[0].sourceAddress(), nullptr);
    ASSERT_TRUE(spec.multicastAddresses[0].sourceAddress()->toText(address, true));
    EXPECT_EQ(address, "10.0.0.5");
    // The identity: "G:" and the digits before the first marker.
    EXPECT_EQ(spec.identityText(), text.substr(0, text.find("0e0909") + 6));

    // Peer-to-peer disabled: the key text is the identity, 64 fresh hex
    // digits and a zero byte, different on every join.
    auto* crypto = new RtmfpCryptoAdapter(kRtmfpStaticKeys, nullptr, new SeededSource(5));
    GroupSpecifier::Bytes first, second;
    ASSERT_TRUE(spec.memberKeyText(crypto, first));
    ASSERT_TRUE(spec.memberKeyText(crypto, second));
    EXPECT_EQ(first.size(), spec.identityLength() + 64 + 1);
    EXPECT_EQ(std::string(first.begin(), first.begin() + long(spec.identityLength())), spec.identityText());
    EXPECT_NE(first, second);
    GroupSpecifier plain;
    ASSERT_TRUE(GroupSpecifier::parse("G:0100", plain));
    ASSERT_TRUE(plain.memberKeyText(crypto, first));
    // Length 7 takes in the literal's closing zero: without the peer-to-peer restriction the key
    // text is just the identity and a zero byte, with no random digits.
    EXPECT_EQ(std::string(first.begin(), first.end()), std::string("G:0100", 7));
    crypto->release();
}

TEST_F(RtmfpGroupSpecifierTest, PasswordRightsNeedTheSaltedDigest)
{
    // python3: hashlib.sha256(b"NaCl" + b"secret").hexdigest()
    const std::string digestHex = "1ae64ea46f1b1656b372cb1fc25e17402040909e093a7640a11f2039b073a3d5";
    // The value is the salt followed by the digest of salt and password together, 4 + 32 bytes.
    // The salt is readable in the specifier and has to be hashed before the password.
    GroupSpecifier::Bytes value = { 'N', 'a', 'C', 'l' };
    for (size_t i = 0; i < digestHex.size(); i += 2)
        value.push_back(uint8_t(std::stoi(digestHex.substr(i, 2), nullptr, 16)));
    const GroupSpecifier::Bytes secret = { 's', 'e', 'c', 'r', 'e', 't' };
    const GroupSpecifier::Bytes wrong = { 's', 'e', 'c', 'r', 'e', 'T' };
    struct Row {
        std::string text;
        bool publish;
        bool post;
    };
    // Publishing takes option 1, its digest 5 and password 21; posting takes 3, 7 and 23. The
    // pairs do not mix: the right password under 21 opens no posting. Nor does a password grant a
    // right whose option is absent, as the row with 5 but no 1 shows. Of two passwords under 23,
    // the wrong one first does no harm.
    const std::vector<Row> rows = {
        { "G:" + option(1, {}) + option(3, {}), true, true },
        { "G:" + option(0, {}), false, false },
        { "G:" + option(1, {}) + option(5, value) + "00", false, false },
        { "G:" + option(1, {}) + option(5, value) + "00" + option(21, secret), true, false },
        { "G:" + option(1, {}) + option(5, value) + "00" + option(21, wrong), false, false },
        { "G:" + option(3, {}) + option(7, value) + "00" + option(21, secret), false, false },
        { "G:" + option(3, {}) + option(7, value) + "00" + option(23, wrong) + option(23, secret), false, true },
        { "G:" + option(5, value) + "00" + option(21, secret), false, false },
        // A digest after the marker is skipped: no password is asked.
        { "G:" + option(1, {}) + "00" + option(5, value), true, false },
    };
    for (const Row& row : rows) {
        GroupSpecifier spec;
        ASSERT_TRUE(GroupSpecifier::parse(row.text, spec)) << row.text;
        EXPECT_EQ(spec.mayPublish(), row.publish) << row.text;
        EXPECT_EQ(spec.mayPost(), row.post) << row.text;
    }
    // What a receiver checks of another member: the bytes it shows, not
    // this member's own passwords.
    GroupSpecifier both;
    // This member holds only the publish password, yet posterAuthorized must accept the same bytes
    // when shown.
    ASSERT_TRUE(GroupSpecifier::parse("G:" + option(1, {}) + option(3, {}) + option(5, value) + option(7, value) + "00" + option(21, secret), both));
    struct Shown {
        const GroupSpecifier::Bytes* bytes;
        bool authorized;
    };
    const GroupSpecifier::Bytes empty;
    for (const Shown& shown : { Shown { &secret, true }, Shown { &wrong, false }, Shown { nullptr, false }, Shown { &empty, false } }) {
        EXPECT_EQ(both.publisherAuthorized(shown.bytes), shown.authorized);
        EXPECT_EQ(both.posterAuthorized(shown.bytes), shown.authorized);
    }
    GroupSpecifier open;
    ASSERT_TRUE(GroupSpecifier::parse("G:" + option(1, {}) + "00", open));
    EXPECT_TRUE(open.publisherAuthorized(nullptr));
    // Without option 3 nobody may post, whatever is shown; the publisher above needs to show
    // nothing because no digest is set.
    EXPECT_FALSE(open.posterAuthorized(&secret));
}

TEST_F(RtmfpGroupSpecifierTest, ClassifyReadsOnlyUpToTheMarker)
{
    // 0 is a malformed text, 2 one with option 13 before the marker, 1 any other. "G:01000081"
    // gives 1 here although parse refuses it, since the broken length stands after the marker.
    // "G:0180ff" gives 0: the code's continuation would have to come from beyond its one-byte
    // option.
    const std::vector<std::pair<std::string, int>> rows = {
        { "G:", 1 },           { "G:010d", 2 },     { "G:00010d", 1 },  { "G:0", 0 },      { "g:010d", 0 },
        { "", 0 },             { "G:0100010d", 2 }, { "G:0500", 0 },    { "G:0180", 0 },   { "G:01000081", 1 },
        { "G:0zz0", 0 },       { "G:02", 0 },       { "G:0180ff", 0 },  { "G:0000", 1 },
    };
    for (const auto& [text, kind] : rows)
        EXPECT_EQ(GroupSpecifier::classify(text), kind) << text;
}

TEST_F(RtmfpGroupSpecifierTest, MulticastAddressRecords)
{
    struct Row {
        std::vector<uint8_t> bytes;
        const char* group;
        const char* source;
    };
    std::vector<uint8_t> v6(16, 0);
    v6[0] = 0xff;
    v6[1] = 0x0e;
    v6[15] = 1;
    std::vector<uint8_t> v6port = v6;
    v6port.push_back(0x04);
    v6port.push_back(0x00);
    std::vector<uint8_t> v6source = v6port;
    v6source.insert(v6source.end(), v6.begin(), v6.end());
    // Port 0x03ff is 1023, one below the lowest accepted; v6port has 0x0400, 1024.
    std::vector<uint8_t> v6low = v6;
    v6low.push_back(0x03);
    v6low.push_back(0xff);
    const std::vector<Row> rows = {
        { { 239, 0, 0, 1, 0x75, 0x30 }, "239.0.0.1:30000", nullptr },
        { { 239, 0, 0, 1, 0x04, 0x00, 10, 0, 0, 5 }, "239.0.0.1:1024", "10.0.0.5" },
        { { 239, 0, 0, 1, 0x03, 0xff, 10, 0, 0, 5 }, nullptr, nullptr },
        { { 239, 0, 0, 1, 0x75 }, nullptr, nullptr },
        { { 239, 0, 0, 1, 0x75, 0x30, 1 }, nullptr, nullptr },
        { {}, nullptr, nullptr },
        { v6port, "[ff0e::1]:1024", nullptr },
        { v6source, "[ff0e::1]:1024", "ff0e::1" },
        { v6low, nullptr, nullptr },
    };
    for (const Row& row : rows) {
        MulticastAddressSpec spec;
        // Filled with a good record first, so that the empty() check proves a failed parse clears
        // the old addresses instead of leaving them.
        ASSERT_TRUE(spec.parse(v6port.data(), v6port.size()));
        EXPECT_EQ(spec.parse(row.bytes.data(), row.bytes.size()), row.group != nullptr);
        std::string text;
        if (!row.group) {
            EXPECT_TRUE(spec.empty());
            continue;
        }
        ASSERT_TRUE(spec.groupAddress().toText(text, false));
        EXPECT_EQ(text, row.group);
        ASSERT_EQ(spec.sourceAddress() != nullptr, row.source != nullptr);
        if (row.source) {
            ASSERT_TRUE(spec.sourceAddress()->toText(text, true));
            EXPECT_EQ(text, row.source);
        }
    }

    MulticastAddressSpec bare, sourced, other;
    const uint8_t a[] = { 239, 0, 0, 1, 0x75, 0x30 };
    const uint8_t b[] = { 239, 0, 0, 1, 0x75, 0x30, 10, 0, 0, 5 };
    const uint8_t c[] = { 239, 0, 0, 2, 0x75, 0x30 };
    ASSERT_TRUE(bare.parse(a, sizeof a) && sourced.parse(b, sizeof b) && other.parse(c, sizeof c));
    // The same group with and without a source are two different records, and the one without
    // sorts first.
    EXPECT_FALSE(MulticastAddressSpec::equal(bare, sourced));
    EXPECT_TRUE(MulticastAddressSpec::less(bare, sourced));
    EXPECT_FALSE(MulticastAddressSpec::less(sourced, bare));
    EXPECT_FALSE(MulticastAddressSpec::less(bare, bare));
    EXPECT_TRUE(MulticastAddressSpec::equal(bare, MulticastAddressSpec(bare)));
    EXPECT_FALSE(MulticastAddressSpec::equal(bare, other));
    // Exactly one direction may hold for two unequal records; which one is left open.
    EXPECT_NE(MulticastAddressSpec::less(bare, other), MulticastAddressSpec::less(other, bare));
    // The second bare is a duplicate and is dropped, so four entries give three.
    std::set<MulticastAddressSpec> set = { sourced, bare, other, bare };
    EXPECT_EQ(set.size(), 3u);
}

} // namespace

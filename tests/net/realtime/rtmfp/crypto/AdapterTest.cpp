// The cryptography profile: the group table against OpenSSL's copies of
// the MODP primes, certificates, discriminators and the group choice, the
// key agreement between two adapters and the protection of packets (sizes,
// refusals, the sequence window). The differential test against a Python
// model of the packets is check_protection.py.

#include "net/realtime/embedded/RandomSourceAdapter.h"
#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/base/RtmfpRangeSet.h"
#include "net/realtime/rtmfp/base/RtmfpUInt256.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/crypto/RtmfpDhGroups.h"
#include "net/realtime/rtmfp/crypto/RtmfpDiffieHellman.h"
#include "net/realtime/rtmfp/crypto/RtmfpKeyingComponent.h"
#include "net/realtime/rtmfp/crypto/RtmfpSha256.h"
#include "platform/security/SecureRandomSource.h"
#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/crypto/HexText.h"
#include "tests/net/realtime/rtmfp/crypto/SeededSource.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using RtmfpProfile = RtmfpHeapTest;
using RtmfpKeying = RtmfpHeapTest;
using RtmfpProtection = RtmfpHeapTest;

// Builds one option in wire form: a length that counts the type and the value but not itself, then
// the type, then the value. So option(0x15, { 2 }) gives 02 15 02, and option(0x0a, {}) gives 01
// 0a. The length takes seven bits per byte, so 130 is written as 81 02. Expected offsets and sizes
// in the tests below follow from this.
Bytes option(uint64_t type, Bytes value)
{
    RtmfpBuffer out;
    appendOption(type, value.data(), value.size(), &out);
    return Bytes(out.data(), out.data() + out.length());
}

// Joins encoded options in the order given. Order matters to the callers: what stands before or
// after a marker is treated differently, and a later option can replace an earlier one.
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes text(const char* s) { return Bytes(s, s + std::strlen(s)); }

// An option of length zero, which has no type or value. In a certificate it ends the signed part;
// in discriminators and keying components it is skipped.
const Bytes kMarker = { 0x00 };

// Uses the same SHA-256 routine as the code under test, so comparisons with it show which bytes
// were hashed, not that the hash itself is right.
Bytes digestOf(const Bytes& b)
{
    Bytes d(32);
    sha256Digest(b.data(), b.size(), d.data());
    return d;
}

// Holds one reference to a heap-allocated adapter for the length of a scope. The seeded source
// makes its keys repeatable, which lets a test rebuild the private key from the seed. Pass the
// holder by reference, as Opening does, because a copy would release the same adapter twice.
struct Adapter {
    RtmfpCryptoAdapter* a;
    Adapter(int mode, uint32_t seed, const RtmfpCryptoSettings& settings = RtmfpCryptoSettings(), const char* host = nullptr)
        : a(new RtmfpCryptoAdapter(mode, host, new SeededSource(seed), settings))
    {
    }
    ~Adapter() { a->release(); }
    RtmfpCryptoAdapter* operator->() const { return a; }
    // Lets a holder be passed straight to crosses(), which takes adapters by reference so that it
    // also accepts ones built on the stack.
    operator RtmfpCryptoAdapter&() const { return *a; }
};

// A plaintext through one side and back out of the other.
bool crosses(RtmfpCryptoAdapter& from, RtmfpSessionCrypto* sender, RtmfpCryptoAdapter& to, RtmfpSessionCrypto* receiver, const Bytes& message)
{
    // encrypt() writes its fill into the plaintext buffer behind the message, so it gets a private
    // copy with kEncryptFillRoom spare bytes. Without that room the fill would run past the
    // vector's end.
    Bytes plain = message;
    plain.resize(message.size() + kEncryptFillRoom);
    Bytes packet(message.size() + 64), back(message.size() + 64);
    size_t packetLength = 0, backLength = 0;
    if (!from.encrypt(sender, plain.data(), message.size(), packet.data(), &packetLength))
        return false;
    // The receiver isn't told the message length, so the result may be longer than the message,
    // but never shorter. The surplus is checked separately to be fill.
    if (!to.decrypt(receiver, packet.data(), packetLength, back.data(), &backLength) || backLength < message.size())
        return false;
    // Bytes behind the message must be 0xff. A five-byte message under the default key becomes a
    // 16-byte packet with two bytes of checksum, so 14 bytes come back and nine of them are fill.
    for (size_t i = message.size(); i < backLength; ++i)
        if (back[i] != 0xff)
            return false;
    return std::memcmp(back.data(), message.data(), message.size()) == 0;
}

// Takes each prime from OpenSSL as an independent copy and compares it as big-endian bytes. The
// private key lengths are expectations of this profile and are checked against the literals in the
// table only.
TEST_F(RtmfpProfile, GroupPrimesAreOpenSslsMODPPrimes)
{
    struct Case {
        int32_t id;
        BIGNUM* (*openssl)(BIGNUM*);
        size_t bytes, privateKey;
    };
    for (const Case c : { Case { 2, BN_get_rfc2409_prime_1024, 128, 16 }, Case { 5, BN_get_rfc3526_prime_1536, 192, 32 },
                          Case { 14, BN_get_rfc3526_prime_2048, 256, 48 } }) {
        SCOPED_TRACE(c.id);
        const RtmfpDhGroup* group = findDhGroup(c.id);
        ASSERT_NE(group, nullptr);
        // Given null, the OpenSSL function allocates the number, so this test owns it and must
        // free it.
        BIGNUM* prime = c.openssl(nullptr);
        ASSERT_NE(prime, nullptr);
        Bytes theirs(size_t(BN_num_bytes(prime)));
        BN_bn2bin(prime, theirs.data());
        BN_free(prime);
        EXPECT_EQ(hexOf(group->prime, group->primeLength), hexOf(theirs));
        EXPECT_EQ(group->primeLength, c.bytes);
        EXPECT_EQ(group->generator, 2);
        EXPECT_EQ(group->privateKeyLength, c.privateKey);
    }
    for (int64_t absent : { int64_t(-1), int64_t(0), int64_t(1), int64_t(3), int64_t(15), int64_t(1) << 33 })
        EXPECT_EQ(findDhGroup(absent), nullptr) << absent;
}

// Slots 0 and 1 are the destructors; the operations follow in the order
// the endpoint and sessions index them.
TEST_F(RtmfpProfile, OperationTableOrder)
{
    // Reads the table slot out of a pointer to a member function by copying its two words. With
    // eight-byte pointers, encrypt in slot 15 is stored as 1 + 15 * 8 = 121, and (121 - 1) / 8
    // gives 15 again. An even first word means the member isn't virtual and yields -1, which no
    // expected slot equals.
    auto slot = [](auto member) {
        struct Pointer {
            uintptr_t where;
            ptrdiff_t adjust;
        } p;
        // The copy is only meaningful where a member pointer is exactly these two words; another
        // layout stops the build here instead of giving wrong slots.
        static_assert(sizeof member == sizeof p);
        std::memcpy(&p, &member, sizeof p);
        // A virtual member's pointer holds 1 + its offset in the table.
        return (p.where & 1) ? int((p.where - 1) / sizeof(void*)) : -1;
    };
    using A = RtmfpCryptoAdapter;
    // The list is the contract: a virtual function added, removed or moved in the class shifts the
    // slots behind it, and this test then fails at the first operation that moved.
    const int slots[] = { slot(&A::makeInitiatorKeyingComponent), slot(&A::answerInitiatorKeyingComponent), slot(&A::completeKeyAgreement),
                          slot(&A::copyNearNonce), slot(&A::copyFarNonce), slot(&A::parseCertificate), slot(&A::releaseCertificate),
                          slot(&A::copyOwnCertificate), slot(&A::sign), slot(&A::verify), slot(&A::acceptsCertificate),
                          slot(&A::defaultSessionCrypto), slot(&A::releaseSessionCrypto), slot(&A::encrypt), slot(&A::decrypt),
                          slot(&A::fingerprintLength), slot(&A::compareOwnCertificate), slot(&A::parseCertificateBuffer),
                          slot(&A::certificatesEqual), slot(&A::randomBytes), slot(&A::digestLength), slot(&A::digest), slot(&A::hmac),
                          slot(&A::encodeDiscriminator), slot(&A::fingerprintDiscriminator), slot(&A::ownCertificateSatisfies),
                          slot(&A::certificateSatisfies), slot(&A::digestIdentifier), slot(&A::ownIdentifier), slot(&A::newSessionCrypto) };
    for (int i = 0; i < int(std::size(slots)); ++i)
        EXPECT_EQ(slots[i], i + 2) << "operation " << i;
}

// Runs hand-made certificates through parse() and checks what it derives from them: the signed
// length, the flags, the hostname, static keys and the fingerprint. A certificate with two static
// keys follows at the end.
TEST_F(RtmfpProfile, CertificateParse)
{
    const Bytes key = Bytes(128, 0x5a);
    // signedLength counts the bytes in front of the first marker, or the whole certificate if
    // there is none. A null hostname means that the certificate must report none.
    struct Case {
        const char* what;
        Bytes bytes;
        bool parses;
        size_t signedLength;
        uint8_t flags;
        const char* hostname;
    };
    // Flag 0x01 stands for accepting ancillary data, 0x02 for carrying a static key, and 0x04,
    // 0x08 and 0x10 for supporting groups 2, 5 and 14. In the case with two ephemeral groups and a
    // hostname the lengths are 3 + 3 + 6 = 12 and the flags 0x04 | 0x10 = 0x14. The first
    // malformed case announces five bytes where two follow; the second has a type byte whose top
    // bit promises another byte.
    const Case cases[] = {
        { "a marker first: nothing is signed", cat({ kMarker, option(0x00, text("h")) }), true, 0, 0, nullptr },
        { "hostname after the marker is ignored", cat({ option(0x0a, {}), kMarker, option(0x00, text("late")) }), true, 2, 0x01, nullptr },
        { "static key of group 3 supports nothing", option(0x1d, cat({ { 3 }, key })), true, 132, 0x02, nullptr },
        { "ephemeral groups and a hostname", cat({ option(0x15, { 2 }), option(0x15, { 14 }), option(0x00, text("peer")) }), true, 12, 0x14,
          "peer" },
        { "unknown types and group IDs are skipped", cat({ option(0x77, { 1, 2 }), option(0x15, { 7 }) }), true, 7, 0, nullptr },
        { "length past the end", { 0x05, 0x15, 0x02 }, false, 0, 0, nullptr },
        { "type cannot be read", { 0x01, 0x80 }, false, 0, 0, nullptr },
        { "no bytes", {}, false, 0, 0, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RtmfpCertificate certificate;
        ASSERT_EQ(certificate.parse(c.bytes.data(), c.bytes.size()), c.parses);
        EXPECT_EQ(certificate.signedLength(), c.signedLength);
        EXPECT_EQ(certificate.flags(), c.flags);
        // Null is mapped to "-" on both sides, since a std::string can't be built from a null
        // pointer.
        EXPECT_EQ(certificate.hostname() ? std::string(certificate.hostname()) : "-", c.hostname ? c.hostname : "-");
        if (!c.parses) {
            EXPECT_EQ(certificate.bytes().length(), 0u) << "a failed parse leaves the object cleared";
        }
        // Group 3 is asked for as well, although one case carries a key for it: a key of an
        // unknown group sets the static key flag but can't be looked up. Passing null for the
        // length is allowed here.
        for (int32_t group : { 2, 3, 5, 14 })
            EXPECT_FALSE(certificate.staticKey(group, nullptr)) << "no static key for " << group;
        uint8_t fp[32];
        if (c.parses) {
            ASSERT_TRUE(certificate.fingerprint(fp));
            // The fingerprint covers the signed part alone. When the marker comes first that part
            // is empty, and the fingerprint is the digest of no bytes.
            EXPECT_EQ(hexOf(fp, 32), hexOf(digestOf(Bytes(c.bytes.begin(), c.bytes.begin() + long(c.signedLength)))));
        }
    }
    RtmfpCertificate twoKeys;
    // Two static keys in one certificate must be kept apart by group. The key for group 14 has
    // only three bytes, which parsing accepts: the length isn't compared with that of the group's
    // prime.
    const Bytes both = cat({ option(0x1d, cat({ { 2 }, key })), option(0x1d, cat({ { 14 }, Bytes(3, 0x11) })) });
    ASSERT_TRUE(twoKeys.parse(both.data(), both.size()));
    size_t length = 0;
    const uint8_t* k14 = twoKeys.staticKey(14, &length);
    ASSERT_NE(k14, nullptr);
    EXPECT_EQ(hexOf(k14, length), "111111");
    EXPECT_TRUE(twoKeys.supportsGroup(2));
    EXPECT_FALSE(twoKeys.supportsGroup(5));
    EXPECT_EQ(twoKeys.flags(), 0x02 | 0x04 | 0x10);
}

// The rules by which a certificate meets a discriminator, and the group two
// certificates agree on.
TEST_F(RtmfpProfile, DiscriminatorRulesAndGroupChoice)
{
    const Bytes staticCert = option(0x1d, cat({ { 2 }, Bytes(128, 0x33) }));
    const Bytes hosted = cat({ option(0x0a, {}), option(0x15, { 2 }), option(0x00, text("host.example")) });
    // Both groups stand before the marker and count. The acceptance of ancillary data stands
    // behind it and doesn't.
    const Bytes quiet = cat({ option(0x15, { 2 }), option(0x15, { 14 }), kMarker, option(0x0a, {}) });
    const Bytes all = cat({ option(0x15, { 2 }), option(0x15, { 5 }), option(0x15, { 14 }) });
    const Bytes twoFive = cat({ option(0x15, { 2 }), option(0x15, { 5 }) });
    const Bytes onlyTwo = option(0x15, { 2 });
    const Bytes group3Key = option(0x1d, cat({ { 3 }, Bytes(128, 0x33) }));
    const Bytes fpStatic = option(0x0f, digestOf(staticCert));
    // The signed part of that certificate is its two group options of three bytes each, so the
    // fingerprint is taken over the first six bytes.
    const Bytes fpQuiet = option(0x0f, digestOf(Bytes(quiet.begin(), quiet.begin() + 6)));
    const Bytes hostWanted = option(0x00, text("host.example"));
    const Bytes ancillary = option(0x0a, text("rtmfp://server/app"));

    enum Check { kSatisfies, kChooses };
    struct Rule {
        const char* what;
        Check check;
        Bytes certificate;
        Bytes other;   // the discriminator, or the far certificate
        int32_t preferred;
        int expected;  // satisfied 0/1, or the group
    };
    // A fingerprint, if present, settles the match and the other requirements are ignored;
    // otherwise each requirement given must be met, and at least one must be given. The
    // discriminator has to parse to its end, so a matching fingerprint followed by a broken option
    // still fails. For the group, the preference wins only if both certificates have it; if not,
    // the strongest common group is taken. With 2 and 14 against 2 and 5, preferring 5 gives 2,
    // and -1 means that nothing is shared.
    const Rule rules[] = {
        { "fingerprint of the certificate", kSatisfies, staticCert, fpStatic, 0, 1 },
        { "fingerprint of the signed part only", kSatisfies, quiet, fpQuiet, 0, 1 },
        { "another certificate's fingerprint", kSatisfies, hosted, fpStatic, 0, 0 },
        { "fingerprint decides alone (hostname wrong)", kSatisfies, staticCert, cat({ fpStatic, option(0x00, text("x")) }), 0, 1 },
        { "fingerprint decides alone (hostname right)", kSatisfies, hosted, cat({ fpStatic, hostWanted }), 0, 0 },
        { "required hostname present", kSatisfies, hosted, hostWanted, 0, 1 },
        { "required hostname differs", kSatisfies, hosted, option(0x00, text("host.exampl")), 0, 0 },
        { "required hostname, certificate has none", kSatisfies, staticCert, hostWanted, 0, 0 },
        { "ancillary data, certificate accepts it", kSatisfies, hosted, ancillary, 0, 1 },
        { "empty ancillary data still requires it", kSatisfies, staticCert, option(0x0a, {}), 0, 0 },
        { "ancillary acceptance after a marker does not count", kSatisfies, quiet, ancillary, 0, 0 },
        { "hostname and ancillary both met", kSatisfies, hosted, cat({ hostWanted, ancillary }), 0, 1 },
        { "markers in a discriminator are skipped", kSatisfies, hosted, cat({ kMarker, hostWanted }), 0, 1 },
        { "a later option replaces an earlier one", kSatisfies, hosted, cat({ option(0x00, text("x")), hostWanted }), 0, 1 },
        { "nothing asked: no certificate", kSatisfies, hosted, {}, 0, 0 },
        { "a malformed discriminator: no certificate", kSatisfies, staticCert, cat({ fpStatic, { 0x09, 0x0f } }), 0, 0 },

        { "both offer 2 and 14, far 2 and 5, preferred 2", kChooses, quiet, twoFive, 2, 2 },
        { "preferred 5 that this end lacks: 2", kChooses, quiet, twoFive, 5, 2 },
        { "default preference, the strongest both have", kChooses, all, all, kRtmfpDefaultPreferredGroup, 14 },
        { "preferred 2 against all", kChooses, all, all, 2, 2 },
        { "preferred 5 against all", kChooses, all, all, 5, 5 },
        { "far end offers 2 and 5", kChooses, all, twoFive, 14, 5 },
        { "group 2 only when nothing stronger", kChooses, all, onlyTwo, 14, 2 },
        { "a far static key counts as group 2", kChooses, all, staticCert, 14, 2 },
        { "static key of group 3: nothing", kChooses, all, group3Key, 14, -1 },
        { "an unknown preference", kChooses, all, all, 7, 14 },
        { "no common group", kChooses, option(0x15, { 5 }), onlyTwo, 5, -1 },
    };
    for (const Rule& r : rules) {
        SCOPED_TRACE(r.what);
        RtmfpCertificate certificate;
        ASSERT_TRUE(certificate.parse(r.certificate.data(), r.certificate.size()));
        if (r.check == kSatisfies) {
            Adapter adapter(kRtmfpStaticKeys, 1);
            EXPECT_EQ(adapter->certificateSatisfies(&certificate, r.other.data(), r.other.size()), r.expected == 1);
        } else {
            RtmfpCertificate far;
            ASSERT_TRUE(far.parse(r.other.data(), r.other.size()));
            // The choice is a static function of the two certificates and the preference, so no
            // adapter is needed in this branch.
            EXPECT_EQ(RtmfpCertificate::chooseGroup(&certificate, &far, r.preferred), r.expected);
        }
    }
}

// Checks a static adapter's own certificate, peer ID, discriminator and identifier against values
// worked out separately, once for a key of full length and once for a key that is a byte shorter.
TEST_F(RtmfpProfile, StaticCertificateAndPeerId)
{
    // Seeds until one gives a public key with a leading zero byte (about one
    // in 256), which makes the certificate one byte shorter.
    bool sawFull = false, sawShort = false;
    // The loop stops as soon as both lengths have been seen. At about one short key in 256 the
    // bound of 4000 is ample, and the seeds make the outcome the same on each run.
    for (uint32_t seed = 1; seed < 4000 && !(sawFull && sawShort); ++seed) {
        Adapter adapter(kRtmfpStaticKeys, seed);
        ASSERT_TRUE(adapter->isValid());
        // The copy belongs to the caller, so its bytes are taken out before it is released.
        RtmfpBuffer* bytes = adapter->copyOwnCertificate();
        ASSERT_NE(bytes, nullptr);
        const Bytes cert(bytes->data(), bytes->data() + bytes->length());
        bytes->release();
        // A full certificate is two length bytes, the type, the group and 128 key bytes, 132 in
        // all. Dropping one leading zero from the key makes it 131.
        const bool shortKey = cert.size() == 131;
        if (shortKey ? sawShort : sawFull)
            continue;
        SCOPED_TRACE(seed);
        (shortKey ? sawShort : sawFull) = true;
        ASSERT_TRUE(cert.size() == 132 || cert.size() == 131) << cert.size();
        // The length counts type, group and key: 1 + 1 + 128 = 130 is written 81 02, and 129 for
        // the short key is 81 01. Both still need two length bytes.
        EXPECT_EQ(hexOf(cert).substr(0, 8), shortKey ? "81011d02" : "81021d02");
        EXPECT_NE(cert[4], 0) << "no leading zero byte in the key";
        EXPECT_EQ(adapter->peerId(), hexOf(digestOf(cert))) << "no marker: the digest of all of it";
        EXPECT_EQ(adapter->ownCertificate().flags(), 0x02 | 0x04);
        // The key in the certificate is 2^x mod P for the seed's first 16 bytes.
        SeededSource again(seed);
        uint8_t x[16];
        again.fill(x, 16);
        BIGNUM* p = BN_get_rfc2409_prime_1024(nullptr);
        BIGNUM* g = BN_new();
        BIGNUM* e = BN_bin2bn(x, 16, nullptr);
        BIGNUM* y = BN_new();
        BN_CTX* ctx = BN_CTX_new();
        BN_set_word(g, 2);
        ASSERT_EQ(BN_mod_exp(y, g, e, p, ctx), 1);
        // OpenSSL also reports the size without leading zero bytes, so this buffer has the same
        // length as the key in the certificate in the short case too.
        Bytes expected(size_t(BN_num_bytes(y)));
        BN_bn2bin(y, expected.data());
        BN_CTX_free(ctx);
        for (BIGNUM* n : { p, g, e, y })
            BN_free(n);
        EXPECT_EQ(hexOf(cert.data() + 4, cert.size() - 4), hexOf(expected));

        RtmfpBuffer* discriminator = nullptr;
        ASSERT_TRUE(adapter->encodeDiscriminator(&adapter->ownDiscriminator(), &discriminator));
        // 0x21 is 33, the type byte plus the 32 bytes of the digest. The peer ID is that same
        // digest as hexadecimal text, so it can be appended to the expected string directly.
        EXPECT_EQ(hexOf(discriminator->data(), discriminator->length()), "210f" + std::string(adapter->peerId()));
        RtmfpUInt256 own, direct;
        // The identifier must be the digest of the encoded own discriminator, so a peer that knows
        // only those bytes computes the same value.
        ASSERT_TRUE(adapter->ownIdentifier(&own));
        ASSERT_TRUE(adapter->digestIdentifier(discriminator->data(), discriminator->length(), &direct));
        EXPECT_TRUE(RtmfpUInt256::equal(own, direct));
        EXPECT_TRUE(adapter->ownCertificateSatisfies(discriminator->data(), discriminator->length()));
        discriminator->release();
    }
    EXPECT_TRUE(sawFull && sawShort);
}

// Covers the two ends of the random source: a real one, where two adapters and two draws must
// differ, and one that delivers nothing, where calls must fail cleanly while the default key still
// works.
TEST_F(RtmfpProfile, PlatformSourceAndNoSource)
{
    // The connection layer's adapter: static mode over the platform's secure source.
    RtmfpCryptoAdapter one(kRtmfpStaticKeys, nullptr, new RandomSourceAdapter(SecureRandomSource::create()));
    RtmfpCryptoAdapter two(kRtmfpStaticKeys, nullptr, new RandomSourceAdapter(SecureRandomSource::create()));
    ASSERT_TRUE(one.isValid() && two.isValid());
    // The bound is 131, not 132, because these keys are really random and may lose a leading zero
    // byte.
    EXPECT_GE(one.ownCertificate().bytes().length(), 131u);
    EXPECT_STRNE(one.peerId(), two.peerId());
    uint8_t a[16] = {}, b[16] = {};
    ASSERT_TRUE(one.randomBytes(a, sizeof a) && one.randomBytes(b, sizeof b));
    EXPECT_NE(hexOf(a, 16), hexOf(b, 16));
    // A source that fills nothing: no certificate, and every step that needs
    // one or fresh bytes fails without a half-made session.
    for (int mode : { kRtmfpStaticKeys, kRtmfpEphemeralKeys }) {
        RtmfpCryptoAdapter broken(mode, nullptr, new RandomSourceAdapter(nullptr));
        EXPECT_FALSE(broken.isValid());
        EXPECT_EQ(broken.peerId(), nullptr);
        EXPECT_FALSE(broken.randomBytes(a, sizeof a));
        // A non-null dummy, never dereferenced: the check below then proves that a failing call
        // writes null to the session and doesn't just leave it alone.
        RtmfpSessionCrypto* session = reinterpret_cast<RtmfpSessionCrypto*>(1);
        RtmfpBuffer* component = nullptr;
        EXPECT_FALSE(broken.makeInitiatorKeyingComponent(&one.ownCertificate(), &session, &component));
        EXPECT_EQ(session, nullptr);
        EXPECT_EQ(component, nullptr);
        EXPECT_TRUE(crosses(broken, nullptr, one, nullptr, text("hello"))) << "the default key needs no randomness";
    }
}

// Checks the bytes of an ephemeral certificate with a hostname, the round trip of its
// discriminator, the handling of empty and null discriminators, and the ordering and ownership of
// certificates.
TEST_F(RtmfpProfile, EphemeralCertificateDiscriminatorsAndSignatures)
{
    Adapter adapter(kRtmfpEphemeralKeys, 9, RtmfpCryptoSettings(), "me.example");
    ASSERT_TRUE(adapter->isValid());
    const RtmfpBuffer& own = adapter->ownCertificate().bytes();
    // 0x0a, 0x0e with 64 bytes, 0x15 for 2, 5 and 14, then the hostname.
    const std::string h = hexOf(own.data(), own.length());
    // 01 0a is the empty option that accepts ancillary data; 41 is 65, the type 0e plus its 64
    // bytes.
    EXPECT_EQ(h.substr(0, 8), "010a410e");
    // Skips eight hex digits for the first four bytes and 128 for the 64 random ones, which can't
    // be compared with a literal. In the rest, 0b is 11: the type plus the ten letters of the
    // hostname.
    EXPECT_EQ(h.substr(8 + 128), "02150202150502150e0b00" + hexOf(text("me.example")));
    EXPECT_EQ(adapter->ownCertificate().flags(), 0x01 | 0x04 | 0x08 | 0x10);

    // The own discriminator: fingerprint, hostname, then empty ancillary data.
    RtmfpBuffer* encoded = nullptr;
    ASSERT_TRUE(adapter->encodeDiscriminator(&adapter->ownDiscriminator(), &encoded));
    EXPECT_EQ(hexOf(encoded->data(), encoded->length()), "210f" + std::string(adapter->peerId()) + "0b00" + hexOf(text("me.example")) + "010a");
    RtmfpEndpointDiscriminator back;
    ASSERT_TRUE(back.parse(encoded->data(), encoded->length()));
    EXPECT_STREQ(back.peerId(), adapter->peerId());
    EXPECT_STREQ(back.hostname(), "me.example");
    EXPECT_TRUE(back.hasAncillary());
    encoded->release();
    // Starts non-null to show that a null discriminator is no error: the call succeeds and sets
    // the result to null.
    RtmfpBuffer* none = reinterpret_cast<RtmfpBuffer*>(1);
    EXPECT_TRUE(adapter->encodeDiscriminator(nullptr, &none));
    EXPECT_EQ(none, nullptr);
    RtmfpEndpointDiscriminator empty;
    RtmfpBuffer out;
    ASSERT_TRUE(empty.encode(&out));
    EXPECT_EQ(out.length(), 0u);
    EXPECT_EQ(empty.peerId(), nullptr);
    // An empty discriminator is valid in both directions, unlike a certificate, where parsing no
    // bytes fails.
    EXPECT_TRUE(empty.parse(nullptr, 0));
    // A new fingerprint drops the cached peer ID.
    const Bytes fp(32, 0xab);
    ASSERT_TRUE(back.setFingerprint(fp.data(), fp.size()));
    EXPECT_EQ(std::string(back.peerId()), hexOf(fp));

    RtmfpBuffer signature;
    ASSERT_TRUE(adapter->sign(fp.data(), fp.size(), &signature));
    EXPECT_EQ(hexOf(signature.data(), signature.length()), "58");
    EXPECT_TRUE(adapter->verify(&adapter->ownCertificate(), fp.data(), fp.size(), nullptr, 0));
    EXPECT_TRUE(adapter->acceptsCertificate(nullptr));
    EXPECT_EQ(adapter->fingerprintLength(), 32u);
    EXPECT_EQ(adapter->digestLength(), 32u);

    // Byte order of certificates: over the shorter length, then the shorter first.
    RtmfpCertificate* same = adapter->parseCertificateBuffer(&own);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(adapter->compareOwnCertificate(same), 0);
    EXPECT_TRUE(adapter->certificatesEqual(same, &adapter->ownCertificate()));
    EXPECT_FALSE(adapter->certificatesEqual(same, nullptr));
    // The last option is the hostname, 12 bytes with its length and type. Cutting exactly that
    // leaves whole options, so the shorter certificate still parses and is a true prefix of the
    // own one.
    RtmfpCertificate* prefix = adapter->parseCertificate(own.data(), own.length() - 12);
    ASSERT_NE(prefix, nullptr);
    // The result places the own certificate relative to the argument: 1 when it sorts behind it,
    // -1 when it sorts in front. Here the own one is longer with an equal start, so it comes
    // second.
    EXPECT_EQ(adapter->compareOwnCertificate(prefix), 1);
    EXPECT_EQ(adapter->compareOwnCertificate(nullptr), -1);
    // Encodes as 01 0b while the own certificate begins 01 0a, so the second byte decides,
    // although this certificate is far shorter.
    const Bytes later = option(0x0b, {});
    RtmfpCertificate* higher = adapter->parseCertificate(later.data(), later.size());
    EXPECT_EQ(adapter->compareOwnCertificate(higher), -1);
    // One byte leaves a length without the type it announces, so parsing gives null and there is
    // nothing to release.
    EXPECT_EQ(adapter->parseCertificate(later.data(), 1), nullptr);
    for (RtmfpCertificate* c : { same, prefix, higher })
        adapter->releaseCertificate(c);
    adapter->releaseCertificate(const_cast<RtmfpCertificate*>(&adapter->ownCertificate()));
    EXPECT_EQ(adapter->ownCertificate().bytes().length(), own.length()) << "the own certificate is never released";
}

// One side of an opening, run to the end: the initiator's component, the
// responder's answer, the initiator's completion.
struct Opening {
    RtmfpSessionCrypto* initiator = nullptr;
    RtmfpSessionCrypto* responder = nullptr;
    // Copies of what crossed between the sides, kept because the buffers are released at once
    // while tests parse the bytes afterwards.
    Bytes offer, answer;
    // Set step by step; after the first failure the later ones stay false, so a test can check
    // completed alone.
    bool made = false, answered = false, completed = false;

    // Plays both ends in the order the exchange needs. The initiator's session is created by the
    // first call and finished by the last one, which changes it in place, while the responder's
    // session comes ready from the single answer. Each side is given the other's certificate
    // directly.
    Opening(Adapter& i, Adapter& r)
    {
        RtmfpBuffer* component = nullptr;
        made = i->makeInitiatorKeyingComponent(&r->ownCertificate(), &initiator, &component);
        if (!made)
            return;
        offer.assign(component->data(), component->data() + component->length());
        component->release();
        RtmfpBuffer* reply = nullptr;
        answered = r->answerInitiatorKeyingComponent(&i->ownCertificate(), offer.data(), offer.size(), &responder, &reply);
        if (!answered)
            return;
        answer.assign(reply->data(), reply->data() + reply->length());
        reply->release();
        completed = i->completeKeyAgreement(&r->ownCertificate(), answer.data(), answer.size(), initiator);
    }
    // Releases whichever sessions were made. Declare the Opening after its adapters, as the tests
    // do, so that the sessions go before the adapters that made them.
    ~Opening()
    {
        if (initiator)
            initiator->release();
        if (responder)
            responder->release();
    }
};

// Runs a complete opening for the combinations of static and ephemeral ends, then checks the
// agreed group, the offer's contents, the nonces and that packets cross both ways and no other
// way.
TEST_F(RtmfpKeying, TwoAdaptersDeriveCrossingKeysAndNonces)
{
    RtmfpCryptoSettings prefer2;
    prefer2.preferredGroup = 2;
    struct Case {
        const char* what;
        int initiatorMode, responderMode;
        RtmfpCryptoSettings settings;
        int32_t group;
    };
    // A static adapter has only group 2, so it pulls the result down to 2 whichever end it is on.
    // Two ephemeral ends share 2, 5 and 14 and take 14, unless the settings prefer 2.
    const Case cases[] = {
        { "static to static", kRtmfpStaticKeys, kRtmfpStaticKeys, RtmfpCryptoSettings(), 2 },
        { "ephemeral to ephemeral", kRtmfpEphemeralKeys, kRtmfpEphemeralKeys, RtmfpCryptoSettings(), 14 },
        { "ephemeral preferring 2", kRtmfpEphemeralKeys, kRtmfpEphemeralKeys, prefer2, 2 },
        { "static to ephemeral", kRtmfpStaticKeys, kRtmfpEphemeralKeys, RtmfpCryptoSettings(), 2 },
        { "ephemeral to static", kRtmfpEphemeralKeys, kRtmfpStaticKeys, RtmfpCryptoSettings(), 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Adapter i(c.initiatorMode, 11, c.settings), r(c.responderMode, 12, c.settings);
        Opening open(i, r);
        ASSERT_TRUE(open.made && open.answered && open.completed);
        EXPECT_EQ(open.initiator->group(), c.group);
        RtmfpKeyingComponent offer;
        ASSERT_TRUE(parseKeyingComponent(open.offer.data(), open.offer.size(), &offer));
        EXPECT_EQ(offer.group, c.group);
        // A static initiator only refers to the key that its certificate already holds; an
        // ephemeral one sends its public key in the component.
        EXPECT_EQ(offer.staticReference, c.initiatorMode == kRtmfpStaticKeys);
        // The default offer is to send 10-byte HMACs if asked. Neither side asks here, so the
        // sessions end up without HMACs and without a sequence window, as checked at the end of
        // the loop.
        EXPECT_EQ(offer.hmacFlags, kNegotiateWhenAsked);
        EXPECT_EQ(offer.hmacLength, 10u);
        EXPECT_EQ(open.initiator->keyAgreement(), nullptr) << "dropped once keys exist";
        EXPECT_EQ(open.initiator->ownComponent(), nullptr);
        uint8_t a[32], b[32];
        // One side's near nonce is the other side's far nonce. Both pairs are compared, so
        // swapping them on one side only would be noticed.
        ASSERT_EQ(i->copyNearNonce(open.initiator, a, 32), 32u);
        ASSERT_EQ(r->copyFarNonce(open.responder, b, 32), 32u);
        EXPECT_EQ(hexOf(a, 32), hexOf(b, 32));
        ASSERT_EQ(i->copyFarNonce(open.initiator, a, 32), 32u);
        ASSERT_EQ(r->copyNearNonce(open.responder, b, 32), 32u);
        EXPECT_EQ(hexOf(a, 32), hexOf(b, 32));
        EXPECT_NE(hexOf(open.initiator->nearNonce(), 32), hexOf(open.initiator->farNonce(), 32));
        const Bytes message = text("a message of some thirty-one by");
        EXPECT_TRUE(crosses(i, open.initiator, r, open.responder, message));
        EXPECT_TRUE(crosses(r, open.responder, i, open.initiator, message));
        // The initiator can't open its own packet, because it decrypts with the key for the other
        // direction.
        EXPECT_FALSE(crosses(i, open.initiator, i, open.initiator, message)) << "each direction has its own key";
        EXPECT_FALSE(crosses(i, open.initiator, r, nullptr, message)) << "not the default key";
        EXPECT_EQ(open.initiator->hmacSendLength(), 0u) << "no HMAC unless asked";
        EXPECT_EQ(open.initiator->window(), nullptr);
    }
    Adapter i(kRtmfpStaticKeys, 1), r(kRtmfpStaticKeys, 2);
    Opening open(i, r);
    ASSERT_TRUE(open.completed);
    // With no room given nothing is written, and the full length is returned, so a caller can ask
    // for the size first. With a small buffer, as below, the start of the nonce is copied and the
    // count copied is returned.
    EXPECT_EQ(i->copyNearNonce(open.initiator, nullptr, 0), 32u);
    uint8_t few[8];
    EXPECT_EQ(i->copyNearNonce(open.initiator, few, sizeof few), 8u);
    EXPECT_EQ(hexOf(few, 8), hexOf(open.initiator->nearNonce(), 8));
}

// First tests which components parse, then how a responder's settings and the offered negotiations
// combine into a session and an answer, and last the openings that must be refused for lack of a
// usable group.
TEST_F(RtmfpKeying, ComponentsAndNegotiations)
{
    const Bytes key = Bytes(128, 0xaa);
    const Bytes ephemeral = option(0x0d, cat({ { 2 }, key }));
    struct Parse {
        const char* what;
        Bytes component;
        bool parses;
        uint8_t hmacFlags;
        uint32_t hmacLength;
        uint8_t sequenceFlags;
    };
    // A 0x1a option holds flags and an HMAC length. Flag 0x01 asks the other end to send, 0x02
    // offers to send when asked, 0x04 announces sending in any case. With 0x02 or 0x04 the length
    // must lie within 4 to 32, so 3 and 33 fail; with 0x01 alone it must be 0. Exactly one of 0x0d
    // and 0x1d may name the key, and its group must be known.
    const Parse parses[] = {
        { "HMAC length 3 with flags 0x04", cat({ ephemeral, option(0x1a, { 0x04, 3 }) }), false, 0, 0, 0 },
        { "HMAC length 33 with flags 0x02", cat({ ephemeral, option(0x1a, { 0x02, 33 }) }), false, 0, 0, 0 },
        { "HMAC length 0 with flags 0x01", cat({ ephemeral, option(0x1a, { 0x01, 0 }) }), true, 0x01, 0, 0 },
        { "HMAC length 4 without a sending flag", cat({ ephemeral, option(0x1a, { 0x01, 4 }) }), false, 0, 0, 0 },
        { "HMAC lengths 4 and 32", cat({ ephemeral, option(0x1a, { 0x06, 32 }), option(0x1e, { 0x05 }) }), true, 0x06, 32, 0x05 },
        { "empty HMAC negotiation", cat({ ephemeral, option(0x1a, {}) }), false, 0, 0, 0 },
        { "empty sequence negotiation", cat({ ephemeral, option(0x1e, {}) }), false, 0, 0, 0 },
        { "both 0x0d and 0x1d", cat({ ephemeral, option(0x1d, { 2 }) }), false, 0, 0, 0 },
        { "an unknown group", option(0x0d, cat({ { 3 }, key })), false, 0, 0, 0 },
        { "no negotiations: flags 0, length 0", ephemeral, true, 0, 0, 0 },
        { "markers and unknown types skipped", cat({ kMarker, option(0x55, { 1 }), ephemeral, kMarker }), true, 0, 0, 0 },
        { "a malformed option", cat({ ephemeral, { 0x04, 0x1e } }), false, 0, 0, 0 },
    };
    for (const Parse& p : parses) {
        SCOPED_TRACE(p.what);
        RtmfpKeyingComponent c;
        ASSERT_EQ(parseKeyingComponent(p.component.data(), p.component.size(), &c), p.parses);
        if (p.parses) {
            EXPECT_EQ(c.group, 2);
            EXPECT_EQ(c.publicKeyLength, 128u);
            EXPECT_EQ(c.hmacFlags, p.hmacFlags);
            EXPECT_EQ(c.hmacLength, p.hmacLength);
            EXPECT_EQ(c.sequenceFlags, p.sequenceFlags);
        }
    }

    // The responder's answer to hand-made offers from an ephemeral peer.
    Adapter initiator(kRtmfpEphemeralKeys, 5);
    size_t keyLength = 0;
    RtmfpDiffieHellman* side = nullptr;
    {
        const RtmfpDhGroup* g = findDhGroup(14);
        side = new RtmfpDiffieHellman;
        // A fixed private key of the length group 14 uses. Only its public key is needed, because
        // these offers are never completed on the initiator's side.
        const Bytes x(48, 0x3c);
        side->setGenerator(2);
        side->setPrime(g->prime, g->primeLength);
        side->setPrivateKey(x.data(), x.size());
    }
    // The pointer leads into the object, so the key is copied into the offer before the object is
    // released.
    const uint8_t* y = side->publicKey(&keyLength);
    const Bytes offerKey = option(0x0d, cat({ { 14 }, Bytes(y, y + keyLength) }));
    side->release();
    RtmfpCryptoSettings requireHmac;
    // Receive mode 2 requires the protection and refuses an offer without it, and 1 asks for it.
    // The default doesn't ask, but takes what the other end announces it will always send.
    requireHmac.modes.hmacReceiveMode = 2;
    RtmfpCryptoSettings asks;
    asks.modes.hmacReceiveMode = 1;
    asks.modes.sequenceReceiveMode = 1;
    RtmfpCryptoSettings requireSequence;
    requireSequence.modes.sequenceReceiveMode = 2;
    // In the results, send mode 1 means that this end was asked to send, and 2 that it wasn't. The
    // receive length and the window describe what it expects from the other end.
    struct Answer {
        const char* what;
        RtmfpCryptoSettings settings;
        Bytes negotiations;
        bool answers;
        int hmacSendMode;
        uint32_t hmacReceiveLength;
        bool window;
        int sequenceSendMode;
        const char* answerNegotiations;  // the 0x1a and 0x1e options of the answer
    };
    // An answer starts with its two negotiations, seven bytes or 14 hex digits. 031a050a021e05
    // reads: HMAC flags 0x05, so the responder asks for HMACs and will send its own, of 0x0a = 10
    // bytes; sequence flags 0x05, the same for numbers. Where the offer says 0x02 and the settings
    // don't ask, the flags are 0 and the receive length stays 0. An offer of 0x04 with 12 is taken
    // with its length, and the answer confirms it with 0x01.
    const Answer answers[] = {
        { "requires HMACs, offered only 0x01", requireHmac, option(0x1a, { 0x01, 0 }), false, 0, 0, false, 0, "" },
        { "requires HMACs, none offered", requireHmac, {}, false, 0, 0, false, 0, "" },
        { "requires HMACs, offered when asked", requireHmac, option(0x1a, { 0x02, 16 }), true, 2, 16, false, 2, "031a0100021e00" },
        { "does not ask: nothing", RtmfpCryptoSettings(), cat({ option(0x1a, { 0x02, 10 }), option(0x1e, { 0x02 }) }), true, 2, 0, false, 2,
          "031a0000021e00" },
        { "offered always: taken", RtmfpCryptoSettings(), cat({ option(0x1a, { 0x04, 12 }), option(0x1e, { 0x04 }) }), true, 2, 12, true, 2,
          "031a0100021e01" },
        { "asked to send", RtmfpCryptoSettings(), cat({ option(0x1a, { 0x01, 0 }), option(0x1e, { 0x01 }) }), true, 1, 0, false, 1,
          "031a040a021e04" },
        { "both ask and send", asks, cat({ option(0x1a, { 0x03, 10 }), option(0x1e, { 0x03 }) }), true, 1, 10, true, 1, "031a050a021e05" },
        { "requires numbers, none offered", requireSequence, option(0x1e, { 0x01 }), false, 0, 0, false, 0, "" },
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.what);
        Adapter responder(kRtmfpEphemeralKeys, 6, a.settings);
        const Bytes offer = cat({ offerKey, a.negotiations });
        RtmfpSessionCrypto* session = nullptr;
        RtmfpBuffer* reply = nullptr;
        ASSERT_EQ(responder->answerInitiatorKeyingComponent(&initiator->ownCertificate(), offer.data(), offer.size(), &session, &reply), a.answers);
        if (!a.answers) {
            // A refusal must leave nothing behind for the caller to release, so both results stay
            // null.
            EXPECT_EQ(session, nullptr);
            EXPECT_EQ(reply, nullptr);
            continue;
        }
        EXPECT_EQ(session->hmacSendMode(), a.hmacSendMode);
        EXPECT_EQ(session->hmacReceiveLength(), a.hmacReceiveLength);
        EXPECT_EQ(session->window() != nullptr, a.window);
        EXPECT_EQ(session->sequenceSendMode(), a.sequenceSendMode);
        EXPECT_EQ(hexOf(reply->data(), reply->length()).substr(0, 14), a.answerNegotiations);
        session->release();
        reply->release();
    }

    // No group option, or a group the responder's own certificate lacks.
    Adapter staticResponder(kRtmfpStaticKeys, 8);
    RtmfpSessionCrypto* session = nullptr;
    RtmfpBuffer* reply = nullptr;
    const Bytes noGroup = option(0x1a, { 0x02, 10 });
    EXPECT_FALSE(staticResponder->answerInitiatorKeyingComponent(&initiator->ownCertificate(), noGroup.data(), noGroup.size(), &session, &reply));
    // The offer is for group 14, while a static responder's certificate supports only group 2.
    EXPECT_FALSE(staticResponder->answerInitiatorKeyingComponent(&initiator->ownCertificate(), offerKey.data(), offerKey.size(), &session, &reply));
    // A static initiator needs a far end that supports group 2.
    const Bytes fiveOnly = option(0x15, { 5 });
    RtmfpCertificate* far = staticResponder->parseCertificate(fiveOnly.data(), fiveOnly.size());
    EXPECT_FALSE(staticResponder->makeInitiatorKeyingComponent(far, &session, &reply));
    EXPECT_EQ(session, nullptr);
    staticResponder->releaseCertificate(far);
}

// Covers packets sent before any session exists, when null as the session selects the default key:
// their sizes and fill, the refusals, and adapters whose default keys differ.
TEST_F(RtmfpProtection, DefaultKeyPacketSizesAndRefusals)
{
    Adapter a(kRtmfpStaticKeys, 3), b(kRtmfpEphemeralKeys, 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a->settings().defaultSessionKey), 16), "Kvell Trading 71");
    EXPECT_EQ(a->settings().preferredGroup, 14);
    // The default session belongs to the adapter and is shared by its callers. Releasing it has no
    // effect, so code that releases sessions needn't treat it specially.
    RtmfpSessionCrypto* shared = a->defaultSessionCrypto();
    EXPECT_EQ(a->defaultSessionCrypto(), shared) << "made once";
    a->releaseSessionCrypto(shared);
    EXPECT_EQ(a->defaultSessionCrypto(), shared) << "never released";
    struct Size {
        size_t plaintext, packet;
    };
    // Two checksum bytes are added and the sum is rounded up to blocks of 16. So 14 + 2 fits one
    // block, 15 + 2 = 17 takes 32 bytes, and 1200 + 2 = 1202 takes 76 blocks, or 1216. No
    // plaintext at all still makes one block.
    for (const Size s : { Size { 14, 16 }, Size { 15, 32 }, Size { 0, 16 }, Size { 30, 32 }, Size { 31, 48 }, Size { 1200, 1216 } }) {
        SCOPED_TRACE(s.plaintext);
        Bytes plain(s.plaintext + kEncryptFillRoom, 0x42), packet(s.plaintext + 32), back(s.plaintext + 32);
        size_t length = 0, backLength = 0;
        ASSERT_TRUE(a->encrypt(nullptr, plain.data(), s.plaintext, packet.data(), &length));
        EXPECT_EQ(length, s.packet);
        // The fill is visible in the caller's own buffer. For 15 bytes it covers positions 15 to
        // 29, and the last two bytes of the 32 are left for the checksum.
        for (size_t i = s.plaintext; i < s.packet - 2; ++i)
            EXPECT_EQ(plain[i], 0xff) << "fill at " << i;
        ASSERT_TRUE(b->decrypt(nullptr, packet.data(), length, back.data(), &backLength)) << "another adapter, the same default key";
        // Decryption removes the checksum but not the fill, so the length returned is that of the
        // packet less two.
        EXPECT_EQ(backLength, s.packet - 2);
        EXPECT_EQ(hexOf(back.data(), backLength), hexOf(plain.data(), backLength));
        packet[length - 1] ^= 0x01;
        EXPECT_FALSE(b->decrypt(nullptr, packet.data(), length, back.data(), &backLength)) << "checksum";
        EXPECT_FALSE(b->decrypt(nullptr, packet.data(), length - 1, back.data(), &backLength)) << "not whole blocks";
    }
    // With no bytes to read, the call must refuse before it touches any of the null pointers.
    EXPECT_FALSE(b->decrypt(nullptr, nullptr, 0, nullptr, nullptr));
    RtmfpCryptoSettings otherKey;
    // A key must be exactly 16 characters; another length is refused through the return value.
    EXPECT_FALSE(otherKey.setDefaultSessionKey("too short"));
    ASSERT_TRUE(otherKey.setDefaultSessionKey("Sixteen byte key"));
    Adapter c(kRtmfpStaticKeys, 5, otherKey);
    EXPECT_FALSE(crosses(a, nullptr, c, nullptr, text("hello"))) << "a different default key";
    EXPECT_TRUE(crosses(c, nullptr, c, nullptr, text("hello")));
}

// Both ends ask for HMACs and sequence numbers, so packets can be replayed, reordered, altered and
// cut short against a real window. The packets are encrypted first and delivered later, in an
// order the test chooses.
TEST_F(RtmfpProtection, HmacAndSequenceWindow)
{
    RtmfpCryptoSettings asks;
    asks.modes.hmacReceiveMode = 1;
    asks.modes.sequenceReceiveMode = 1;
    Adapter i(kRtmfpStaticKeys, 21, asks), r(kRtmfpStaticKeys, 22, asks);
    Opening open(i, r);
    ASSERT_TRUE(open.completed);
    for (RtmfpSessionCrypto* s : { open.initiator, open.responder }) {
        EXPECT_EQ(s->hmacSendLength(), 10u);
        EXPECT_EQ(s->hmacReceiveLength(), 10u);
        EXPECT_EQ(s->sequenceSendMode(), 1);
        ASSERT_NE(s->window(), nullptr);
    }
    // 1 sequence byte, no checksum: 15 bytes fill one block, then 10 of HMAC.
    std::vector<Bytes> packets;
    // They get the sequence numbers 0, 1 and 2. The middle one has 1 + 16 = 17 bytes, which takes
    // two blocks, so it is 32 + 10 = 42 bytes long.
    for (size_t n : { size_t(15), size_t(16), size_t(15) }) {
        Bytes plain(n + kEncryptFillRoom, uint8_t(n)), packet(n + 64);
        size_t length = 0;
        ASSERT_TRUE(i->encrypt(open.initiator, plain.data(), n, packet.data(), &length));
        packet.resize(length);
        packets.push_back(packet);
    }
    EXPECT_EQ(packets[0].size(), 26u);
    EXPECT_EQ(packets[1].size(), 42u);
    Bytes out(64);
    size_t outLength = 0;
    ASSERT_TRUE(r->decrypt(open.responder, packets[1].data(), packets[1].size(), out.data(), &outLength));
    // 16 message bytes and 15 of fill: two blocks less the sequence byte.
    EXPECT_EQ(outLength, 31u) << "the sequence byte is the header";
    EXPECT_FALSE(r->decrypt(open.responder, packets[1].data(), packets[1].size(), out.data(), &outLength)) << "replayed";
    ASSERT_TRUE(r->decrypt(open.responder, packets[0].data(), packets[0].size(), out.data(), &outLength)) << "late but new";
    EXPECT_FALSE(r->decrypt(open.responder, packets[0].data(), packets[0].size(), out.data(), &outLength)) << "replayed";
    // Changes the ciphertext; the second copy changes the HMAC itself. Both must be refused
    // without recording their number, since the untouched packet is delivered afterwards and has
    // to be accepted as new.
    Bytes tampered = packets[2];
    tampered[3] ^= 0x80;
    EXPECT_FALSE(r->decrypt(open.responder, tampered.data(), tampered.size(), out.data(), &outLength)) << "HMAC";
    tampered = packets[2];
    tampered.back() ^= 0x01;
    EXPECT_FALSE(r->decrypt(open.responder, tampered.data(), tampered.size(), out.data(), &outLength)) << "HMAC";
    // 41 bytes leave 31 for ciphertext: refused before any HMAC is computed.
    Bytes odd = packets[1];
    odd.push_back(0);
    EXPECT_FALSE(r->decrypt(open.responder, odd.data(), 41, out.data(), &outLength));
    // The smallest possible packet is one block of 16 and 10 bytes of HMAC, 26 in all.
    EXPECT_FALSE(r->decrypt(open.responder, odd.data(), 25, out.data(), &outLength)) << "below one block and the HMAC";
    ASSERT_TRUE(r->decrypt(open.responder, packets[2].data(), packets[2].size(), out.data(), &outLength));
    EXPECT_TRUE(open.responder->window()->contains(0) && open.responder->window()->contains(2));

    // Far ahead: the window then holds everything up to 32 below it.
    for (int k = 3; k < 60; ++k) {
        Bytes plain(1 + kEncryptFillRoom, 1), packet(64);
        size_t length = 0;
        ASSERT_TRUE(i->encrypt(open.initiator, plain.data(), 1, packet.data(), &length));
        if (k == 50 || k == 59 || k == 20) {
            ASSERT_TRUE(r->decrypt(open.responder, packet.data(), length, out.data(), &outLength)) << k;
        }
    }
    const RtmfpRangeSet* window = open.responder->window();
    // On arrival of 50, the numbers up to 18 count as seen even if they never came, so a very late
    // packet is refused like a duplicate. In return the set needs to remember gaps only within the
    // last 32 numbers.
    EXPECT_TRUE(window->contains(18)) << "filled up to 50 - 32";
    EXPECT_TRUE(window->contains(27)) << "filled up to 59 - 32";
    // 59 - 32 = 27 is the last number filled in. From 28 to 49 nothing arrived, so those stay open
    // and a late packet among them would still be accepted.
    EXPECT_FALSE(window->contains(28));
    EXPECT_FALSE(window->contains(49));
    EXPECT_TRUE(window->contains(50) && window->contains(59));
}

}

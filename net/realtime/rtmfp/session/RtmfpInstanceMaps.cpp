// The instance's maps from initiator tags, endpoint discriminators and far
// addresses to sessions.

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/base/RtmfpSkipList.h"
#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"

namespace {

constexpr size_t kTagBytes = 16;
// Draws before a tag is given up on (a random source that repeats itself).
constexpr int kTagDraws = 64;

}

// Returns a tag already registered for the session, with the creating reference passed to the
// caller, who must release it. Null means no session, a failed random source or no free tag within
// 64 draws.
RtmfpBuffer* RtmfpInstance::makeInitiatorTag(RtmfpSession* session)
{
    for (int draw = 0; session && draw < kTagDraws; ++draw) {
        uint8_t bytes[kTagBytes];
        if (!m_crypto->randomBytes(bytes, kTagBytes))
            return nullptr;
        auto* tag = new RtmfpBuffer(bytes, kTagBytes);
        // Testing for the tag first keeps a repeated draw from touching another session's entry;
        // the rejected buffer is released and a new one drawn.
        if (!m_openingByTag->contains(tag) && m_openingByTag->set(tag, session))
            return tag;
        tag->release();
    }
    return nullptr;
}

RtmfpSession* RtmfpInstance::findOpeningSession(const uint8_t* tag, size_t length) const
{
    if (!tag)
        return nullptr;
    // The key is needed for this lookup only, so it lives on the stack.
    RtmfpBuffer key(tag, uint32_t(length), RtmfpBuffer::kAdopt);
    return static_cast<RtmfpSession*>(m_openingByTag->value(&key));
}

// With a session given, the entry goes only if it still names that session; with null it goes
// whoever holds it.
void RtmfpInstance::forgetTag(const RtmfpBuffer* tag, RtmfpSession* session)
{
    if (tag && (!session || m_openingByTag->value(tag) == session))
        m_openingByTag->removeKey(tag);
}

bool RtmfpInstance::addAddressSession(RtmfpSession* session, const RtmfpSocketAddress& address)
{
    // The map needs a key that outlives the caller's address, hence the copy. The release leaves
    // the map's reference, or frees the key when nothing was added.
    auto* key = new RtmfpSocketAddress;
    key->assign(address);
    const bool added = session && m_sessionsByAddress->set(key, session);
    key->release();
    return added;
}

void RtmfpInstance::removeAddressSession(RtmfpSession* session, const RtmfpSocketAddress& address)
{
    // An entry that names a different session stays, so a departing session cannot cut off another
    // one at the same address.
    if (m_sessionsByAddress->value(&address) == session)
        m_sessionsByAddress->removeKey(&address);
}

RtmfpSession* RtmfpInstance::sessionForAddress(const RtmfpSocketAddress& address) const
{
    return static_cast<RtmfpSession*>(m_sessionsByAddress->value(&address));
}

// Unlike the address map, this one keeps a set of sessions for each discriminator, since one peer
// may have several. The set is created with the first session.
bool RtmfpInstance::addEndpointSession(RtmfpSession* session, const RtmfpBuffer& discriminator)
{
    if (!session)
        return false;
    auto* set = static_cast<RtmfpSet*>(m_sessionsByEndpoint->value(&discriminator));
    if (!set) {
        // Sessions are compared by identity, so two different sessions never count as the same
        // member.
        auto* identity = new RtmfpIdentityComparator;
        set = new RtmfpSet(identity, m_seed);
        identity->release();
        auto* key = new RtmfpBuffer(discriminator.data(), discriminator.length());
        const bool added = m_sessionsByEndpoint->set(key, set);
        key->release();
        // After a successful add the map's reference keeps the set alive for the insert below.
        // After a failed one the set is gone, hence the early return.
        set->release();
        if (!added)
            return false;
    }
    return set->insert(session);
}

void RtmfpInstance::removeEndpointSession(RtmfpSession* session, const RtmfpBuffer& discriminator)
{
    auto* set = static_cast<RtmfpSet*>(m_sessionsByEndpoint->value(&discriminator));
    if (!set)
        return;
    set->removeIdentical(session);
    // Empty sets are dropped, so a discriminator whose last session left is found as null again.
    // The set must not be used after this.
    if (!set->count())
        m_sessionsByEndpoint->removeKey(&discriminator);
}

// With several sessions for the peer, this gives the one the set orders first, which need not be
// the oldest or the most recently active.
RtmfpSession* RtmfpInstance::findSessionFor(const RtmfpBuffer& discriminator) const
{
    auto* set = static_cast<RtmfpSet*>(m_sessionsByEndpoint->value(&discriminator));
    return set ? static_cast<RtmfpSession*>(set->first()) : nullptr;
}

RtmfpSession* RtmfpInstance::findSessionFor(const RtmfpList& addresses) const
{
    // The order of the list decides: if the second and third addresses both have sessions, the
    // second one's is returned.
    for (int32_t h = addresses.next(0); h > 0; h = addresses.next(h))
        if (RtmfpSession* session = sessionForAddress(*static_cast<RtmfpSocketAddress*>(addresses.get(h))))
            return session;
    return nullptr;
}

// Holds a single opening session for each discriminator, under a copied key. A null session adds
// nothing and gives false.
bool RtmfpInstance::setOpeningEndpoint(const RtmfpBuffer& discriminator, RtmfpSession* session)
{
    auto* key = new RtmfpBuffer(discriminator.data(), discriminator.length());
    const bool set = session && m_openingByEndpoint->set(key, session);
    key->release();
    return set;
}

RtmfpSession* RtmfpInstance::findOpeningEndpoint(const RtmfpBuffer& discriminator) const
{
    return static_cast<RtmfpSession*>(m_openingByEndpoint->value(&discriminator));
}

void RtmfpInstance::forgetOpeningEndpoint(const RtmfpBuffer& discriminator, RtmfpSession* session)
{
    // Removes the entry only while it still names this session, so a late call cannot erase
    // another session's opening.
    if (m_openingByEndpoint->value(&discriminator) == session)
        m_openingByEndpoint->removeKey(&discriminator);
}

// No map covers this question, so the session table is walked in full until a session answers; the
// cost grows with the number of sessions.
RtmfpSession* RtmfpInstance::findOpeningTo(const RtmfpSocketAddress& address) const
{
    for (int32_t h = m_sessions->next(0); h > 0; h = m_sessions->next(h)) {
        auto* session = static_cast<RtmfpSession*>(m_sessions->get(h));
        if (session && session->isHeadingFor(address))
            return session;
    }
    return nullptr;
}

void RtmfpInstance::addWaitingFlow(RtmfpSendFlow* flow)
{
    // A flow is held once however often it is added, so it gets each notice once.
    if (flow && m_waitingFlows->find(flow) <= 0)
        m_waitingFlows->append(flow);
}

void RtmfpInstance::removeWaitingFlow(RtmfpSendFlow* flow) { m_waitingFlows->remove(m_waitingFlows->find(flow)); }

int32_t RtmfpInstance::waitingFlowCount() const { return m_waitingFlows->count(); }

void RtmfpInstance::sessionOpened(RtmfpSession* session)
{
    // A flow that binds leaves the set: the notice goes to a copy.
    RtmfpList flows;
    // The copy holds its own references, so a flow that leaves the set during the walk stays valid
    // and still hears the notice.
    flows.appendAll(*m_waitingFlows);
    for (int32_t h = flows.next(0); h > 0; h = flows.next(h))
        static_cast<RtmfpSendFlow*>(flows.get(h))->onSessionOpened(session);
}

// Has each waiting flow drop the closing session as a candidate. A flow may leave the set in
// response, so this too walks a copy.
void RtmfpInstance::sessionClosing(RtmfpSession* session)
{
    RtmfpList flows;
    flows.appendAll(*m_waitingFlows);
    for (int32_t h = flows.next(0); h > 0; h = flows.next(h))
        static_cast<RtmfpSendFlow*>(flows.get(h))->dropCandidate(session);
}

void RtmfpInstance::sessionLearnedPeer(RtmfpSession* session, RtmfpSession* existing, const RtmfpBuffer& identity,
                                       const RtmfpSocketAddress& from)
{
    // Copied for the same reason: a flow may settle on a session, and so leave the set, while it
    // is being told.
    RtmfpList flows;
    flows.appendAll(*m_waitingFlows);
    for (int32_t h = flows.next(0); h > 0; h = flows.next(h))
        static_cast<RtmfpSendFlow*>(flows.get(h))->onPeerLearned(session, existing, identity, from);
}

/*
 * Sets a verdict together with the fields that explain it. The overloads that take a NID turn it
 * into a short name and pass it to those that take a name. A later call replaces the verdict but
 * does not clear fields it does not set itself.
 */
#include "Pkcs12/Judgement.h"

namespace Torvex { namespace Pkcs12 {

namespace {

std::string ShortName(int nid)
{
    const char* name = OBJ_nid2sn(nid);
    return name != nullptr ? name : "unknown algorithm";
}

} // namespace

void Judgement::Refuse(int nid)
{
    Refuse(ShortName(nid), nid);
}

void Judgement::Refuse(const std::string& name, int nid)
{
    verdict = Verdict::Refused;
    refused = name;
    refusedNid = nid;
}

void Judgement::NotKnown(int nid)
{
    NotKnown(ShortName(nid));
}

void Judgement::NotKnown(const std::string& name, const std::string& reason)
{
    verdict = Verdict::Unsupported;
    refused = name;
    why = reason;
}

void Judgement::CannotOpen(const std::string& reason)
{
    verdict = Verdict::Unopenable;
    why = reason;
    listed = true;
}

void Judgement::NotApproved(const std::string& parameters)
{
    verdict = Verdict::NotApproved;
    why = parameters;
}

bool Judgement::Approve(int nid, Crypto::FipsAlgorithmStatus status)
{
    switch (status)
    {
    case Crypto::FipsAlgorithmStatus::Approved:
        return true;
    case Crypto::FipsAlgorithmStatus::Refused:
        Refuse(nid);
        return false;
    case Crypto::FipsAlgorithmStatus::Unknown:
        break;
    }
    // Unknown ends up here and becomes Unsupported, which is kept apart from Refused.
    NotKnown(nid);
    return false;
}

// Reads `use` for its text, so the caller sets `use` first; otherwise the message speaks of the
// default, Mac.
void Judgement::Malformed()
{
    CannotOpen("cannot be opened as a PKCS#12 file: its " + std::string(Crypto::GetFipsAlgorithmUseText(use)) +
               " parameters do not decode");
}

}} // namespace Torvex::Pkcs12

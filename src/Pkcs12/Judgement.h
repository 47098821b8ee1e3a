#pragma once

#include "Crypto/FipsAlgorithmUse.h"
#include "Crypto/FipsMode.h"

#include <openssl/objects.h>

#include <string>

namespace Torvex { namespace Pkcs12 {

// What a FIPS policy says of one thing a file uses: one line of the listing, and the source of
// the reason when it decides the answer.
struct Judgement
{
    enum class Verdict
    {
        Allowed,
        // Allowed, with parameters that clear the module's approval indicator (`why` says which).
        NotApproved,
        // The module refuses `refused`: the file is not compliant.
        Refused,
        // The module does not know the algorithm at all: the file does not open with it.
        Unsupported,
        // The module cannot open the file for another reason, in `why`.
        Unopenable,
    };

    Crypto::FipsAlgorithmUse use = Crypto::FipsAlgorithmUse::Mac;
    // For the listing: "PBES2 (AES-256-CBC, PBKDF2 with hmacWithSHA256)", "id-ecPublicKey (P-256)".
    std::string algorithm;
    Verdict verdict = Verdict::Allowed;
    // Refused and Unsupported: the algorithm the reason names ("RC2-40-CBC", "PKCS12KDF"), and its
    // NID (FipsMode::Pkcs12KeyDerivation for the PKCS#12 key derivation).
    std::string refused;
    int refusedNid = NID_undef;
    // NotApproved: which parameters; Unsupported and Unopenable: the operator's reason when the
    // usual one does not fit.
    std::string why;
    // Whether the listing shows it: a check that is no algorithm shows only when it fails.
    bool listed = true;

    bool LetsThrough() const { return verdict == Verdict::Allowed || verdict == Verdict::NotApproved; }

    // The verdicts with what goes with each; the algorithm by NID, or by name when it has none.
    void Refuse(int nid);
    void Refuse(const std::string& name, int nid);
    void NotKnown(int nid);
    void NotKnown(const std::string& name, const std::string& reason = std::string());
    void CannotOpen(const std::string& reason);
    void NotApproved(const std::string& parameters);
    // A digest or cipher as a module's table says: true when approved, else the verdict is made.
    bool Approve(int nid, Crypto::FipsAlgorithmStatus status);
    // Parameters of this use that do not decode: the file does not open.
    void Malformed();
};

}} // namespace Torvex::Pkcs12

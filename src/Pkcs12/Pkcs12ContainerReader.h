#pragma once

#include "Pkcs12/FipsPolicy.h"
#include "Pkcs12/Pkcs12Reading.h"
#include "Core/SimpleBuffer.h"

#include <cstdint>
#include <string>

namespace Torvex { namespace Pkcs12 {

// Reads a PKCS#12 file in one walk, in the order in which the modules' PKCS12_parse used what it
// holds: the MAC (which picks the form of the password), then each part of the authenticated safe
// in file order, then its bags in order (nested safe contents too). Right before each use the
// policy judges it, and the judgement goes into the reading's listing; right before each key
// derivation the work is charged to a KeyDerivationBudget. The walk goes on past a refusal, with
// every algorithm OpenSSL has, so that the listing shows the whole file and a refusal counts only
// as the policy says (RefusalIsFinal); it stops at the first thing that does not open.
//
// The password is tried in the forms a writer may have used: no password, then the empty one,
// for an empty password; else the UTF-8 text, then, for text outside ASCII, the older form that
// widened each UTF-8 byte on its own. The form that verifies the MAC goes where PKCS#12's own key
// derivation turns the password into a BMPString (the PKCS#12 PBE schemes); PBKDF2 and PKCS#5
// v1.5's schemes always get the UTF-8 bytes. Only the first key is taken, as the modules did;
// certificates of other types than X.509 are skipped.
class Pkcs12ContainerReader
{
public:
    // How far a reading goes. A copy must carry what the modules never looked at: then every key
    // bag is decrypted and judged like the first, and the parts are kept with their bags.
    enum class Extent
    {
        // What the modules' PKCS12_parse used.
        AsTheModules,
        // Everything, kept in Pkcs12Contents::parts, shroudedKeys and uncarried.
        Everything,
    };

    // Far above any real container (a key and a long chain take kilobytes): a larger file is
    // refused before it is read.
    static constexpr std::uint64_t MaxFileSize = 16ull * 1024 * 1024;

    // Never throws for what the bytes hold; the OpenSSL error queue is left as it was.
    static Pkcs12Reading Read(Core::ConstBufferDescriptor der, const std::wstring& password,
                              const FipsPolicy& policy, Extent extent = Extent::AsTheModules);
};

}} // namespace Torvex::Pkcs12

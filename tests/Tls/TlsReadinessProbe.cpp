// Prints the TLS judgement of a PEM private key and PEM certificates (the leaf first, then the
// others in file order) under each standard, for scripts/tls-compare.sh:
//
//   tls_readiness_probe KEY.pem CERTIFICATES.pem
//
// One line a standard, "fips140-3 tls1.2=pass tls1.3=fail", then each failing check indented.
// Exit 0 when it could judge, 2 when the files cannot be read.

#include "Tls/TlsReadiness.h"
#include "Core/OutsideText.h"
#include "Crypto/OpenSslPointer.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <chrono>
#include <cstdio>
#include <iostream>

namespace {

using namespace Torvex;
using Crypto::FipsStandard;
using Crypto::detail::OpenSslEvpPKeyPointer;
using Crypto::detail::OpenSslX509Pointer;
using Crypto::detail::OpenSslX509StackPointer;
using FilePointer = Core::FunctionOwner<std::FILE, std::fclose>;

const char* Answer(bool completes)
{
    return completes ? "pass" : "fail";
}

// Writes the summary line, then one indented line per finding. With speaksTls13 false the second
// answer is "none" instead of "fail", so a passing fips140-2 line reads "fips140-2 tls1.2=pass
// tls1.3=none".
void Print(const char* name, const Tls::TlsReadiness& readiness, bool speaksTls13)
{
    std::cout << name << " tls1.2=" << Answer(readiness.CompletesTls12())
              << " tls1.3=" << (speaksTls13 ? Answer(readiness.CompletesTls13()) : "none") << '\n';
    for (const Tls::TlsCheckResult& finding : readiness.Findings())
    {
        std::cout << "  " << Tls::TlsCheckId(finding.check) << " " << Tls::TlsCheckOutcomeId(finding.outcome) << ": "
                  << finding.reason;
        // The name is data taken from a certificate, so it is kept apart from the reason and goes
        // through ForConsole before it is printed.
        if (!finding.outsideName.empty())
        {
            std::cout << ": " << Core::OutsideText::ForConsole(finding.outsideName);
        }
        std::cout << '\n';
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: tls_readiness_probe KEY.pem CERTIFICATES.pem\n";
        return 2;
    }
    const FilePointer keyFile(std::fopen(argv[1], "rb"));
    const FilePointer certificateFile(std::fopen(argv[2], "rb"));
    if (keyFile == nullptr || certificateFile == nullptr)
    {
        std::cerr << "tls_readiness_probe: cannot open the files\n";
        return 2;
    }
    // With no callback given, OpenSSL asks for the passphrase on the terminal when the key is
    // encrypted.
    const OpenSslEvpPKeyPointer key(PEM_read_PrivateKey(keyFile.get(), nullptr, nullptr, nullptr));
    // Reading moves the file position past the first certificate, so the loop below starts at the
    // second.
    const OpenSslX509Pointer leaf(PEM_read_X509(certificateFile.get(), nullptr, nullptr, nullptr));
    const OpenSslX509StackPointer others(sk_X509_new_null());
    // A null result ends the loop. That is the normal end of the file, but also a block that does
    // not parse.
    while (OpenSslX509Pointer certificate{PEM_read_X509(certificateFile.get(), nullptr, nullptr, nullptr)})
    {
        if (sk_X509_push(others.get(), certificate.get()) <= 0)
        {
            return 2;
        }
        // After a successful push the stack owns the certificate. Without the release both owners
        // would free it.
        certificate.release();
    }
    // The read that ended the loop left its error in OpenSSL's queue. It is cleared so that the
    // judgements start with an empty one.
    ERR_clear_error();
    if (key == nullptr || leaf == nullptr)
    {
        std::cerr << "tls_readiness_probe: no key or no certificate\n";
        return 2;
    }
    // Taken once, so both standards judge the validity window at the same instant.
    const auto now = std::chrono::system_clock::now();
    Print("fips140-2", Tls::TlsReadiness::Judge(key.get(), leaf.get(), others.get(), FipsStandard::Fips1402, now),
          false);
    Print("fips140-3", Tls::TlsReadiness::Judge(key.get(), leaf.get(), others.get(), FipsStandard::Fips1403, now),
          true);
    return 0;
}

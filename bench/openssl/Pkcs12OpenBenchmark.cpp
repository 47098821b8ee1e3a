// Opening a PKCS#12 container in FIPS mode against OpenSSL's own PKCS12_parse on the same bytes:
// the difference is what the FIPS mode policy costs.
#include "Crypto/FipsMode.h"
#include "Crypto/OpenSslManager.h"
#include "Crypto/OpenSslPointer.h"
#include "Pkcs12/X509CertificateAndPrivateKeyOpenSsl.h"

#include <benchmark/benchmark.h>

#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <vector>

using Torvex::Crypto::detail::OpenSslPointer;

using namespace Torvex::Core;
using namespace Torvex::Crypto;
using namespace Torvex::Pkcs12;

namespace {

// The container is made, and parsed by PKCS12_parse, with the narrow text, while MakeFromDer takes
// the wide one, so the two literals must spell the same password.
const char* const password = "benchmark password";
const wchar_t* const widePassword = L"benchmark password";

using Bytes = std::vector<unsigned char>;

// Exits instead of throwing, so the callers need no path for a half-built container.
[[noreturn]] void Fail(const char* what)
{
    std::cerr << "benchmark set-up failed: " << what << '\n';
    std::exit(1);
}

// A 2048-bit RSA key with a self-signed certificate, written with the given algorithm for both
// the key and the certificate and the given MAC digest.
Bytes MakeContainer(int algorithm, const EVP_MD* macDigest)
{
    // Key and certificate are made on the first call and shared by later ones, so the containers
    // differ only in algorithm and MAC digest. The key must come first, as the certificate's
    // initializer uses it.
    static const detail::OpenSslEvpPKeyPointer key(EVP_RSA_gen(2048));
    static const detail::OpenSslX509Pointer certificate = [] {
        detail::OpenSslX509Pointer made(X509_new());
        X509_NAME* name = X509_get_subject_name(made.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("bench"), -1,
                                   -1, 0);
        // Issuer and subject are the same name, which together with signing by its own key makes
        // the certificate self-signed.
        X509_set_issuer_name(made.get(), name);
        ASN1_INTEGER_set(X509_get_serialNumber(made.get()), 1);
        X509_gmtime_adj(X509_getm_notBefore(made.get()), 0);
        X509_gmtime_adj(X509_getm_notAfter(made.get()), 86400);
        X509_set_pubkey(made.get(), key.get());
        // Signing comes last because the signature covers the fields set above. X509_sign returns
        // the signature's length, so zero or less means failure.
        if (X509_sign(made.get(), key.get(), EVP_sha256()) <= 0)
        {
            Fail("certificate");
        }
        return made;
    }();
    // The 2048 is the iteration count for the encryption. The -1 after it tells PKCS12_create to
    // add no MAC, which leaves PKCS12_set_mac below to add one with the chosen digest.
    OpenSslPointer<PKCS12, PKCS12_free> container(
        PKCS12_create(password, nullptr, key.get(), certificate.get(), nullptr, algorithm, algorithm, 2048, -1, 0));
    if (container == nullptr ||
        PKCS12_set_mac(container.get(), password, -1, nullptr, 0, 2048, macDigest) != 1)
    {
        Fail("container");
    }
    // A null pointer makes i2d_PKCS12 allocate the output itself, so the buffer is copied into the
    // vector and then released with OPENSSL_free.
    unsigned char* der = nullptr;
    const int length = i2d_PKCS12(container.get(), &der);
    if (length <= 0)
    {
        Fail("encoding");
    }
    Bytes bytes(der, der + length);
    OPENSSL_free(der);
    return bytes;
}

// Built on the first call and kept for the whole run. The benchmarks call it ahead of their timed
// loops, so key generation and encoding don't count in the results.
const Bytes& TripleDesContainer()
{
    static const Bytes bytes = MakeContainer(NID_pbe_WithSHA1And3_Key_TripleDES_CBC, EVP_sha1());
    return bytes;
}

const Bytes& AesContainer()
{
    static const Bytes bytes = MakeContainer(NID_aes_256_cbc, EVP_sha256());
    return bytes;
}

// Gets the container before switching FIPS mode on, so that a first call builds it outside the
// mode. The mode is switched off again after the loop, because the benchmarks run in one process
// and the PKCS12_parse ones don't set it themselves.
void OpenInFipsMode(benchmark::State& state, const Bytes& (*container)())
{
    const Bytes& bytes = container();
    if (!FipsMode::Enable())
    {
        state.SkipWithError("FIPS mode could not be switched on");
        return;
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(
            X509CertificateAndPrivateKeyOpenSsl::MakeFromDer(ConstBufferDescriptor{bytes.data(), bytes.size()},
                                                             widePassword));
    }
    FipsMode::Disable();
}

bool ParseWithOpenSsl(const Bytes& bytes)
{
    // The BIO reads straight from the vector's memory without a copy, so the bytes must outlive
    // it.
    OpenSslPointer<BIO, BIO_free_all> source(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    OpenSslPointer<PKCS12, PKCS12_free> parsed(d2i_PKCS12_bio(source.get(), nullptr));
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    STACK_OF(X509)* chain = nullptr;
    // A failed decode leaves parsed null and skips the parse. The three outputs then stay null,
    // which the free calls below accept, so one clean-up serves success and failure.
    const bool parsedOk = parsed != nullptr && PKCS12_parse(parsed.get(), password, &key, &certificate, &chain) == 1;
    EVP_PKEY_free(key);
    X509_free(certificate);
    sk_X509_pop_free(chain, X509_free);
    return parsedOk;
}

// Each iteration decodes the DER as well as parsing it, so this starts from the same bytes as the
// MakeFromDer benchmark.
void Pkcs12Parse(benchmark::State& state, const Bytes& (*container)())
{
    const Bytes& bytes = container();
    for (auto _ : state)
    {
        if (!ParseWithOpenSsl(bytes))
        {
            state.SkipWithError("PKCS12_parse failed");
            break;
        }
    }
}

double ThreadCpuSeconds()
{
    timespec now{};
    // This clock advances only while the calling thread runs on a CPU, so time spent waiting for a
    // core is left out. One second and 500000000 nanoseconds come out as 1.5.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Both ways in turn in every iteration, each timed in this thread's CPU time, so that the load of
// the machine weighs on both alike. Reports the two per-open times and the overhead in percent.
void PolicyOverhead(benchmark::State& state, const Bytes& (*container)())
{
    const Bytes& bytes = container();
    if (!FipsMode::Enable())
    {
        state.SkipWithError("FIPS mode could not be switched on");
        return;
    }
    double inFipsMode = 0;
    double withOpenSsl = 0;
    for (auto _ : state)
    {
        const double start = ThreadCpuSeconds();
        benchmark::DoNotOptimize(
            X509CertificateAndPrivateKeyOpenSsl::MakeFromDer(ConstBufferDescriptor{bytes.data(), bytes.size()},
                                                             widePassword));
        // The middle reading ends the first open and starts the second, so no time falls between
        // the two.
        const double middle = ThreadCpuSeconds();
        if (!ParseWithOpenSsl(bytes))
        {
            state.SkipWithError("PKCS12_parse failed");
            // Leaves the loop rather than the function, so that FIPS mode is still switched off
            // below.
            break;
        }
        const double end = ThreadCpuSeconds();
        inFipsMode += middle - start;
        withOpenSsl += end - middle;
    }
    FipsMode::Disable();
    const double iterations = static_cast<double>(state.iterations());
    // Keeps both divisions away from zero. For example, 0.3 s and 0.2 s over 1000 iterations
    // report 300 us, 200 us and an overhead of 50 percent.
    if (iterations > 0 && withOpenSsl > 0)
    {
        state.counters["fips_open_us"] = inFipsMode / iterations * 1e6;
        state.counters["pkcs12_parse_us"] = withOpenSsl / iterations * 1e6;
        state.counters["overhead_pct"] = (inFipsMode / withOpenSsl - 1.0) * 100.0;
    }
}

} // namespace

// Registration passes the function, not its result, so no container is built until a benchmark
// that needs it runs.
BENCHMARK_CAPTURE(OpenInFipsMode, TripleDes, TripleDesContainer)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Pkcs12Parse, TripleDes, TripleDesContainer)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OpenInFipsMode, Aes256, AesContainer)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Pkcs12Parse, Aes256, AesContainer)->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(PolicyOverhead, TripleDes, TripleDesContainer)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PolicyOverhead, Aes256, AesContainer)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

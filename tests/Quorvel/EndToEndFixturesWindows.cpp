/*
 * Writes a folder of sample inputs: PKCS#12 containers that differ in encryption, MAC, password or
 * contents, followed by truncated, empty, noise and PEM files. Each layout starts from Aes() and
 * changes just the fields that set it apart, then BuildContainer turns it into bytes. The
 * constructor does all the writing, Shared() runs it once for the process, and Path() turns a file
 * name into a path in that folder.
 */
#include "Quorvel/EndToEndFixtures.h"

#include "Quorvel/EndToEndCases.h"
#include "Support/FileContents.h"
#include "Support/TestFolder.h"
#include "Crypto/Pkcs12Fixtures.h"

#include <boost/filesystem/path.hpp>

#include <openssl/bio.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

using namespace EndToEndCases;
using namespace Pkcs12Fixtures;

namespace Torvex { namespace Test {

namespace {

// The layouts that the openssl command line writes for the same names on Linux.
ContainerLayout Aes()
{
    ContainerLayout layout;
    layout.key = Pbes2(NID_aes_256_cbc);
    layout.certificates = Pbes2(NID_aes_256_cbc);
    layout.macDigest = NID_sha256;
    // The layout holds a bare pointer into Password, so that string must outlive the layout and
    // stay unchanged.
    layout.password = Password.c_str();
    return layout;
}

// "-legacy": SHA-1 MAC.
ContainerLayout Legacy(Protection key, Protection certificates)
{
    ContainerLayout layout = Aes();
    layout.key = key;
    layout.certificates = certificates;
    layout.macDigest = NID_sha1;
    return layout;
}

// The identity's leaf certificate as PEM text.
std::string LeafPem()
{
    const std::unique_ptr<BIO, decltype(&BIO_free)> sink(BIO_new(BIO_s_mem()), BIO_free);
    if (sink == nullptr || PEM_write_bio_X509(sink.get(), Identity::Shared().Leaf()) != 1)
    {
        throw std::runtime_error("fixture: PEM_write_bio_X509 failed");
    }
    char* text = nullptr;
    // The pointer leads into the BIO's own buffer, which goes away with sink, so the text is
    // copied out before returning.
    const long length = BIO_get_mem_data(sink.get(), &text);
    return std::string(text, static_cast<std::string::size_type>(length));
}

} // namespace

// folder_ is taken from *owned_, so owned_ must be initialised first; the order in which the class
// declares them decides that, not this list.
EndToEndFixtures::EndToEndFixtures() : owned_(std::make_unique<TestFolder>()), folder_(owned_->Path())
{
    const auto write = [this](const std::string& name, const ContainerLayout& layout) {
        WriteFile(folder_ / name, BuildContainer(layout));
    };
    write("aes.pfx", Aes());
    const Protection tripleDes = Pbe(NID_pbe_WithSHA1And3_Key_TripleDES_CBC);
    write("3des.pfx", Legacy(tripleDes, tripleDes));
    write("rc2.pfx", Legacy(tripleDes, Pbe(NID_pbe_WithSHA1And40BitRC2_CBC)));
    write("rc4.pfx", Legacy(Pbe(NID_pbe_WithSHA1And128BitRC4), Pbe(NID_pbe_WithSHA1And128BitRC4)));
    write("des.pfx", Legacy(Pbes2(NID_des_cbc), Pbes2(NID_des_cbc)));
    ContainerLayout md5 = Aes();
    md5.macDigest = NID_md5;
    write("md5mac.pfx", md5);
    ContainerLayout noMac = Aes();
    noMac.macDigest = NID_undef;
    write("nomac.pfx", noMac);
    ContainerLayout chain = Aes();
    chain.withIssuer = true;
    write("chain.pfx", chain);
    ContainerLayout nonAscii = Aes();
    nonAscii.password = NonAsciiPassword.c_str();
    write("nonascii.pfx", nonAscii);
    ContainerLayout certificateOnly = Aes();
    certificateOnly.withKey = false;
    write("certonly.pfx", certificateOnly);
    ContainerLayout keyOnly = Aes();
    keyOnly.withCertificate = false;
    write("keyonly.pfx", keyOnly);
    const Bytes aes = BuildContainer(Aes());
    // Keeps the first 1000 bytes, which requires the container to be at least that long.
    WriteFile(folder_ / "truncated.pfx", Bytes(aes.begin(), aes.begin() + 1000));
    WriteFile(folder_ / "empty.pfx", std::string());
    WriteFile(folder_ / "noise.pfx", Noise());
    WriteFile(folder_ / "leaf.pem", LeafPem());
}

// Defined here, where TestFolder is a complete type, as the unique_ptr needs to delete it.
EndToEndFixtures::~EndToEndFixtures() = default;

const EndToEndFixtures& EndToEndFixtures::Shared()
{
    // Built on the first call; if the constructor throws, the next call tries again.
    static const EndToEndFixtures fixtures;
    return fixtures;
}

std::string EndToEndFixtures::Path(const std::string& name) const
{
    // Gives backslashes on Windows, whatever separators folder_ uses.
    return boost::filesystem::path(folder_ / name).make_preferred().string();
}

}} // namespace Torvex::Test

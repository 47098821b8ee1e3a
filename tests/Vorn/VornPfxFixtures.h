/*
 * Makes one self-signed certificate and key with openssl in a test folder and packs them into
 * PKCS#12 files that differ in password. The constructor must write key.pem and cert.pem before it
 * calls Make, which reads both. Tests share the finished files through Instance() or call Make for
 * a further one.
 */
#pragma once

#include "Support/RunChild.h"
#include "Support/TestFolder.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <string>

namespace VornTest {

// PKCS#12 files made with the openssl command line, once per test program.
class VornPfxFixtures
{
public:
    static const VornPfxFixtures& Instance()
    {
        // Built on the first call, so a failing openssl run is reported in whichever test asks
        // first.
        static const VornPfxFixtures fixtures;
        return fixtures;
    }

    // A file protected with this password ("" for the empty password).
    boost::filesystem::path Make(const std::string& name, const std::string& password) const
    {
        const boost::filesystem::path file = folder_.Path() / name;
        const Torvex::Test::ChildResult result = Torvex::Test::RunChild(
            "/usr/bin/openssl", {"pkcs12", "-export", "-in", (folder_.Path() / "cert.pem").string(), "-inkey",
                                 (folder_.Path() / "key.pem").string(), "-passout", "pass:" + password, "-out", file.string()});
        // ASSERT_ macros need a function returning void, so a failed export is recorded here and
        // the path is returned all the same.
        EXPECT_EQ(0, result.exitCode) << result.errors;
        return file;
    }

    const boost::filesystem::path& Secret() const { return secret_; }        // password "secret"
    const boost::filesystem::path& EmptyPassword() const { return empty_; }  // password ""
    const boost::filesystem::path& Short() const { return short_; }          // password "ab"

private:
    VornPfxFixtures()
    {
        // -nodes leaves the key unencrypted, so Make can read it without a passphrase.
        const Torvex::Test::ChildResult result = Torvex::Test::RunChild(
            "/usr/bin/openssl",
            {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", (folder_.Path() / "key.pem").string(), "-out",
             (folder_.Path() / "cert.pem").string(), "-days", "2", "-subj", "/CN=vorn.test"});
        EXPECT_EQ(0, result.exitCode) << result.errors;
        secret_ = Make("secret.pfx", "secret");
        empty_ = Make("empty.pfx", "");
        short_ = Make("short.pfx", "ab");
    }

    Torvex::Test::TestFolder folder_;
    boost::filesystem::path secret_;
    boost::filesystem::path empty_;
    boost::filesystem::path short_;
};

} // namespace VornTest

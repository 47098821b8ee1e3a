#pragma once

#include "Pkcs12Fixtures.h"

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

namespace Pkcs12Fixtures {

// The shared identity's leaf key and certificate as `openssl pkcs12 -export` writes them with
// `options` ("-legacy", "-descert", and "-certfile" followed by "ISSUER" for the issuer's
// certificate) and the UTF-8 `password`. `folder` holds the identity's PEM files (see
// WriteIdentityPem) and room for the tool's own files.
Bytes ExportAsTheCommandLineToolDoes(const std::vector<std::string>& options, const std::string& password,
                                     const boost::filesystem::path& folder);

} // namespace Pkcs12Fixtures

#pragma once

#include "Vorn/IVornTlsCertificateFileLoader.h"

namespace Torvex { namespace Vorn {

// Reads the certificate file through the binary file layer; failures are FilesystemException.
class VornTlsCertificateFileLoader : public IVornTlsCertificateFileLoader
{
public:
    boost::shared_ptr<Core::SimpleBuffer> Load(boost::filesystem::path path) override;

protected:
    boost::shared_ptr<Core::SimpleBuffer> DoLoad(boost::filesystem::path path) override;
};

}} // namespace Torvex::Vorn

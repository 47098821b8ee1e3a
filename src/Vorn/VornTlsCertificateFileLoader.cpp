/*
 * Reads a certificate file into a buffer: Load hands the path to DoLoad, which passes the
 * container reader's own MaxFileSize as the bound.
 */
#include "Vorn/VornTlsCertificateFileLoader.h"

#include "Core/ReadFileToBuffer.h"
#include "Pkcs12/Pkcs12ContainerReader.h"

#include <utility>

namespace Torvex { namespace Vorn {

boost::shared_ptr<Core::SimpleBuffer> VornTlsCertificateFileLoader::Load(boost::filesystem::path path)
{
    return DoLoad(std::move(path));
}

boost::shared_ptr<Core::SimpleBuffer> VornTlsCertificateFileLoader::DoLoad(boost::filesystem::path path)
{
    return Core::ReadFileToBuffer(path, Pkcs12::Pkcs12ContainerReader::MaxFileSize);
}

}} // namespace Torvex::Vorn

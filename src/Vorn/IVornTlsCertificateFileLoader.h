#pragma once

#include "Core/SimpleBuffer.h"

#include <boost/filesystem/path.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

namespace Torvex { namespace Vorn {

// Where the stored certificate's bytes come from.
class IVornTlsCertificateFileLoader : private boost::noncopyable
{
public:
    virtual ~IVornTlsCertificateFileLoader() = default;

    // The whole file.
    virtual boost::shared_ptr<Core::SimpleBuffer> Load(boost::filesystem::path path) = 0;

protected:
    virtual boost::shared_ptr<Core::SimpleBuffer> DoLoad(boost::filesystem::path path) = 0;
};

}} // namespace Torvex::Vorn

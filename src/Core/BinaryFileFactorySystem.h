#pragma once

#include "Core/BinaryFileFactory.h"

namespace Torvex { namespace Core {

// The platform's factory: the five modes over one opening function, which each platform defines
// in its own file. On Linux, "no sharing" of the read-write modes is an exclusive, non-blocking
// flock(2) on the new descriptor (a second read-write open fails with EWOULDBLOCK); on Windows it
// is share mode 0 of CreateFileW (ERROR_SHARING_VIOLATION). Read-only opens take no lock and let
// others read, write and delete the file.
class BinaryFileFactorySystem : public BinaryFileFactory
{
public:
    // What to do when the file exists or is missing.
    enum class Disposition : unsigned long
    {
        CreateNew = 1,     // create; fail if it exists
        CreateAlways = 2,  // create or empty
        OpenExisting = 3,  // open; fail if missing
        OpenAlways = 4,    // open; create if missing
    };

    boost::shared_ptr<IBinaryFile> CreateNew(const boost::filesystem::path& path) override;
    boost::shared_ptr<IBinaryFile> CreateAlways(const boost::filesystem::path& path) override;
    boost::shared_ptr<IBinaryFile> OpenAlways(const boost::filesystem::path& path) override;
    boost::shared_ptr<IBinaryFile> OpenExisting(const boost::filesystem::path& path) override;
    boost::shared_ptr<IBinaryFile> OpenReadOnly(const boost::filesystem::path& path) override;

    // The one place that opens: read-only files are always opened as OpenExisting.
    static boost::shared_ptr<IBinaryFile> Make(const boost::filesystem::path& path, bool readOnly,
                                               Disposition disposition);
};

}} // namespace Torvex::Core

#pragma once

#include "Utility/BinaryFileFactory.h"

namespace Torvex { namespace Utility {

// Opens files with CreateFileW. The read-write modes share the file with nobody (share mode 0): a
// second open fails with ERROR_SHARING_VIOLATION. Read-only opens let others read, write and
// delete the file.
class BinaryFileFactoryWindows : public BinaryFileFactory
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

}} // namespace Torvex::Utility

#pragma once

#include "Core/IBinaryFile.h"
#include "Core/Singleton.h"

#include <boost/filesystem/path.hpp>
#include <boost/shared_ptr.hpp>

namespace Torvex { namespace Core {

class BinaryFileFactory;

// Makes the platform's factory.
struct BinaryFileFactoryCreator
{
    static BinaryFileFactory* Create();
};

// Opens files in five fixed modes. The read-write modes share the file with nobody: a second
// read-write open of the same file fails until the first object is gone. A read-only open lets
// others read, write and delete the file. A failure is a FilesystemException carrying the
// system's error code and the path, and leaves no open file behind. Stateless; usable from any thread.
class BinaryFileFactory
    : public Singleton<BinaryFileFactory, BinaryFileFactoryCreator, LifetimePolicyAtExit<BinaryFileFactory>>
{
public:
    ~BinaryFileFactory() override = default;

    // Read-write; creates the file, fails if it exists.
    virtual boost::shared_ptr<IBinaryFile> CreateNew(const boost::filesystem::path& path) = 0;
    // Read-write; creates the file or empties an existing one.
    virtual boost::shared_ptr<IBinaryFile> CreateAlways(const boost::filesystem::path& path) = 0;
    // Read-write; opens the file, creating it when missing.
    virtual boost::shared_ptr<IBinaryFile> OpenAlways(const boost::filesystem::path& path) = 0;
    // Read-write; opens the file, fails if it is missing.
    virtual boost::shared_ptr<IBinaryFile> OpenExisting(const boost::filesystem::path& path) = 0;
    // Read only; opens the file, fails if it is missing. Meant for files from outside: the open
    // never waits (a FIFO, a terminal, a serial line, a Windows device name), and anything but
    // a regular file fails (a folder with its system error, anything else with the message "not
    // a regular file (<kind>)" and no error code).
    virtual boost::shared_ptr<IBinaryFile> OpenReadOnly(const boost::filesystem::path& path) = 0;
};

}} // namespace Torvex::Core

/*
 * Maps the five public ways of opening a file onto Make, passing a read-only flag and a
 * disposition, and supplies the factory object itself. No state is kept between calls.
 */
#include "Core/BinaryFileFactorySystem.h"

namespace Torvex { namespace Core {

BinaryFileFactory* BinaryFileFactoryCreator::Create()
{
    return new BinaryFileFactorySystem();
}

boost::shared_ptr<IBinaryFile> BinaryFileFactorySystem::CreateNew(const boost::filesystem::path& path)
{
    return Make(path, false, Disposition::CreateNew);
}

boost::shared_ptr<IBinaryFile> BinaryFileFactorySystem::CreateAlways(const boost::filesystem::path& path)
{
    return Make(path, false, Disposition::CreateAlways);
}

boost::shared_ptr<IBinaryFile> BinaryFileFactorySystem::OpenAlways(const boost::filesystem::path& path)
{
    return Make(path, false, Disposition::OpenAlways);
}

boost::shared_ptr<IBinaryFile> BinaryFileFactorySystem::OpenExisting(const boost::filesystem::path& path)
{
    return Make(path, false, Disposition::OpenExisting);
}

// OpenExisting is the disposition for a read-only open, so a missing file is an error and is not
// created.
boost::shared_ptr<IBinaryFile> BinaryFileFactorySystem::OpenReadOnly(const boost::filesystem::path& path)
{
    return Make(path, true, Disposition::OpenExisting);
}

}} // namespace Torvex::Core

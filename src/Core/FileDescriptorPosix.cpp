/*
 * Holds at most one descriptor, a negative value meaning none; the destructor and Reset both
 * release it through Close.
 */
#include "Core/FileDescriptorPosix.h"

#include <unistd.h>

namespace Torvex { namespace Core {

FileDescriptorPosix::~FileDescriptorPosix()
{
    Close();
}

int FileDescriptorPosix::Close()
{
    int result = 0;
    if (descriptor_ >= 0)
    {
        result = ::close(descriptor_);
        // Forgetting the number makes a second Close return 0 without touching a reused
        // descriptor.
        descriptor_ = -1;
    }
    return result;
}

void FileDescriptorPosix::Reset(int descriptor)
{
    Close();
    descriptor_ = descriptor;
}

int FileDescriptorPosix::Release()
{
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
}

}} // namespace Torvex::Core

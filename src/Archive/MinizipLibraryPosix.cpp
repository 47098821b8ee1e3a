#include "Archive/MinizipLibrary.h"

#include <memory>

#include <dlfcn.h>

namespace Torvex { namespace Archive {

namespace {

// The run-time name of Debian's libminizip1 (and of minizip builds elsewhere).
const char* const LibraryName = "libminizip.so.1";

template <class Function>
bool Resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

std::unique_ptr<MinizipLibrary> Load()
{
    // Never closed: the functions may be in use until the process ends.
    void* library = ::dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        return nullptr;
    }
    auto functions = std::make_unique<MinizipLibrary>();
    if (!Resolve(library, "zipOpen", functions->open) ||
        !Resolve(library, "zipOpenNewFileInZip4_64", functions->openNewFile) ||
        !Resolve(library, "zipWriteInFileInZip", functions->write) ||
        !Resolve(library, "zipCloseFileInZip", functions->closeFile) ||
        !Resolve(library, "zipClose", functions->close))
    {
        return nullptr;
    }
    return functions;
}

} // namespace

const MinizipLibrary* MinizipLibrary::Instance()
{
    static const std::unique_ptr<MinizipLibrary> functions = Load();
    return functions.get();
}

}} // namespace Torvex::Archive

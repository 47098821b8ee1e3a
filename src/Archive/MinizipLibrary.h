#pragma once

#include <minizip/zip.h>

namespace Torvex { namespace Archive {

// The minizip functions the zip writer calls. Where minizip is a shared library it is loaded on
// first use: most runs of the programs never compress a log, and mapping minizip and zlib at
// start-up would cost every run. Where it is linked statically the functions are taken directly.
struct MinizipLibrary
{
    decltype(&zipOpen) open = nullptr;
    decltype(&zipOpenNewFileInZip4_64) openNewFile = nullptr;
    decltype(&zipWriteInFileInZip) write = nullptr;
    decltype(&zipCloseFileInZip) closeFile = nullptr;
    decltype(&zipClose) close = nullptr;

    // The functions, loaded once for the whole process; null when the library cannot be loaded.
    static const MinizipLibrary* Instance();
};

}} // namespace Torvex::Archive

/*
 * Collects the addresses of the linked minizip functions once, on the first call; the returned
 * pointer is never null and stays valid afterwards.
 */
#include "Archive/MinizipLibrary.h"

namespace Torvex { namespace Archive {

const MinizipLibrary* MinizipLibrary::Instance()
{
    static const MinizipLibrary functions = [] {
        MinizipLibrary linked;
        linked.open = &zipOpen;
        linked.openNewFile = &zipOpenNewFileInZip4_64;
        linked.write = &zipWriteInFileInZip;
        linked.closeFile = &zipCloseFileInZip;
        linked.close = &zipClose;
        return linked;
    }();
    return &functions;
}

}} // namespace Torvex::Archive

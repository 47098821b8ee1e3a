// Packs one file into a new zip archive with ZipArchiveWriter, as the log compressor does.
// Usage: bench_zip_file <archive> <file>

#include "Archive/ZipArchiveWriter.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: bench_zip_file <archive> <file>\n";
        return 2;
    }
    boost::system::error_code ec;
    auto writer = Torvex::Archive::ZipArchiveWriter::Create(argv[1], ec);
    if (!ec)
    {
        writer->AddFile(argv[2], ec);
    }
    if (!ec)
    {
        writer->Close(ec);
    }
    if (ec)
    {
        std::cerr << argv[1] << ": " << ec.message() << " (" << ec.category().name() << ":" << ec.value() << ")\n";
        return 1;
    }
    return 0;
}

// Reads hostile ".reg" store files: the file reader on its own, then the same bytes as the
// HKEY_LOCAL_MACHINE store file through keys and values, as the stored certificate settings are read.

#include "FuzzSupport.h"

#include "Registry/Hive.h"
#include "Registry/RegistryAccess.h"
#include "Registry/RegistryErrorCategory.h"
#include "Registry/RegistryFileReader.h"
#include "Registry/RegistryKey.h"
#include "Registry/RegistryValue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Torvex;
using namespace Torvex::Registry;

namespace {

// Null is tested for each name separately, so a file that holds only some of these values still
// has the others read.
const wchar_t* const ValueNames[] = {L"NUVCertFile", L"NUVCertPass", L"NUVToolVer", L""};

} // namespace

// Runs once before the first input. The folder set here is the one each input's store file is
// written to, and the final 1 replaces any value the variable inherited from the environment.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ::setenv("TORVEX_REGISTRY_DIR", Fuzz::ScratchFolder().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RegistryFileReader reader(L"HKEY_LOCAL_MACHINE");
    const bool readable = reader.Read(Core::ConstBufferDescriptor{data, size});
    Fuzz::Require(readable || !reader.ErrorReason().empty(), "a refused store file has no reason");

    // Must come before the first OpenExisting, so that the store sees the same bytes the reader
    // has just judged.
    Fuzz::WriteFile(Fuzz::ScratchFolder() / "HKEY_LOCAL_MACHINE.reg", data, size);
    boost::system::error_code error;
    const auto root = RegistryKey::OpenExisting(Hive::LocalMachine, L"", RegistryAccess::KeyRead, error);
    // The check works both ways: a file the reader accepts must open without an error, and one it
    // refuses must give BadDatabase, not just some failure.
    Fuzz::Require(readable ? !error : error.value() == RegistryResult::BadDatabase,
                  "the store and its file reader disagree about a file");
    const auto key = RegistryKey::OpenExisting(Hive::LocalMachine, L"Software\\Torvex", RegistryAccess::KeyRead, error);
    // Not a finding: input without this key simply ends here.
    if (key == nullptr)
    {
        return 0;
    }
    for (const wchar_t* name : ValueNames)
    {
        const auto value = key->GetExistingValue(name, error);
        if (value != nullptr)
        {
            static_cast<void>(value->GetString(error));
        }
    }
    return 0;
}

#include "Utility/Security/Pkcs12Converter.h"

#include "Utility/OpenSslError.h"
#include "Utility/Security/OpenSslMemoryBio.h"
#include "Utility/Security/Pkcs12ContainerReader.h"
#include "Utility/Security/Pkcs12Contents.h"
#include "Utility/Security/Pkcs12Password.h"
#include "Utility/Security/Pkcs12Writer.h"

#include <openssl/err.h>
#include <openssl/pkcs12.h>

#include <memory>

namespace Torvex { namespace Utility { namespace Security {

namespace {

using Pkcs12Pointer = std::unique_ptr<PKCS12, detail::OpenSslDeleter<PKCS12_free>>;

} // namespace

SimpleBuffer Pkcs12Converter::Convert(ConstBufferDescriptor der, const std::wstring& password,
                                      const std::wstring& newPassword, FipsStandard target)
{
    ERR_clear_error();
    const detail::OpenSslBioPointer source = detail::MakeMemorySource(der);
    if (source == nullptr)
    {
        ThrowOpenSslError(TORVEX_THROW_LOCATION);
    }
    const Pkcs12Pointer container(d2i_PKCS12_bio(source.get(), nullptr));
    if (container == nullptr)
    {
        ThrowOpenSslError(TORVEX_THROW_LOCATION, der.size == 0 ? "empty file, not a PKCS#12 file" : "not a PKCS#12 file");
    }
    Pkcs12Contents contents;
    {
        const Pkcs12Password forms(password);
        if (!Pkcs12ContainerReader::Read(container.get(), forms, contents))
        {
            ThrowOpenSslError(TORVEX_THROW_LOCATION);
        }
    }
    return Pkcs12Writer::Write(contents, newPassword, target);
}

}}} // namespace Torvex::Utility::Security

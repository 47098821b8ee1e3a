/*
 * Changes string values in a hive's store file by reading the whole file, editing its bytes and
 * writing a complete new one. An exclusive lock on the store's folder covers everything from the
 * read to the commit, so that two writers cannot overwrite each other's changes. The edited bytes
 * are parsed again and compared with the requested values before anything is written. Failures are
 * thrown: FilesystemException for files and folders, RegistryException for a bad hive or content
 * that does not parse or read back.
 */
#include "Registry/RegistryStoreWriterPosix.h"

#include "Registry/RegistryErrorCategory.h"
#include "Registry/RegistryException.h"
#include "Registry/RegistryFileReader.h"
#include "Registry/RegistryStorePosix.h"
#include "Core/AtomicFileWriter.h"
#include "Core/FileDescriptorPosix.h"
#include "Core/FileTrustPosix.h"
#include "Core/FilesystemException.h"
#include "Core/StringConversion.h"

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Torvex { namespace Registry {

namespace {

[[noreturn]] void ThrowFileError(int error, const boost::filesystem::path& path)
{
    throw Core::FilesystemException(TORVEX_THROW_LOCATION)
        << Core::TagErrorCode(boost::system::error_code(error, boost::system::system_category()))
        << Core::TagErrorPath(path);
}

// Carries the reason as its message, without an error code, since no system call has failed.
[[noreturn]] void ThrowUntrusted(const std::string& reason, const boost::filesystem::path& path)
{
    throw Core::FilesystemException(TORVEX_THROW_LOCATION)
        << Core::TagErrorMessage(reason + "; " + path.string() + " is left unchanged");
}

std::vector<std::wstring> SplitKeyPath(const std::wstring& keyPath)
{
    std::vector<std::wstring> components;
    std::size_t start = 0;
    while (start <= keyPath.size())
    {
        std::size_t end = keyPath.find(L'\\', start);
        if (end == std::wstring::npos)
        {
            end = keyPath.size();
        }
        if (end > start)
        {
            components.push_back(keyPath.substr(start, end - start));
        }
        start = end + 1;
    }
    return components;
}

std::string DescribeFault(const boost::filesystem::path& file, const RegistryFileReader& reader)
{
    std::string text = "The registry file is not in the registry export format (" + file.string();
    if (reader.ErrorLine() != 0)
    {
        text += ", line " + std::to_string(reader.ErrorLine());
    }
    return text + "): " + reader.ErrorReason();
}

} // namespace

void RegistryStoreWriterPosix::SetStringValues(Hive hive, const std::wstring& keyPath,
                                               const RegistryFileEditor::StringValues& values)
{
    const std::wstring hiveName = GetHiveName(hive);
    const std::wstring keyName = hiveName + L'\\' + keyPath;
    // Tested before any folder or file is touched; an empty name would lead to a file named just
    // ".reg".
    if (hiveName.empty())
    {
        throw RegistryException(TORVEX_THROW_LOCATION, MakeRegistryErrorCode(6), keyName, std::wstring());
    }
    const std::vector<std::wstring> components = SplitKeyPath(keyPath);

    const boost::filesystem::path folder = RegistryStorePosix::GetStoreFolder();
    std::string untrusted;
    // Comes before the folders are created, so that nothing is made below a folder that is then
    // refused.
    if (!Core::FileTrustPosix::AreFoldersTrusted(folder, untrusted))
    {
        ThrowUntrusted(untrusted, folder);
    }
    // The mode is 0755: the owner may write, others may list and enter.
    const int folderError =
        Core::FileTrustPosix::CreateFolders(folder, S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH);
    if (folderError != 0)
    {
        ThrowFileError(folderError, folder);
    }
    // The lock belongs to this open folder and lasts until the descriptor is closed at the end of
    // the function. O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor and
    // holding the lock longer.
    const Core::FileDescriptorPosix folderLock(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderLock.Get() < 0)
    {
        ThrowFileError(errno, folder);
    }
    // Waits for another writer to finish; a signal only starts the wait again. The lock is
    // advisory: it holds back those who also take it, and RegistryStorePosix reads without it.
    while (::flock(folderLock.Get(), LOCK_EX) != 0)
    {
        if (errno != EINTR)
        {
            ThrowFileError(errno, folder);
        }
    }

    // A store file that is a link is updated where it points.
    boost::filesystem::path file = RegistryStorePosix::GetHiveFile(hiveName);
    // With an error code passed in, symlink_status does not throw. A file that does not exist yet
    // counts as no link and goes on to ReadFile.
    boost::system::error_code linkError;
    if (boost::filesystem::is_symlink(boost::filesystem::symlink_status(file, linkError)))
    {
        // Throws when the link's target does not exist, so a dangling link is not replaced by a
        // new file.
        file = boost::filesystem::canonical(file);
    }

    std::vector<std::uint8_t> original;
    const int readError = RegistryStorePosix::ReadFile(file, original, untrusted);
    if (!untrusted.empty())
    {
        ThrowUntrusted(untrusted, file);
    }
    // The first write to a hive starts from an empty file's content, which then takes the same
    // path through parser and editor as an existing one.
    if (readError == ENOENT)
    {
        original = RegistryFileEditor::MakeEmptyFile();
    }
    else if (readError != 0)
    {
        ThrowFileError(readError, file);
    }

    RegistryFileReader reader(hiveName);
    // A file that does not parse is refused rather than edited, so its content stays for someone
    // to repair.
    if (!reader.Read(Core::ConstBufferDescriptor{original.data(), original.size()}))
    {
        throw RegistryException(TORVEX_THROW_LOCATION, MakeRegistryErrorCode(RegistryResult::BadDatabase), keyName,
                                std::wstring())
            << Core::TagErrorMessage(DescribeFault(file, reader));
    }
    // The editor gets the reader together with the very bytes that reader has just parsed.
    const std::vector<std::uint8_t> updated = RegistryFileEditor::SetStringValues(
        reader, Core::ConstBufferDescriptor{original.data(), original.size()}, hiveName, components, values);

    // The new file must read back with the values as given before it replaces the old one.
    RegistryFileReader check(hiveName);
    bool checked = check.Read(Core::ConstBufferDescriptor{updated.data(), updated.size()});
    std::wstring checkPath;
    for (const std::wstring& component : components)
    {
        // FindValue expects a folded path, so it is built the same way as when the hive is filled.
        checkPath = RegistryHive::MakeKeyPath(checkPath, component);
    }
    for (const auto& value : values)
    {
        // The stored form of a string: its UTF-16 bytes, low byte first, then two zero bytes as
        // terminator. An empty string is therefore stored as two bytes, not none.
        std::vector<std::uint8_t> expected;
        RegistryFileText::AppendUtf16Le(value.second, expected);
        expected.push_back(0);
        expected.push_back(0);
        // After one mismatch the lookup is skipped and the result stays false for the remaining
        // values. Two names that differ only in letter case but carry different strings fail here,
        // since the hive keeps one value for both.
        const RegistryHive::Value* stored = checked ? check.GetHive()->FindValue(checkPath, value.first) : nullptr;
        checked = stored != nullptr && stored->type == 1 && stored->data == expected;
    }
    if (!checked)
    {
        throw RegistryException(TORVEX_THROW_LOCATION, MakeRegistryErrorCode(RegistryResult::BadDatabase), keyName,
                                std::wstring())
            << Core::TagErrorMessage("The updated registry file would not read back as written; " +
                                        file.string() + " is left unchanged");
    }

    // The new file is this user's own, whoever owned the old one, and is read by whoever read it.
    Core::AtomicFileWriter writer(file, Core::AtomicFileWriter::Readers::LikeReplaced);
    // The checks above have thrown before this point if anything was wrong, so the old file was
    // still untouched, and the folder's lock is held until the commit is done.
    writer.Write(updated.data(), updated.size());
    writer.Commit(true);
}

}} // namespace Torvex::Registry

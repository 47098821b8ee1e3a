#include "Core/BaseException.h"

#include "Core/ErrorInfo.h"
#include "Core/CommandLinePath.h"
#include "Core/OutsideText.h"
#include "Core/StringConversion.h"

#include <boost/core/demangle.hpp>
#include <boost/exception/diagnostic_information.hpp>
#include <boost/exception/get_error_info.hpp>

#include <string>
#include <typeinfo>

namespace Torvex { namespace Core {

namespace {

template <class Tag>
void AppendInfo(std::string& text, const boost::exception& error)
{
    if (const auto* value = boost::get_error_info<Tag>(error))
    {
        text += to_string(Tag(*value));
    }
}

// The inner exception's own description, every line after a line feed indented by two blanks.
std::string RenderNested(const std::exception_ptr& inner)
{
    std::string innerText;
    try
    {
        std::rethrow_exception(inner);
    }
    catch (const BaseException& error)
    {
        innerText = error.what();
    }
    catch (...)
    {
        innerText = boost::current_exception_diagnostic_information();
    }

    std::string text = "[" + boost::core::demangle(typeid(boost::errinfo_nested_exception_*).name()) + "] = ";
    const std::string lines = "\n" + innerText;
    bool afterLineFeed = false;
    for (const char c : lines)
    {
        if (afterLineFeed)
        {
            text += "  ";
        }
        text += c;
        afterLineFeed = c == '\n';
    }
    text += '\n';
    return text;
}

} // namespace

std::string to_string(const TagErrorCode& info)
{
    const boost::system::error_code& code = info.value();
    return code.message() + " (" + code.category().name() + ":" + std::to_string(code.value()) + ")";
}

BaseException::BaseException(const ThrowLocation& location)
{
    SetLocation(location);
}

void BaseException::SetLocation(const ThrowLocation& location)
{
    *this << boost::throw_function(location.function) << boost::throw_file(location.file)
          << boost::throw_line(location.line);
}

const char* BaseException::what() const noexcept
{
    if (description_.empty())
    {
        try
        {
            description_ = BuildDescription();
        }
        catch (...)
        {
            return "Failed to describe the exception";
        }
    }
    return description_.c_str();
}

std::string BaseException::BuildDescription() const
{
    std::string text;
    const char* const* file = boost::get_error_info<boost::throw_file>(*this);
    const int* line = boost::get_error_info<boost::throw_line>(*this);
    const char* const* function = boost::get_error_info<boost::throw_function>(*this);
    if (file == nullptr && line == nullptr && function == nullptr)
    {
        text += "Throw location unknown (consider using BOOST_THROW_EXCEPTION)\n";
    }
    else
    {
        if (file != nullptr)
        {
            text += *file;
            if (line != nullptr)
            {
                text += '(' + std::to_string(*line) + "): ";
            }
        }
        text += "Throw in function ";
        text += function != nullptr ? *function : "(unknown)";
        text += '\n';
    }
    text += "Dynamic exception type: " + boost::core::demangle(typeid(*this).name()) + '\n';

    try
    {
        std::string infos;
        AppendInfo<TagErrorCode>(infos, *this);
        AppendInfo<Core::TagErrorMessage>(infos, *this);
        AppendInfo<Core::TagErrorPath>(infos, *this);
        AppendInfo<Core::TagOperatorReason>(infos, *this);
        AppendInfo<Core::TagErrorStackTrace>(infos, *this);
        infos += DescribeOwnInfos();
        if (const auto* inner = boost::get_error_info<Core::TagNestedException>(*this))
        {
            infos += RenderNested(*inner);
        }
        text += infos;
    }
    catch (...)
    {
        // Collecting the infos failed: the description keeps the location and type lines only.
    }
    return text;
}

}} // namespace Torvex::Core

namespace Torvex { namespace Core {

std::string to_string(const TagErrorMessage& info)
{
    return info.value();
}

std::string to_string(const TagErrorPath& info)
{
    // The program's text of the path (UTF-8 on Windows). A path is outside text: a line feed in it
    // must not start a forged log entry. The separator keeps it apart from the error code or the
    // message before it.
    return ": " + OutsideText::ForLog(CommandLinePath::Text(info.value()));
}

std::string to_string(const TagOperatorReason& info)
{
    // One line by its contract, but it may quote a name from outside.
    return "\nReason: " + OutsideText::ForLog(info.value()) + "\n";
}

std::string to_string(const TagErrorStackTrace& info)
{
    std::string text = "\nStack Trace:\n";
    if (info.value())
    {
        text += info.value()->ToString();
    }
    return text;
}

}} // namespace Torvex::Core

#pragma once

#include "Core/BaseException.h"
#include "Core/IStackTrace.h"

#include <boost/exception/errinfo_nested_exception.hpp>
#include <boost/exception/info.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/shared_ptr.hpp>

#include <exception>
#include <string>

namespace Torvex { namespace Core {

using Core::TagErrorCode;

struct TagErrorMessageTag;
struct TagErrorPathTag;
struct TagErrorStackTraceTag;
struct TagOperatorReasonTag;

using TagErrorMessage = boost::error_info<TagErrorMessageTag, std::string>;
using TagErrorPath = boost::error_info<TagErrorPathTag, boost::filesystem::path>;
using TagErrorStackTrace = boost::error_info<TagErrorStackTraceTag, boost::shared_ptr<IStackTrace>>;
// Why the operation failed in the words of the person running the program, e.g. "holds no
// private key": one line, never a secret. The programs show it on standard error.
using TagOperatorReason = boost::error_info<TagOperatorReasonTag, std::string>;
// An inner exception under Boost's nested-exception tag. std::exception_ptr keeps the inner
// exception's own type wherever it was thrown, which boost::exception_ptr only does for
// exceptions thrown through boost::enable_current_exception.
using TagNestedException = boost::error_info<boost::errinfo_nested_exception_, std::exception_ptr>;

// The text unchanged.
std::string to_string(const TagErrorMessage& info);
// ": " and the path's text as UTF-8, escaped as outside text (OutsideText::ForLog).
std::string to_string(const TagErrorPath& info);
// "Reason: ", the text escaped as outside text, and a line feed.
std::string to_string(const TagOperatorReason& info);
// "\nStack Trace:\n" and the frames.
std::string to_string(const TagErrorStackTrace& info);

}} // namespace Torvex::Core

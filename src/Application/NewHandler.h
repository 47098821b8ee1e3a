#pragma once

#include "Utility/Singleton.h"

#include <new>
#include <string>

namespace Torvex { namespace Utility {

// Turns an allocation that cannot be satisfied into one fatal log entry and abort(). Installed
// (std::set_new_handler) while the object exists; the previous new-handler is put back when it
// is destroyed.
class NewHandler : public Singleton<NewHandler, CreationPolicyNew<NewHandler>, LifetimePolicyAtExit<NewHandler>>
{
public:
    NewHandler();
    ~NewHandler() override;

private:
    [[noreturn]] static void OnAllocationFailure();

    std::new_handler previous_;
    NewHandler* previousInstalled_;
    std::wstring message_;
};

}} // namespace Torvex::Utility

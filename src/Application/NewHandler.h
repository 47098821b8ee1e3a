#pragma once

#include "Core/Singleton.h"

#include <new>
#include <string>

namespace Torvex { namespace Application {

// Turns an allocation that cannot be satisfied into one fatal log entry and abort(). Installed
// (std::set_new_handler) while the object exists; the previous new-handler is put back when it
// is destroyed.
class NewHandler : public Core::Singleton<NewHandler, Core::CreationPolicyNew<NewHandler>, Core::LifetimePolicyAtExit<NewHandler>>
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

}} // namespace Torvex::Application

// A library that the stack-trace tests load after the generator was built: its function calls
// back into the test, so that a capture meets a frame inside this module.
#include <atomic>

namespace {

std::atomic<int> calls{0};

} // namespace

extern "C" __attribute__((visibility("default"), noinline)) int CallBackThroughModule(void (*callback)(void*),
                                                                                      void* argument)
{
    callback(argument);
    // Work after the call keeps the call from becoming a jump, so this frame stays on the stack.
    return ++calls;
}

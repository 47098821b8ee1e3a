/*
 * Forwards locking to a boost::mutex on the heap.
 */
#include "Threading/Mutex.h"

#include <boost/thread/mutex.hpp>

namespace Torvex { namespace Threading {

Mutex::Mutex() : mutex_(std::make_unique<boost::mutex>()) {}

// Defined here because unique_ptr needs the complete boost::mutex to delete it.
Mutex::~Mutex() = default;

void Mutex::Lock()
{
    mutex_->lock();
}

void Mutex::Unlock()
{
    mutex_->unlock();
}

}} // namespace Torvex::Threading

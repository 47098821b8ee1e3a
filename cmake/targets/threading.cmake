# The locks: a mutex behind the lockable interface and the scope that holds it.
add_library(torvex_threading STATIC src/Threading/Mutex.cpp)
quorvel_target(torvex_threading)
target_link_libraries(torvex_threading PUBLIC Boost::thread)

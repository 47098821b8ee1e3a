quorvel_test(test_quorvel
  SOURCES
    tests/Quorvel/QuorvelEndToEndTest.cpp
  LIBRARIES Boost::filesystem Threads::Threads
  LABELS quorvel)
add_dependencies(test_quorvel quorvel quorvel-store)

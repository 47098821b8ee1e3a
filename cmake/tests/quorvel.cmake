if(WIN32)
  # The tool under Wine is compared with the Linux program by scripts/windows-compare.sh.
  return()
endif()

quorvel_test(test_quorvel
  SOURCES
    tests/Quorvel/QuorvelEndToEndTest.cpp
  LIBRARIES Boost::filesystem Threads::Threads
  LABELS quorvel)
add_dependencies(test_quorvel quorvel quorvel-store)

quorvel_test(test_quorvel_report
  SOURCES
    tests/Quorvel/ContainerAlgorithmReportTest.cpp
    tests/Utility/Security/Pkcs12Fixtures.cpp
  LIBRARIES torvex_quorvel
  LABELS quorvel)

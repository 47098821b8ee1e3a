# The libraries from the bottom up. A library may link only libraries listed before it, so the
# graph has no cycle and no link upwards; configuring fails on a link that breaks the order (the
# README draws the same graph).
set(QUORVEL_LIBRARY_LAYERS
  torvex_threading
  torvex_core
  torvex_framework
  torvex_archive
  torvex_logging
  torvex_application
  torvex_crypto
  torvex_pkcs12
  torvex_tls
  torvex_registry
  torvex_vorn
  torvex_quorvel)

function(quorvel_check_library_graph)
  set(problems "")
  foreach(library IN LISTS QUORVEL_LIBRARY_LAYERS)
    if(NOT TARGET ${library})
      string(APPEND problems "\n  ${library} is listed but not defined")
      continue()
    endif()
    list(FIND QUORVEL_LIBRARY_LAYERS ${library} level)
    get_target_property(links ${library} LINK_LIBRARIES)
    get_target_property(interface ${library} INTERFACE_LINK_LIBRARIES)
    set(all ${links} ${interface})
    list(REMOVE_DUPLICATES all)
    foreach(link IN LISTS all)
      list(FIND QUORVEL_LIBRARY_LAYERS "${link}" linkLevel)
      if(link MATCHES "^torvex_" AND linkLevel EQUAL -1)
        string(APPEND problems "\n  ${library} links ${link}, which has no place in QUORVEL_LIBRARY_LAYERS")
      elseif(linkLevel GREATER_EQUAL level)
        string(APPEND problems "\n  ${library} links ${link}, which is not below it")
      endif()
    endforeach()
  endforeach()
  if(problems)
    message(FATAL_ERROR "The library graph breaks its order (cmake/QuorvelLibraryGraph.cmake):${problems}")
  endif()
endfunction()

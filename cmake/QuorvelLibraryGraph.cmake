# The libraries from the bottom up. A library may link only libraries listed before it, so the
# graph has no cycle and no link upwards; configuring fails on a link that breaks the order, and on
# a source that includes a header of a library its own does not link (the README draws the same
# graph). Each library's sources are the folder src/<Name> of torvex_<name>.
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
# The programs, each in programs/<name>.
set(QUORVEL_PROGRAMS quorvel quorvel-store)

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

# The libraries a target reaches through its links, itself included.
function(quorvel_reachable_libraries target result)
  set(reached ${target})
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    get_target_property(links ${current} LINK_LIBRARIES)
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interface)
      if(link MATCHES "^torvex_" AND TARGET ${link} AND NOT link IN_LIST reached)
        list(APPEND reached ${link})
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${result} ${reached} PARENT_SCOPE)
endfunction()

# The folder of a library's sources: torvex_pkcs12 -> src/Pkcs12 (matched without regard to case).
function(quorvel_library_folder library result)
  string(REGEX REPLACE "^torvex_" "" name ${library})
  file(GLOB folders LIST_DIRECTORIES true RELATIVE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/src/*")
  foreach(folder IN LISTS folders)
    string(TOLOWER "${folder}" lower)
    if(lower STREQUAL name)
      set(${result} ${folder} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} "" PARENT_SCOPE)
endfunction()

# Every source and header of a folder (both platforms' files) includes only headers of the
# libraries the owner reaches. owner is a library or a program; folder is relative to the project.
function(quorvel_check_includes owner folder findings)
  quorvel_reachable_libraries(${owner} reachable)
  set(allowed "")
  foreach(library IN LISTS reachable)
    quorvel_library_folder(${library} libraryFolder)
    list(APPEND allowed "${libraryFolder}")
  endforeach()
  set(found "${${findings}}")
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.h" "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([A-Za-z0-9_]+)/.*" "\\1" included "${line}")
      if(IS_DIRECTORY "${PROJECT_SOURCE_DIR}/src/${included}" AND NOT included IN_LIST allowed)
        file(RELATIVE_PATH shown "${PROJECT_SOURCE_DIR}" "${source}")
        string(APPEND found "\n  ${shown} includes ${included}/, a library ${owner} does not link")
      endif()
    endforeach()
  endforeach()
  set(${findings} "${found}" PARENT_SCOPE)
endfunction()

function(quorvel_check_library_includes)
  set(problems "")
  foreach(library IN LISTS QUORVEL_LIBRARY_LAYERS)
    quorvel_library_folder(${library} folder)
    if(folder STREQUAL "")
      string(APPEND problems "\n  ${library} has no folder under src/")
      continue()
    endif()
    quorvel_check_includes(${library} "src/${folder}" problems)
  endforeach()
  foreach(program IN LISTS QUORVEL_PROGRAMS)
    quorvel_check_includes(${program} "programs/${program}" problems)
  endforeach()
  if(problems)
    message(FATAL_ERROR "A source includes above its library (cmake/QuorvelLibraryGraph.cmake):${problems}")
  endif()
endfunction()

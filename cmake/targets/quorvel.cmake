# The tool itself.
add_executable(quorvel src/Quorvel/main.cpp)
quorvel_target(quorvel)
target_compile_definitions(quorvel PRIVATE QUORVEL_VERSION_TEXT="${PROJECT_VERSION}")

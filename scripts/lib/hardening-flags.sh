# Sourced by scripts/test.sh and scripts/package.sh: Debian's hardening flags (fortified C library
# calls, strong stack protection, read-only relocations bound at start) for the tree the package is
# made from, which is also the tree the plain suite tests. The optimisation and debug levels are the
# build type's, and the file prefix map is left out: it names the checkout's own path, which would
# keep the compiler cache from serving another clone.
# Sets hardening_args: the CMake options that carry the flags.
buildflag() {
  echo " $(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1") " |
    sed -E 's/ -ffile-prefix-map=[^ ]*/ /g; s/ -g / /g; s/ -O2 / /g; s/  +/ /g; s/^ //; s/ $//'
}
hardening_args=(
  -DCMAKE_C_FLAGS="$(buildflag CPPFLAGS) $(buildflag CFLAGS)"
  -DCMAKE_CXX_FLAGS="$(buildflag CPPFLAGS) $(buildflag CXXFLAGS)"
  -DCMAKE_EXE_LINKER_FLAGS="$(buildflag LDFLAGS)"
)

# How the programs and our shared libraries are linked, for the time a host
# spends before its main: the loader maps every library a program needs,
# applies the relocations of each (a symbol look-up through all loaded
# libraries for each symbolic one) and runs their static initialisers.
#
# --as-needed: a library enters a program or library only when something in
#   it is called. A host then needs only the module libraries of its own tabs
#   (Application/Combo/Tray, BrandTabs.cpp), and no target pays at start for a
#   library it names but never calls. Debian's compiler passes it already,
#   but not under the sanitizers; it is said here so the build does not rest
#   on the compiler's defaults.
# Left out under DOCK_SANITIZE: the sanitizer runtime must stay first and
# needed.
if(NOT DOCK_SANITIZE)
  add_link_options(LINKER:--as-needed)
endif()

# Measured and left out: -Wl,-O1, -Wl,-z,pack-relative-relocs and
# -Wl,-Bsymbolic-functions on our libraries, and binding at load (-z now,
# tried as LD_BIND_NOW=1), moved the host's start by nothing the start-up
# benchmark could see. Our own libraries export little (hidden symbols, see
# Toolchain.cmake) and hold a small share of the relocations; the time before
# main goes to the system libraries they need (the gRPC, abseil and protobuf
# set above all), and a longer list of loaded libraries also slows every
# later look-up, such as the GL driver's when the first window is shown. So
# Utils loads libcurl and libarchive, with the twenty-two libraries they
# bring, at their first call (Library/Utils/src/Http/CurlLibrary.h,
# Library/Utils/src/Zip/ArchiveLibrary.cpp).

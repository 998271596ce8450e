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

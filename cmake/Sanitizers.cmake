# DOCK_SANITIZE=ON builds every C++ target with AddressSanitizer and
# UndefinedBehaviorSanitizer, for a whole-suite run that reports reads of freed
# memory, leaks and undefined behaviour (README, "Tests"). The Python extension
# modules are left out: Debian's python3, which loads them, has no sanitizer
# runtime. A target sets DOCK_NO_SANITIZE to stay out. The vptr check names,
# at each call it checks, the type information of the class called: a class
# that another library calls is exported whole (its type information with
# it), and a class of a library loaded at run time is called through a type
# of the caller's own (Utils/WebPane.h).
option(DOCK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(DOCK_SANITIZE)
  set(dock_sanitize_flags -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  set(dock_sanitized "$<NOT:$<BOOL:$<TARGET_PROPERTY:DOCK_NO_SANITIZE>>>")
  add_compile_options("$<${dock_sanitized}:${dock_sanitize_flags}>")
  add_link_options("$<${dock_sanitized}:${dock_sanitize_flags}>")
endif()

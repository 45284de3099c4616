# The distribution's hardening, for every binary: a stack protector, libc calls checked against
# the sizes the compiler knows (only where it optimises: the sizes come from the optimiser, and
# without it glibc warns), relocations read-only and bound at start, position-independent
# executables. The sanitizer and fuzz builds check bounds themselves and do not fortify.
#
# The static libraries go only into executables, so they are compiled for a PIE as well: as
# position-independent library code (-fPIC) their functions could be interposed and would not
# be inlined across files.
add_compile_options(-fstack-protector-strong -fPIE)
if(NOT ORBITRAX_SANITIZE AND NOT ORBITRAX_FUZZ)
    add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>)

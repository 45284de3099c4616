# Turns a text file into a C++ source that defines it as a zero-terminated char array.
#   cmake -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=name -P EmbedText.cmake
# Bytes are written as numbers, so any content (quotes, non-ASCII text) comes through unchanged.
get_filename_component(source "${INPUT}" NAME)
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
set(lines "")
# Sixteen bytes (32 hexadecimal digits) a line keeps the generated file readable.
foreach(start RANGE 0 ${digits} 32)
    string(SUBSTRING "${hex}" ${start} 32 chunk)
    if(chunk STREQUAL "")
        break()
    endif()
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," chunk "${chunk}")
    string(APPEND lines "    ${chunk}\n")
endforeach()
file(WRITE "${OUTPUT}.tmp"
    "// Generated from ${source} by EmbedText.cmake; do not edit.\n"
    "extern const char ${SYMBOL}[];\n"
    "const char ${SYMBOL}[] = {\n${lines}    '\\0'\n};\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")

# Writes the files FILES (a ;-list) into OUTPUT as a C++ header of byte
# arrays, so that the program carries them without reading anything at run
# time: each file becomes `inline constexpr char <NAME>[]`, its bytes and a
# closing zero, NAME being the file's name with every character that is not a
# letter or digit turned into an underscore.
set(header "// Made by cmake/embed.cmake from files of the source tree; do not edit.\n#pragma once\n\nnamespace tarvo::app::assets {\n")
foreach(file ${FILES})
  get_filename_component(name ${file} NAME)
  string(MAKE_C_IDENTIFIER ${name} identifier)
  file(READ ${file} bytes HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
  # Lines of reasonable length.
  string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){32})" "\\1\n" bytes "${bytes}")
  string(APPEND header "\ninline constexpr char ${identifier}[] = {\n${bytes}'\\0'};\n")
endforeach()
string(APPEND header "\n}  // namespace tarvo::app::assets\n")
file(WRITE ${OUTPUT}.new "${header}")
file(RENAME ${OUTPUT}.new ${OUTPUT})

# Writes the version file "CFG/evh.dat" of the program folder, as the
# updater writes it after an update: 100 bytes, random filler except the
# little-endian Cardinals at 40 (CRC of the installed release; 0 for a
# build) and 84 (version: major, minor, release, build from the highest
# byte). Run as: cmake -DOUT=<file> -DVERSION=<a.b.c.d> -P WriteEvh.cmake
if(NOT OUT OR NOT VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "WriteEvh.cmake needs OUT and a four-part VERSION (got '${VERSION}')")
endif()
string(REPLACE "." ";" parts "${VERSION}")
foreach(p IN LISTS parts)
  if(p GREATER 255)
    message(FATAL_ERROR "version part ${p} of ${VERSION} does not fit a byte")
  endif()
endforeach()
list(REVERSE parts)   # little-endian: build, release, minor, major

# printf takes octal escapes, so the zero bytes come through.
function(octal value out)
  math(EXPR a "${value} / 64")
  math(EXPR b "(${value} / 8) % 8")
  math(EXPR c "${value} % 8")
  set(${out} "\\${a}${b}${c}" PARENT_SCOPE)
endfunction()
set(version_bytes "")
foreach(p IN LISTS parts)
  octal(${p} o)
  string(APPEND version_bytes "${o}")
endforeach()

string(RANDOM LENGTH 40 filler0)
string(RANDOM LENGTH 40 filler1)
string(RANDOM LENGTH 12 filler2)
set(format "${filler0}\\000\\000\\000\\000${filler1}${version_bytes}${filler2}")

get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
find_program(PRINTF printf REQUIRED)
execute_process(COMMAND "${PRINTF}" "${format}" OUTPUT_FILE "${OUT}.tmp" RESULT_VARIABLE rc)
file(SIZE "${OUT}.tmp" size)
if(NOT rc EQUAL 0 OR NOT size EQUAL 100)
  file(REMOVE "${OUT}.tmp")
  message(FATAL_ERROR "could not write ${OUT} (printf: ${rc}, ${size} bytes)")
endif()
file(RENAME "${OUT}.tmp" "${OUT}")

# Installs a build into a scratch prefix and checks what the desktop needs of it: the program and
# its lower-case link, the version note, every file in the install manifest, the launcher entry
# and the AppStream data passing their validators, the manual page, the icons in their sizes on a
# transparent background; and that the embedded .ico holds the nine images of icon 128.
# The name, id, version and homepage are those of the identity file, and nothing names a web
# address other than the homepage's.
#   cmake -DBUILD_DIR=<build folder> -DPREFIX=<scratch folder> -DICO=<camlark.ico>
#     -DIDENTITY=<resources/identity> -P check_install.cmake
cmake_minimum_required(VERSION 3.25)

file(STRINGS ${IDENTITY} identity REGEX "^[A-Z]+=")
foreach(line IN LISTS identity)
  string(REGEX MATCH "^([A-Z]+)=(.*)$" matched "${line}")
  set(${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
endforeach()

set(failures "")
macro(fail message)
  list(APPEND failures "${message}")
endmacro()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${installed})")
endif()

if(NOT EXISTS ${PREFIX}/bin/Camlark)
  fail("bin/Camlark is missing")
endif()
if(IS_SYMLINK ${PREFIX}/bin/camlark)
  file(READ_SYMLINK ${PREFIX}/bin/camlark link_target)
  if(NOT link_target STREQUAL "Camlark")
    fail("bin/camlark points at '${link_target}'")
  endif()
else()
  fail("bin/camlark is not a link")
endif()

execute_process(COMMAND readelf -p .note.camlark.version ${PREFIX}/bin/Camlark
  OUTPUT_VARIABLE note ERROR_QUIET)
string(FIND "${note}" "${VERSION}" at)
if(NOT note MATCHES "${NAME}" OR at EQUAL -1)
  fail("the version note does not say ${NAME} ${VERSION}: ${note}")
endif()

# Every installed file, links included, is in the install manifest.
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
file(STRINGS ${BUILD_DIR}/install_manifest.txt manifest)
foreach(path ${installed})
  if(NOT "${PREFIX}/${path}" IN_LIST manifest)
    fail("the install manifest lacks ${path}")
  endif()
endforeach()

# One id for the launcher entry, the AppStream data and the icon, and both desktop validators
# content with the tree. AppStream's one pedantic hint is on the capital letter of the id.
set(id ${ID})
set(desktop ${PREFIX}/share/applications/${id}.desktop)
file(STRINGS ${desktop} entry)
foreach(line "Exec=camlark" "Icon=${id}" "Categories=AudioVideo;Video;" "StartupWMClass=${NAME}")
  if(NOT "${line}" IN_LIST entry)
    fail("${id}.desktop lacks ${line}")
  endif()
endforeach()
# The launcher speaks German too: each text of the entry has its German line.
foreach(key GenericName Comment Keywords)
  set(lines ${entry})
  list(FILTER lines INCLUDE REGEX "^${key}\\[de\\]=.")
  if(NOT lines)
    fail("${id}.desktop has no German ${key}")
  endif()
endforeach()
set(metainfo ${PREFIX}/share/metainfo/${id}.metainfo.xml)
file(READ ${metainfo} component)
# So does the AppStream data: a German summary, and a German line for each paragraph and item.
foreach(element summary p li)
  string(REGEX MATCHALL "<${element}>" english "${component}")
  string(REGEX MATCHALL "<${element} xml:lang=\"de\">" german "${component}")
  list(LENGTH english english_count)
  list(LENGTH german german_count)
  if(NOT english_count EQUAL german_count)
    fail("the AppStream data has ${english_count} <${element}> and ${german_count} in German")
  endif()
endforeach()
foreach(element "<id>${id}</id>" "<project_license>${LICENSE}</project_license>"
    "<launchable type=\"desktop-id\">${id}.desktop</launchable>" "<icon type=\"stock\">${id}</icon>"
    "<content_rating" "<release version=\"${VERSION}\"")
  string(FIND "${component}" "${element}" at)
  if(at EQUAL -1)
    fail("the AppStream data lacks ${element}")
  endif()
endforeach()
# Web addresses only under the homepage, and screenshots (which AppStream takes only by address)
# only with one.
string(REGEX MATCHALL "https?://[^<\" ]+" addresses "${component}")
foreach(address IN LISTS addresses)
  string(FIND "${address}" "${HOMEPAGE}" at)
  if(HOMEPAGE STREQUAL "" OR NOT at EQUAL 0)
    fail("the AppStream data names ${address}, outside the homepage '${HOMEPAGE}'")
  endif()
endforeach()
string(FIND "${component}" "<screenshots>" at)
if(HOMEPAGE STREQUAL "" AND NOT at EQUAL -1)
  fail("the AppStream data shows screenshots without a homepage to take them from")
endif()
execute_process(COMMAND appstreamcli validate-tree --pedantic --no-net ${PREFIX}
  RESULT_VARIABLE valid OUTPUT_VARIABLE said ERROR_VARIABLE said)
string(REGEX MATCHALL "\n +[EWIP]: [^\n]*" issues "${said}")
list(FILTER issues EXCLUDE REGEX "P: ${id}:[0-9]+: cid-contains-uppercase-letter")
if(NOT valid EQUAL 0 OR issues)
  fail("appstreamcli validate-tree (${valid}): ${said}")
endif()
execute_process(COMMAND desktop-file-validate ${desktop}
  RESULT_VARIABLE valid OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT valid EQUAL 0 OR NOT said STREQUAL "")
  fail("desktop-file-validate (${valid}): ${said}")
endif()

# The manual page, under both names, renders without a warning.
set(manual ${PREFIX}/share/man/man1/camlark.1)
if(NOT EXISTS ${manual})
  fail("no manual page")
else()
  execute_process(COMMAND groff -ww -z -man ${manual}
    RESULT_VARIABLE rendered OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT rendered EQUAL 0 OR NOT said STREQUAL "")
    fail("groff -ww -z camlark.1 (${rendered}): ${said}")
  endif()
endif()
if(NOT IS_SYMLINK ${PREFIX}/share/man/man1/Camlark.1)
  fail("man1/Camlark.1 is not a link to camlark.1")
endif()
# The screenshots show the program at work: the camera's coloured picture, where an empty window
# is grey (no saturation, hardly any contrast).
foreach(picture screenshot.png screenshot-format.png)
  set(shot ${PREFIX}/share/doc/camlark/screenshots/${picture})
  if(NOT EXISTS ${shot})
    fail("the screenshot ${picture} is not installed")
    continue()
  endif()
  execute_process(COMMAND convert ${shot} -colorspace HSL -channel G -separate +channel
    -format "%[fx:mean]" info:
    RESULT_VARIABLE read OUTPUT_VARIABLE saturation ERROR_VARIABLE said)
  execute_process(COMMAND convert ${shot} -colorspace Gray -format "%[fx:standard_deviation]" info:
    OUTPUT_VARIABLE contrast ERROR_VARIABLE said)
  if(NOT read EQUAL 0 OR saturation LESS 0.2 OR contrast LESS 0.1)
    fail("the screenshot ${picture} shows no picture (saturation ${saturation}, contrast ${contrast})")
  endif()
endforeach()

# Every icon size stands on nothing: its four corners are transparent (ImageMagick reads them).
set(icons ${PREFIX}/share/icons/hicolor/scalable/apps/${id}.svg)
foreach(size 16 32 48 64 128 256)
  list(APPEND icons ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/${id}.png)
endforeach()
foreach(icon ${icons})
  if(NOT EXISTS ${icon})
    fail("${icon} is missing")
    continue()
  endif()
  execute_process(COMMAND convert -background none ${icon} -resize 64x64! -format
    "%[fx:p{0,0}.a] %[fx:p{63,0}.a] %[fx:p{0,63}.a] %[fx:p{63,63}.a] %[fx:p{32,40}.a]" info:
    RESULT_VARIABLE read OUTPUT_VARIABLE alphas ERROR_VARIABLE said)
  if(NOT read EQUAL 0 OR NOT alphas STREQUAL "0 0 0 0 1")
    fail("${icon}: corner and middle alpha '${alphas}' ${said}")
  endif()
endforeach()

# A PNG's width and height are the big-endian words 16 bytes in.
foreach(size 16 32 48 64 128 256)
  set(png ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/${id}.png)
  if(NOT EXISTS ${png})
    fail("no ${size}x${size} icon")
    continue()
  endif()
  file(READ ${png} dims OFFSET 16 LIMIT 8 HEX)
  math(EXPR side "${size}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${side}" 2 -1 side)
  string(LENGTH "${side}" digits)
  math(EXPR zeros "8 - ${digits}")
  string(REPEAT "0" ${zeros} pad)
  if(NOT dims STREQUAL "${pad}${side}${pad}${side}")
    fail("the ${size}x${size} icon's size words are ${dims}")
  endif()
endforeach()

# The .ico directory: a count, then 16 bytes an image with width, height and (at 6) bits per pixel.
file(READ ${ICO} directory LIMIT 150 HEX)
string(SUBSTRING "${directory}" 8 2 count)
if(NOT count STREQUAL "09")
  fail("camlark.ico holds 0x${count} images, not 9")
endif()
set(images "")
foreach(i RANGE 8)
  math(EXPR at "12 + ${i} * 32")
  string(SUBSTRING "${directory}" ${at} 2 width)
  math(EXPR at "${at} + 2")
  string(SUBSTRING "${directory}" ${at} 2 height)
  math(EXPR at "${at} + 10")
  string(SUBSTRING "${directory}" ${at} 2 bits)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  math(EXPR bits "0x${bits}")
  list(APPEND images "${width}x${height}@${bits}")
endforeach()
list(SORT images)
set(wanted 16x16@24 16x16@4 16x16@8 32x32@24 32x32@4 32x32@8 48x48@24 48x48@4 48x48@8)
if(NOT images STREQUAL wanted)
  fail("camlark.ico holds ${images}")
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "install check failed:\n  ${text}")
endif()
message(STATUS "install check passed: ${PREFIX}")

# Assembles the application bundle APP from the built executable, its modules and the resources,
# and signs it when KEY names a key file. The bundle is put together beside APP and then moved in
# place, so an interrupted build never leaves a half-made bundle under the final name.
# The icon is our own SVG; its PNGs are rendered here for every size of the hicolor theme with
# RSVG (rsvg-convert, Debian's librsvg2-bin), into Contents/Resources/icons/hicolor in the theme's
# own layout, the 256-pixel one also as AppIcon.png.
#   cmake -DAPP=... -DEXECUTABLE=... -DMODULES=a|b -DWEB=... -DRESOURCES=... -DVERSION=... -DBUILD_NUMBER=...
#         -DCHANNEL=... -DSIGNER=... -DRSVG=... [-DKEY=...] -P assemble_bundle.cmake
cmake_minimum_required(VERSION 3.25)

if(BUILD_NUMBER STREQUAL "")
  string(TIMESTAMP BUILD_NUMBER "%s" UTC)
endif()
# The values go into XML as they are: accept only what needs no escaping.
if(NOT BUILD_NUMBER MATCHES "^[0-9]+$")
  message(FATAL_ERROR "ZIRTA_BUILD_NUMBER must be a whole number: ${BUILD_NUMBER}")
endif()
if(NOT CHANNEL MATCHES "^[A-Za-z0-9._-]+$" OR NOT VERSION MATCHES "^[A-Za-z0-9._-]+$")
  message(FATAL_ERROR "ZIRTA_CHANNEL and the version take letters, digits, '.', '_' and '-'")
endif()

set(staging "${APP}.assembling")
file(REMOVE_RECURSE "${staging}")
file(MAKE_DIRECTORY "${staging}/Contents/MacOS" "${staging}/Contents/Resources")
# file(COPY) keeps the files' permissions: the executable stays executable.
file(COPY "${EXECUTABLE}" DESTINATION "${staging}/Contents/MacOS")
string(REPLACE "|" ";" MODULES "${MODULES}")
foreach(module IN LISTS MODULES)
  if(module)
    file(COPY "${module}" DESTINATION "${staging}/Contents/MacOS")
  endif()
endforeach()
if(IS_DIRECTORY "${WEB}")
  file(COPY "${WEB}/" DESTINATION "${staging}/Contents/Resources/Web")
endif()
set(icon "${RESOURCES}/AppIcon.svg")
set(theme "${staging}/Contents/Resources/icons/hicolor")
file(COPY "${icon}" DESTINATION "${staging}/Contents/Resources")
file(MAKE_DIRECTORY "${theme}/scalable/apps")
file(COPY_FILE "${icon}" "${theme}/scalable/apps/local.orlea.zirta.svg")
foreach(size 16 24 32 48 64 128 256 512)
  set(folder "${theme}/${size}x${size}/apps")
  file(MAKE_DIRECTORY "${folder}")
  execute_process(
    COMMAND "${RSVG}" -w ${size} -h ${size} -f png -o "${folder}/local.orlea.zirta.png" "${icon}"
    RESULT_VARIABLE rendered)
  if(NOT rendered EQUAL 0)
    file(REMOVE_RECURSE "${staging}")
    message(FATAL_ERROR "the icon could not be rendered at ${size} pixels with ${RSVG}")
  endif()
endforeach()
file(COPY_FILE "${theme}/256x256/apps/local.orlea.zirta.png" "${staging}/Contents/Resources/AppIcon.png")

file(WRITE "${staging}/Contents/Info.plist" "<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">
<plist version=\"1.0\">
<dict>
	<key>CFBundleExecutable</key>
	<string>zirta</string>
	<key>CFBundleIdentifier</key>
	<string>local.orlea.zirta</string>
	<key>CFBundleName</key>
	<string>Orlea Zirta</string>
	<key>CFBundleShortVersionString</key>
	<string>${VERSION}</string>
	<key>CFBundleVersion</key>
	<string>${BUILD_NUMBER}</string>
	<key>OrleaChannel</key>
	<string>${CHANNEL}</string>
</dict>
</plist>
")

if(KEY)
  execute_process(COMMAND "${SIGNER}" bundle "${staging}" --key "${KEY}" RESULT_VARIABLE signed)
  if(NOT signed EQUAL 0)
    file(REMOVE_RECURSE "${staging}")
    message(FATAL_ERROR "the bundle could not be signed with ${KEY}")
  endif()
endif()

file(REMOVE_RECURSE "${APP}")
file(RENAME "${staging}" "${APP}")

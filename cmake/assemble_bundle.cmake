# Assembles the application bundle APP from the built executable, its modules and the resources,
# and signs it when KEY names a key file. The bundle is put together beside APP and then moved in
# place, so an interrupted build never leaves a half-made bundle under the final name.
#   cmake -DAPP=... -DEXECUTABLE=... -DMODULES=a|b -DWEB=... -DRESOURCES=... -DVERSION=... -DBUILD_NUMBER=...
#         -DCHANNEL=... -DSIGNER=... [-DKEY=...] -P assemble_bundle.cmake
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
file(GLOB icons "${RESOURCES}/AppIcon.*")
if(icons)
  file(COPY ${icons} DESTINATION "${staging}/Contents/Resources")
endif()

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

# Fails when a source of FOLDER includes a header of a folder it must not depend on.
# Run as: cmake -DFOLDER=<dir> -DFORBIDDEN=<a;b;c> -P CheckIncludes.cmake
# The imports of the plug-in flow one way (platform, transports, the base in core/, the subsystems,
# app/); a compiler sees every header through the one include root, so this check keeps the way.
file(GLOB sources ${FOLDER}/*.h ${FOLDER}/*.cpp)
set(found "")
foreach(source ${sources})
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
  foreach(line ${lines})
    foreach(folder ${FORBIDDEN})
      if(line MATCHES "#[ \t]*include[ \t]+\"${folder}/")
        string(APPEND found "\n  ${source}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "includes against the direction of the layers:${found}")
endif()

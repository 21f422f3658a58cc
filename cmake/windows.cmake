# The Windows build (scripts/windows, cross-compiled with MinGW-w64 through
# cmake/mingw-w64.cmake): the game's library and entry point linked
# statically with raylib and giflib built for Windows into .deps, the icon
# embedded, and the zip a player downloads written to build/windows.

set(BRAMBLEBEAT_WINDOWS_ZIP_DIR "${PROJECT_SOURCE_DIR}/build/windows" CACHE PATH
  "Where bramblebeat-windows-x64.zip goes")
set(raylib_windows "${PROJECT_SOURCE_DIR}/.deps/raylib-windows")
set(giflib_windows "${PROJECT_SOURCE_DIR}/.deps/giflib-windows")
foreach(library IN ITEMS "${raylib_windows}/lib/libraylib.a" "${giflib_windows}/lib/libgif.a")
  if(NOT EXISTS "${library}")
    message(FATAL_ERROR "no ${library}: scripts/windows builds it")
  endif()
endforeach()
# RGFW's Win32 back end draws with OpenGL through GDI; winmm gives the timer
# resolution, shcore the monitor's scale.
add_library(raylib STATIC IMPORTED)
set_target_properties(raylib PROPERTIES
  IMPORTED_LOCATION "${raylib_windows}/lib/libraylib.a"
  INTERFACE_INCLUDE_DIRECTORIES "${raylib_windows}/include"
  INTERFACE_LINK_LIBRARIES "opengl32;gdi32;winmm;shcore")
add_library(GIF::GIF STATIC IMPORTED)
set_target_properties(GIF::GIF PROPERTIES
  IMPORTED_LOCATION "${giflib_windows}/lib/libgif.a"
  INTERFACE_INCLUDE_DIRECTORIES "${giflib_windows}/include")

# The program and its zip: bramblebeat/ holding the program, asset/, the
# licence and the read-me.
function(bramblebeat_windows_zip target)
  # Only asked when the working directory has no asset/: the folder beside the program.
  set_property(SOURCE src/app/asset_paths.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    "BRAMBLEBEAT_DATA_FROM_BINARY=\"asset/\"")
  # The icon Explorer shows, made from the same generated pictures as the desktop's.
  set(icons)
  foreach(size IN ITEMS 16 32 48 64 128 256)
    list(APPEND icons "${PROJECT_SOURCE_DIR}/asset/icons/bramblebeat-${size}.png")
  endforeach()
  set(ico "${PROJECT_BINARY_DIR}/bramblebeat.ico")
  add_custom_command(OUTPUT "${ico}"
    COMMAND "${PROJECT_SOURCE_DIR}/cmake/ico-from-pngs" "${ico}" ${icons}
    DEPENDS ${icons} "${PROJECT_SOURCE_DIR}/cmake/ico-from-pngs" VERBATIM)
  set(rc "${PROJECT_BINARY_DIR}/bramblebeat.rc")
  file(WRITE "${rc}" "1 ICON \"${ico}\"\n")
  set_property(SOURCE "${rc}" PROPERTY OBJECT_DEPENDS "${ico}")
  target_sources(${target} PRIVATE "${rc}")
  # No DLL beside the program but the system's; no console window behind the game's.
  target_link_options(${target} PRIVATE -static -mwindows)

  set(stage "${PROJECT_BINARY_DIR}/zip/bramblebeat")
  set(zip "${BRAMBLEBEAT_WINDOWS_ZIP_DIR}/bramblebeat-windows-x64.zip")
  set(assets "${PROJECT_SOURCE_DIR}/asset/song.ogg" "${PROJECT_SOURCE_DIR}/asset/spritesheet.png")
  set(documents "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/packaging/windows-readme.txt")
  # Staged afresh every time, so that nothing left from an earlier build is zipped.
  file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/zip")
  add_custom_command(OUTPUT "${zip}"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${stage}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${stage}/asset" "${BRAMBLEBEAT_WINDOWS_ZIP_DIR}"
    COMMAND "${CMAKE_STRIP}" -o "${stage}/bramblebeat.exe" "$<TARGET_FILE:${target}>"
    COMMAND "${CMAKE_COMMAND}" -E copy ${assets} "${stage}/asset/"
    COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/LICENSE" "${stage}/LICENSE.txt"
    COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/packaging/windows-readme.txt" "${stage}/README.txt"
    COMMAND "${CMAKE_COMMAND}" -E rm -f "${zip}"
    COMMAND "${CMAKE_COMMAND}" -E tar cf "${zip}" --format=zip bramblebeat
    WORKING_DIRECTORY "${PROJECT_BINARY_DIR}/zip"
    DEPENDS ${target} ${assets} ${documents} VERBATIM)
  add_custom_target(windows_zip ALL DEPENDS "${zip}")
endfunction()

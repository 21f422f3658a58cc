# The browser build (scripts/web, configured with Emscripten's emcmake): the
# game's library and entry point linked with raylib built for the web into
# .deps/raylib-web, written with its page and data to build/web.

set(BRAMBLEBEAT_WEB_PAGE_DIR "${PROJECT_SOURCE_DIR}/build/web" CACHE PATH
  "Where the page goes: index.html, bramblebeat.js, .wasm and .data")
# A raylib of one's own may stand in while its patches are tried.
set(BRAMBLEBEAT_RAYLIB_WEB "${PROJECT_SOURCE_DIR}/.deps/raylib-web" CACHE PATH
  "raylib built for the web: lib/libraylib.web.a and include/")
set(raylib_web "${BRAMBLEBEAT_RAYLIB_WEB}")
if(NOT EXISTS "${raylib_web}/lib/libraylib.web.a")
  message(FATAL_ERROR "no raylib for the web in ${raylib_web}: scripts/web builds it")
endif()
add_library(raylib STATIC IMPORTED)
set_target_properties(raylib PROPERTIES
  IMPORTED_LOCATION "${raylib_web}/lib/libraylib.web.a"
  INTERFACE_INCLUDE_DIRECTORIES "${raylib_web}/include")

# The page's files, beside the program. The two data files are packed into
# bramblebeat.data and appear at /asset/ before the game starts, which is
# where the game looks first (the working directory is /).
function(bramblebeat_web_page target)
  # Only asked when asset/ holds neither file; the folder the page packs them into.
  set_property(SOURCE src/app/asset_paths.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    "BRAMBLEBEAT_DATA_FROM_BINARY=\"asset/\"")
  set(assets "${PROJECT_SOURCE_DIR}/asset/song.ogg" "${PROJECT_SOURCE_DIR}/asset/spritesheet.png")
  set(web "${PROJECT_SOURCE_DIR}/src/platform/web")
  set(scripts "${web}/web_library.js" "${web}/records_library.js" "${web}/songs_library.js")
  target_link_options(${target} PRIVATE
    # The desktop's frame loop runs unchanged: EndDrawing waits for the
    # browser's next animation frame (our raylib patch), which needs the
    # program's stack kept across the wait. Only direct calls lead there.
    -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT=1
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    # How the game tells the page it has ended.
    "SHELL:--js-library ${web}/web_library.js"
    # The plays kept in the page's localStorage.
    "SHELL:--js-library ${web}/records_library.js"
    # The songs folder, kept in the page's IndexedDB through Emscripten's IDBFS.
    "SHELL:--js-library ${web}/songs_library.js"
    -lidbfs.js
    -sALLOW_MEMORY_GROWTH=1
    -sENVIRONMENT=web
    "-sEXPORTED_FUNCTIONS=['_main','_bramblebeatSongTime','_bramblebeatMusicTime','_bramblebeatAudioLatency']"
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/asset/song.ogg@/asset/song.ogg"
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/asset/spritesheet.png@/asset/spritesheet.png")
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${BRAMBLEBEAT_WEB_PAGE_DIR}"
    LINK_DEPENDS "${assets};${scripts}")
  # emcc's own page needs an HTML minifier that this Emscripten lacks: ours is copied.
  configure_file(src/platform/web/web_page.html "${BRAMBLEBEAT_WEB_PAGE_DIR}/index.html" COPYONLY)
  # The hedgehog of the desktop icons, for the browser's tab.
  configure_file(asset/icons/bramblebeat-32.png "${BRAMBLEBEAT_WEB_PAGE_DIR}/favicon.png" COPYONLY)
  # The web app's manifest and its icons (scripts/web writes the service worker).
  configure_file(src/platform/web/bramblebeat.webmanifest "${BRAMBLEBEAT_WEB_PAGE_DIR}/bramblebeat.webmanifest" COPYONLY)
  foreach(size IN ITEMS 192 512)
    configure_file(asset/icons/bramblebeat-${size}.png "${BRAMBLEBEAT_WEB_PAGE_DIR}/bramblebeat-${size}.png" COPYONLY)
  endforeach()
endfunction()

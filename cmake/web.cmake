# The web build (emcmake, from scripts/build-web). The SDL2 family, freetype, Box2D and the
# nlohmann/json headers come from the install prefix that scripts/build-web-deps made, which must be
# on CMAKE_FIND_ROOT_PATH. tb_web_page() links the game binary as tarrowby.js and tarrowby.wasm
# for a page; the assets and the font come as content packages that the page downloads and
# unpacks itself (tools/web/pack_assets.py), and tools/web/make_page.py writes the page around
# them (both run by scripts/build-web).

# Emscripten turns C++ exceptions off by default; the game catches parse errors and component faults.
# Native WebAssembly exceptions: smaller and faster than the JavaScript emulation (every call that
# may throw would go through JavaScript). Tail calls: clang 14 compiles a coroutine's symmetric
# transfer (await_suspend returning a handle) only as a guaranteed tail call. Both need a browser
# from 2023 on (Chrome 112, Firefox 121, Safari 18.2).
add_compile_options(-fwasm-exceptions -mtail-call)
# Source paths in the code (assertion messages) are written relative to the checkout, so two builds
# of one commit in different folders are the same code with the same hash, and returning players do
# not download it again.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)
add_link_options(-fwasm-exceptions -mtail-call)
# The C++ library of Emscripten 3.1.6 lacks <coroutine>; web_include has one over clang's builtins.
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/src/engine/backends/sdl/web_include)
# Compiled at -O2: at -Os Emscripten also turns off inlining, which left the byte loops of file
# reading and image decoding as calls per byte (the first frame took 0.64 s instead of 0.3 s).
# The link step optimises the whole program for size with -Os, not -Oz: at -Oz Emscripten links its
# C library built for size, whose memcpy copies a byte at a time (a decoded picture's copy was a
# long task of its own at 4x CPU: 27 ms of 44); -Os costs 5 KB more (Brotli).
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE "-Os")

# Sets TB_SDL_LINK to a target carrying SDL2, SDL2_image, SDL2_mixer, SDL2_ttf and freetype.
# The static libraries are linked by path: "-lSDL2_mixer" would make emcc build its own port.
# (SDL2_image's installed package file asks for libpng even with its stb backend, so the helper
# libraries are imported here rather than through their package files.)
macro(tb_web_find_sdl)
  find_package(SDL2 CONFIG REQUIRED)
  find_package(Freetype REQUIRED)
  add_library(tb_web_sdl INTERFACE)
  foreach(lib SDL2_ttf SDL2_mixer SDL2_image)
    find_library(TB_WEB_${lib} NAMES ${lib} REQUIRED)
    target_link_libraries(tb_web_sdl INTERFACE ${TB_WEB_${lib}})
  endforeach()
  target_link_libraries(tb_web_sdl INTERFACE Freetype::Freetype SDL2::SDL2-static)
  set(TB_SDL_LINK tb_web_sdl)
endmacro()

function(tb_web_page target font)  # font: packed by tools/web/pack_assets.py, not linked
  set(web_dir ${CMAKE_SOURCE_DIR}/src/engine/backends/sdl)
  file(WRITE ${CMAKE_BINARY_DIR}/web_library_funcs.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=web
    -sALLOW_MEMORY_GROWTH=1
    # Room for three levels' pictures and sounds from the start: growing the heap in play cost a
    # frame 10 to 25 ms at 4x CPU (the memory grown, the page's views of it made again, the old
    # ones collected).
    -sINITIAL_MEMORY=96MB
    # A ceiling well below what phone browsers close a tab at: an allocation past it fails in the
    # game, where it is reported, rather than the browser killing the page.
    -sMAXIMUM_MEMORY=256MB
    -sEXIT_RUNTIME=0
    # No preloaded files: the page's script writes the content packages into the file system.
    -sFORCE_FILESYSTEM=1
    # SDL's GLES2 renderer needs plain WebGL 1; enabling every extension at start-up cost time.
    # It reads no GL error codes, extension names or version strings the page would have to mend.
    -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0
    -sGL_TRACK_ERRORS=0
    -sGL_EXTENSIONS_IN_PREFIXED_FORMAT=0
    -sGL_EMULATE_GLES_VERSION_STRING_FORMAT=0
    # The small allocator: the game allocates little per frame, and it is code the page downloads.
    -sMALLOC=emmalloc
    # Every browser the game runs in has TextDecoder.
    -sTEXTDECODER=2
    # SDL2's audio and main loop call these library functions from JavaScript. (Read from a file:
    # a "$" on the command line does not survive CMake's link script.)
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/web_library_funcs.json"
    -lidbfs.js
    "SHELL:--pre-js ${web_dir}/web_pre.js")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${web_dir}/web_pre.js)
endfunction()

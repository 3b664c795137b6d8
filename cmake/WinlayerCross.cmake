# The Windows layer (src/winlayer) cross-built with mingw-w64 into build/winlayer, and its test
# program run under wine as the ctest entry winlayer_under_wine. ./dev setup installs both tools.
find_program(VARNELO_MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
find_program(VARNELO_WINE NAMES wine wine64)
if(NOT VARNELO_MINGW_CXX OR NOT VARNELO_WINE)
  add_test(NAME winlayer_under_wine
           COMMAND sh -c "echo 'mingw-w64 or wine is missing: ./dev setup installs them' >&2; exit 1")
  return()
endif()

include(ExternalProject)
set(winlayer_build ${CMAKE_BINARY_DIR}/winlayer)
set(winlayer_launcher "")
if(CCACHE_PROGRAM)
  set(winlayer_launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE_PROGRAM})
endif()
ExternalProject_Add(winlayer_cross
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/src/winlayer
  BINARY_DIR ${winlayer_build}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake -DWINLAYER_BUILD_TESTS=ON
             -DCMAKE_BUILD_TYPE=RelWithDebInfo ${winlayer_launcher}
  # A few files: two jobs leave the machine to the main build.
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${winlayer_build} --parallel 2
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${winlayer_build}/winlayer_tests.exe
  INSTALL_COMMAND "")

add_test(NAME winlayer_under_wine
         COMMAND ${PROJECT_SOURCE_DIR}/tests/winlayer/run_under_wine.sh ${VARNELO_WINE}
                 ${winlayer_build}/winlayer_tests.exe ${winlayer_build}/wineprefix)
set_tests_properties(winlayer_under_wine PROPERTIES TIMEOUT 300)

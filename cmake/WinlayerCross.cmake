# The Windows layer (src/winlayer) cross-built with mingw-w64 into build/winlayer, and its test
# program run under wine as the ctest entry winlayer_under_wine. ./dev setup installs the tools.
# They are looked up when the step runs, not when this is configured: tools installed afterwards
# are used by the next build and test without configuring again, and missing ones are named then.
set(winlayer_build ${CMAKE_BINARY_DIR}/winlayer)
set(winlayer_launcher "")
if(CCACHE_PROGRAM)
  set(winlayer_launcher ${CCACHE_PROGRAM})
endif()
add_custom_target(winlayer_cross ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/src/winlayer -DBINARY_DIR=${winlayer_build}
          -DGENERATOR=${CMAKE_GENERATOR} -DTOOLCHAIN=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake -DLAUNCHER=${winlayer_launcher}
          -P ${PROJECT_SOURCE_DIR}/cmake/WinlayerBuild.cmake
  BYPRODUCTS ${winlayer_build}/winlayer_tests.exe
  COMMENT "The Windows layer, cross-built"
  VERBATIM)

add_test(NAME winlayer_under_wine
         COMMAND ${PROJECT_SOURCE_DIR}/tests/winlayer/run_under_wine.sh
                 ${winlayer_build}/winlayer_tests.exe ${winlayer_build}/wineprefix)
set_tests_properties(winlayer_under_wine PROPERTIES TIMEOUT 300)

# Builds the Windows layer with mingw-w64 when it is installed (cmake -P, from WinlayerCross.cmake):
# SOURCE_DIR, BINARY_DIR, GENERATOR, TOOLCHAIN and, optionally, the compiler LAUNCHER. Without mingw-w64 it
# builds nothing, and the test says so.
find_program(mingw_cxx NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
if(NOT mingw_cxx)
  message(STATUS "mingw-w64 is missing, the Windows layer is not built: ./dev setup installs it")
  return()
endif()
if(NOT EXISTS ${BINARY_DIR}/CMakeCache.txt)
  set(launcher "")
  if(LAUNCHER)
    set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G ${GENERATOR} -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
            -DWINLAYER_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo ${launcher}
    RESULT_VARIABLE configured)
  if(NOT configured EQUAL 0)
    file(REMOVE ${BINARY_DIR}/CMakeCache.txt)
    message(FATAL_ERROR "the Windows layer could not be configured")
  endif()
endif()
# A few files: two jobs leave the machine to the main build.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --parallel 2 RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the Windows layer did not build")
endif()

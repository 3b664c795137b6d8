# One layer of the app library: an object library whose objects end up in the shared `app`
# library. Dependencies between layers are declared with target_link_libraries so that a
# layer can only include what lies below it.
function(varnelo_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} OBJECT ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src/app ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${L_DEPENDS})
  target_precompile_headers(${name} PRIVATE <QString> <QList> <QVariant>)
endfunction()

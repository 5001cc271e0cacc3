# libCGnPplad.so: the module's exported entry points over the headless units and the
# suite's widgets. Only the C entry points are visible; the static libraries it holds are
# hidden, so a host's own copies of them never mix with the module's.
set(CGNPPLAD_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/CGnPplad.h ${CMAKE_CURRENT_SOURCE_DIR}/CGnPplad.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/BStr.h ${CMAKE_CURRENT_SOURCE_DIR}/BStr.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/TFrmGnPpladShell.h ${CMAKE_CURRENT_SOURCE_DIR}/TFrmGnPpladShell.cpp
)
add_library(CGnPplad SHARED ${CGNPPLAD_SOURCES})
set_target_properties(CGnPplad PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(CGnPplad PRIVATE module_core suite Qt6::Widgets)
target_link_options(CGnPplad PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)

# The same sources as a static library, for the tests that look inside the start.
add_library(cgnpplad_static STATIC ${CGNPPLAD_SOURCES})
target_link_libraries(cgnpplad_static PUBLIC module_core suite Qt6::Widgets)

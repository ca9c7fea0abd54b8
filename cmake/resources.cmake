# The program's bitmaps: resources/make_artwork.cpp draws them (no display
# needed) into PNG files and one generated source that embeds them, which is
# compiled into brelvo_gui.
set(BRELVO_ARTWORK_DIR ${CMAKE_BINARY_DIR}/resources)
file(MAKE_DIRECTORY ${BRELVO_ARTWORK_DIR}/png)

add_executable(brelvo_make_artwork ${CMAKE_CURRENT_LIST_DIR}/../resources/make_artwork.cpp)
target_link_libraries(brelvo_make_artwork PRIVATE ${wxWidgets_LIBRARIES})

set(BRELVO_ARTWORK_SOURCE ${BRELVO_ARTWORK_DIR}/artwork.cpp)
add_custom_command(
  OUTPUT ${BRELVO_ARTWORK_SOURCE}
  # A sanitized build of the generator must not fail the build on the
  # toolkit's own start-up allocations.
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:brelvo_make_artwork> ${BRELVO_ARTWORK_SOURCE} ${BRELVO_ARTWORK_DIR}/png
  DEPENDS brelvo_make_artwork
  COMMENT "Drawing the bitmaps"
  VERBATIM)
set_source_files_properties(${BRELVO_ARTWORK_SOURCE} PROPERTIES GENERATED TRUE SKIP_PRECOMPILE_HEADERS ON)

set(BRELVO_RESOURCE_SOURCES ${BRELVO_ARTWORK_SOURCE})

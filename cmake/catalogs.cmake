# Message catalogs: every resources/lang/<code>.po becomes
# <build>/lang/<code>/<code>.mo, where the program looks for the catalog named
# after its language code when started from the build folder ("./lang").
set(BRELVO_CATALOG_DIR ${CMAKE_BINARY_DIR}/lang)
file(GLOB BRELVO_CATALOG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../resources/lang/*.po)
find_program(BRELVO_MSGFMT msgfmt)

set(BRELVO_CATALOG_FILES)
if(BRELVO_CATALOG_SOURCES AND NOT BRELVO_MSGFMT)
  message(WARNING "msgfmt not found (Debian package gettext): the program runs in English only")
elseif(BRELVO_CATALOG_SOURCES)
  foreach(po ${BRELVO_CATALOG_SOURCES})
    get_filename_component(code ${po} NAME_WE)
    set(mo ${BRELVO_CATALOG_DIR}/${code}/${code}.mo)
    add_custom_command(
      OUTPUT ${mo}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${BRELVO_CATALOG_DIR}/${code}
      COMMAND ${BRELVO_MSGFMT} --check-format --check-domain -o ${mo} ${po}
      DEPENDS ${po}
      COMMENT "Compiling the ${code} catalog"
      VERBATIM)
    list(APPEND BRELVO_CATALOG_FILES ${mo})
  endforeach()
endif()

add_custom_target(brelvo_catalogs ALL DEPENDS ${BRELVO_CATALOG_FILES})
foreach(target BrelvoWidget gui_tests bench_gui_startup)
  if(TARGET ${target})
    add_dependencies(${target} brelvo_catalogs)
  endif()
endforeach()
# The whole-program tests start the program in the build folder's catalogs.
if(TARGET gui_tests)
  target_compile_definitions(gui_tests PRIVATE BRELVO_CATALOG_DIR="${BRELVO_CATALOG_DIR}")
endif()

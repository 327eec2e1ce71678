# The explorer kit: the plug-in object, the window frame, the file list,
# the settings codecs, the progress window and the texts that the three
# explorer libraries (news, FTP, web) share. It is not a library of its own:
# each explorer library compiles its own copy inside its own namespace, so
# that classes of the same name in different libraries never meet. It may
# use sivano_contract and its windows (sivano_contract_ui), sivano_base and
# Qt Widgets; never the core.
include_guard(GLOBAL)

# sivano_add_explorer(<Library> [FOLDERS <image>])
# Builds the static library sivano_<library> (the kit in namespace <Library>,
# the folder's sources but library.cpp, and the built-in images under the
# resource prefix /<Library>) and the plug-in library <Library>.so from
# library.cpp. Tests link the static library.
function(sivano_add_explorer library)
  cmake_parse_arguments(ARG "" "FOLDERS" "" ${ARGN})
  set(SIVANO_EXPLORER_KIT_DIR ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  string(TOLOWER ${library} lower)
  set(target sivano_${lower})

  set(qrc ${CMAKE_CURRENT_BINARY_DIR}/${library}.qrc)
  set(entries "    <file alias=\"ICONS16\">${SIVANO_EXPLORER_KIT_DIR}/images/tools.png</file>\n")
  string(APPEND entries "    <file alias=\"GO\">${SIVANO_EXPLORER_KIT_DIR}/images/go.png</file>\n")
  if(ARG_FOLDERS)
    string(APPEND entries "    <file alias=\"FOLDERS\">${SIVANO_EXPLORER_KIT_DIR}/images/${ARG_FOLDERS}</file>\n")
  endif()
  file(GENERATE OUTPUT ${qrc} CONTENT "<RCC>\n  <qresource prefix=\"/${library}\">\n${entries}  </qresource>\n</RCC>\n")

  file(GLOB kit CONFIGURE_DEPENDS ${SIVANO_EXPLORER_KIT_DIR}/*.cpp ${SIVANO_EXPLORER_KIT_DIR}/*.h ${SIVANO_EXPLORER_KIT_DIR}/*.ui)
  file(GLOB own CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
  list(FILTER own EXCLUDE REGEX "/library\\.cpp$")
  add_library(${target} STATIC ${kit} ${own} ${qrc})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${target} PUBLIC SIVANO_EXPLORER_NS=${library})
  target_link_libraries(${target} PUBLIC sivano_contract_ui sivano_base Qt6::Core Qt6::Gui Qt6::Widgets)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

  sivano_add_plugin(${library} ${CMAKE_CURRENT_SOURCE_DIR}/library.cpp)
  target_link_libraries(${library} PRIVATE ${target})
endfunction()

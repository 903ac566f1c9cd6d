# Each layer compiles against an include root of its own that holds only the
# folders it may see, so an include of a layer above it fails to compile.
# Includes keep their spelling from the source root ("platform/api/win.h"):
# the root mirrors the source tree with symbolic links.
#
# layer_sees(<target> [FOLDERS dir...] [HEADERS_OF dir...] [FILES file...])
#   FOLDERS     a folder with everything in it, subfolders included
#   HEADERS_OF  a folder's own headers, without its subfolders
#   FILES       single files
# All paths are relative to the source root.  Headers added to a HEADERS_OF
# folder later are picked up at the next build.  The root is
# ${CMAKE_BINARY_DIR}/layers/<target>.
function(layer_sees target)
  layer_root(${target} ${ARGN})
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/layers/${target})
endfunction()

# layer_root(<name> ...): the root alone, for a layer that is no target.
function(layer_root name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FOLDERS;HEADERS_OF;FILES")
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  # Start afresh, removing only the links (never what they point to).
  if(IS_DIRECTORY ${root})
    file(GLOB_RECURSE old_links LIST_DIRECTORIES false ${root}/*)
    foreach(link ${old_links})
      if(IS_SYMLINK ${link})
        file(REMOVE ${link})
      endif()
    endforeach()
  endif()
  set(files)
  foreach(folder ${arg_HEADERS_OF})
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    foreach(header ${headers})
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${header})
      list(APPEND files ${relative})
    endforeach()
  endforeach()
  foreach(path ${arg_FOLDERS} ${files} ${arg_FILES})
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${path})
      message(FATAL_ERROR "layer ${name}: ${path} does not exist")
    endif()
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
    # clang-tidy takes a file's configuration from the nearest .clang-tidy
    # above it: those of the folders on the way come along, so that a header
    # seen through the root is checked as it is in the source tree.
    get_filename_component(dir ${path} DIRECTORY)
    while(dir)
      if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/.clang-tidy AND NOT EXISTS ${root}/${dir}/.clang-tidy)
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir}/.clang-tidy ${root}/${dir}/.clang-tidy SYMBOLIC)
      endif()
      get_filename_component(dir ${dir} DIRECTORY)
    endwhile()
  endforeach()
endfunction()

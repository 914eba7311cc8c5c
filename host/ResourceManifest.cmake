# Writes the GResource manifest of the program's bundle from the resource list: one entry per
# id (rows sharing an id share the first row's file), for every file found in the source
# folders, stored uncompressed so it is served in place. Rows without a file yet are listed;
# that is not an error until every page and image has been added.
#   cmake -DLIST=<resources.list> -DOUTPUT=<manifest> -DSOURCE_DIRS=<dir;dir> [-DSTRICT=ON] -P ResourceManifest.cmake
# With STRICT on, a row without a file fails the build.
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${LIST} rows REGEX "^[0-9]")
set(entries "")
set(missing "")
set(seen_ids "")
set(found 0)
foreach(row IN LISTS rows)
  string(REGEX MATCH "^([0-9]+) (.+)$" matched "${row}")
  set(id ${CMAKE_MATCH_1})
  set(path ${CMAKE_MATCH_2})
  if(id IN_LIST seen_ids)
    continue()
  endif()
  list(APPEND seen_ids ${id})
  set(present FALSE)
  foreach(dir IN LISTS SOURCE_DIRS)
    if(EXISTS "${dir}/${path}" AND NOT IS_DIRECTORY "${dir}/${path}")
      set(present TRUE)
    endif()
  endforeach()
  if(present)
    string(REPLACE "&" "&amp;" escaped "${path}")
    string(APPEND entries "    <file compressed=\"false\">${escaped}</file>\n")
    math(EXPR found "${found} + 1")
  else()
    string(APPEND missing "  ${id} ${path}\n")
  endif()
endforeach()
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT
"<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<gresources>
  <gresource prefix=\"/orvel/web\">
${entries}  </gresource>
</gresources>
" @ONLY)
if(missing)
  get_filename_component(missing_file ${OUTPUT} DIRECTORY)
  set(missing_file ${missing_file}/resources-without-file.txt)
  file(WRITE ${missing_file} "${missing}")
  list(LENGTH seen_ids total)
  math(EXPR absent "${total} - ${found}")
  set(summary "Resources: ${found} of ${total} resource ids have a file; the ${absent} without one are listed in ${missing_file}")
  if(STRICT)
    message(FATAL_ERROR "${summary}")
  endif()
  message(STATUS "${summary}")
endif()

# Writes the web copy's page from the window's page, so the two cannot drift apart: the same page
# without the style sheets the web copy does not carry (the welcome screen's and Font Awesome's),
# with the copy's data script loaded after the bundle.
#   cmake -DINPUT=<template.html> -DOUTPUT=<orveltimeline.html> -P web_copy_page.cmake
# A page that lacks one of these lines fails the build instead of giving a copy that loads the
# wrong files.
file(READ ${INPUT} text)
foreach(line "<link rel=\"stylesheet\" href=\"css/orvelwelcome.css\">\n"
             "<link rel=\"stylesheet\" href=\"font-awesome-4.6.3/css/font-awesome.min.css\">\n")
  string(FIND "${text}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "web copy: ${INPUT} has no line ${line}")
  endif()
  string(REPLACE "${line}" "" text "${text}")
endforeach()
set(bundle "<script src=\"js/orveltimeline_bundle.js\"></script>\n")
string(FIND "${text}" "${bundle}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "web copy: ${INPUT} does not load the bundle")
endif()
string(REPLACE "${bundle}" "${bundle}<script src=\"orveltimeline_data.js\"></script>\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")

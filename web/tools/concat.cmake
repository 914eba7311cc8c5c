# Writes OUTPUT as the files of INPUTS (a ;-list) one after the other.
#   cmake -DINPUTS=<a;b;c> -DOUTPUT=<file> -P concat.cmake
set(text "")
foreach(input IN LISTS INPUTS)
  file(READ ${input} part)
  string(APPEND text "${part}\n")
endforeach()
file(WRITE ${OUTPUT} "${text}")

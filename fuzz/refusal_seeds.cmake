# cmake -DIN=SET -DDIR=DIR -P refusal_seeds.cmake: the set with the first
# count of its section (the line after "section") made one the section cannot
# hold, negative and huge: DIR/negative-count.set and DIR/huge-count.set.
# Inputs every family's read must refuse (or, for a family whose count is not
# used, read as it reads any set), never take as its member count.
file(READ ${IN} text)
string(FIND "${text}" "\nsection\n" at)
if(at LESS 0)
  message(FATAL_ERROR "${IN} has no 'section' line")
endif()
math(EXPR start "${at} + 9")
string(SUBSTRING "${text}" 0 ${start} head)
string(SUBSTRING "${text}" ${start} -1 section)
file(MAKE_DIRECTORY ${DIR})
foreach(pair "negative;-1" "huge;2147483647")
  list(GET pair 0 what)
  list(GET pair 1 count)
  string(REGEX REPLACE "^([ \t]*)[-+]?[0-9]+" "\\1${count}" changed "${section}")
  file(WRITE ${DIR}/${what}-count.set "${head}${changed}")
endforeach()

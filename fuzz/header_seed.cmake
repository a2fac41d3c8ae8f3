# cmake -DIN=SET -DOUT=FILE -P header_seed.cmake: the header of a set file
# and the first bytes of its section, a seed of the header target.
file(READ ${IN} text LIMIT 16384)
string(FIND "${text}" "\nsection\n" at)
if(at LESS 0)
  message(FATAL_ERROR "${IN} has no 'section' line")
endif()
math(EXPR end "${at} + 9 + 160")
string(LENGTH "${text}" length)
if(end GREATER length)
  set(end ${length})
endif()
string(SUBSTRING "${text}" 0 ${end} head)
file(WRITE ${OUT} "${head}")

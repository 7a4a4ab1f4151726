# Writes OUT: each table of TABLES (apart by |) as a string named after its file
# (bad_calls/yuv_converter.tsv -> test_table_yuv_converter).
set(text "// Generated from the test tables; edit those.\n#include \"test_table.h\"\n\n")
string(REPLACE "|" ";" TABLES "${TABLES}")
foreach(table IN LISTS TABLES)
  get_filename_component(name ${table} NAME_WE)
  file(READ ${table} contents)
  if(contents MATCHES "\\)table\"")
    message(FATAL_ERROR "${table} holds the raw string's closing delimiter")
  endif()
  string(APPEND text "extern const char test_table_${name}[] = R\"table(${contents})table\";\n")
endforeach()
file(WRITE ${OUT} "${text}")

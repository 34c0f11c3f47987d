# qorfx_embed_text(OUT NAMESPACE name1 file1 [name2 file2 ...])
# Generates OUT at build time: one `extern const char* const <name>` per file, holding the
# file's bytes exactly (byte arrays, so no quoting or line-length limits apply).
set(QORFX_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedTextScript.cmake)
function(qorfx_embed_text out ns)
  set(pairs ${ARGN})
  set(files)
  list(LENGTH pairs n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 1 ${last} 2)
    list(GET pairs ${i} f)
    list(APPEND files ${f})
  endforeach()
  string(REPLACE ";" "|" packed "${pairs}")
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DNS=${ns} -DPAIRS=${packed} -P ${QORFX_EMBED_SCRIPT}
    DEPENDS ${files} ${QORFX_EMBED_SCRIPT}
    COMMENT "Embedding ${out}"
    VERBATIM)
endfunction()

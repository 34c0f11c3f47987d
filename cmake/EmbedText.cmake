# qorfx_embed_text(OUT HEADER NAMESPACE TABLE file1 [file2 ...])
# Generates OUT at build time: `const EmbeddedText TABLE[]` of {file stem, file bytes} (byte
# arrays, so no quoting or line-length limits apply) and `const std::size_t TABLECount`, in
# NAMESPACE, with EmbeddedText declared by HEADER.
set(QORFX_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedTextScript.cmake)
function(qorfx_embed_text out header ns table)
  set(files ${ARGN})
  string(REPLACE ";" "|" packed "${files}")
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DHEADER=${header} -DNS=${ns} -DTABLE=${table} -DFILES=${packed}
            -P ${QORFX_EMBED_SCRIPT}
    DEPENDS ${files} ${QORFX_EMBED_SCRIPT}
    COMMENT "Embedding ${out}"
    VERBATIM)
endfunction()

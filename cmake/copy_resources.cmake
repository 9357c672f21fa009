# Copies resources/i18n and resources/icons beside the programs (run at build time).
foreach(dir i18n icons)
  if(EXISTS ${SRC}/resources/${dir})
    file(COPY ${SRC}/resources/${dir} DESTINATION ${DST})
  endif()
endforeach()

# Lays out the program folder TARGET from the dist folder SOURCE and the about page
# ABOUT_PAGE, made for this build from SOURCE/Help/About.htm.in.
# Scripts, help and icons are ours and are refreshed; Settei.ini and the photos belong
# to the user once they exist, so they are only written when missing.
file(MAKE_DIRECTORY ${TARGET})
if(NOT DATA_ONLY)
    foreach(script makeShortcut.sh openfile.sh openblog.sh)
        file(COPY ${SOURCE}/scripts/${script} DESTINATION ${TARGET}
             FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                              WORLD_READ WORLD_EXECUTE)
    endforeach()
    file(COPY ${SOURCE}/Help DESTINATION ${TARGET} PATTERN "*.in" EXCLUDE)
    file(COPY ${ABOUT_PAGE} DESTINATION ${TARGET}/Help)
    file(COPY ${SOURCE}/icons/norvi.png DESTINATION ${TARGET})
endif()
if(NOT EXISTS ${TARGET}/Settei.ini)
    file(COPY ${SOURCE}/Settei.ini DESTINATION ${TARGET})
endif()
# The samples are painted at the texture size the shipped settings use, so that they fill
# their strips. The generator writes nothing when the folder already holds photos.
file(STRINGS ${SOURCE}/Settei.ini side_lines REGEX "^BMP(WIDTH|HEIGHT)=[0-9]+")
set(sample_width 256)
set(sample_height 256)
foreach(line ${side_lines})
    if(line MATCHES "^BMPWIDTH=([0-9]+)")
        set(sample_width ${CMAKE_MATCH_1})
    elseif(line MATCHES "^BMPHEIGHT=([0-9]+)")
        set(sample_height ${CMAKE_MATCH_1})
    endif()
endforeach()
execute_process(COMMAND ${SAMPLES} ${TARGET}/bmp 14 ${sample_width} ${sample_height}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "The sample photos could not be made (${result})")
endif()

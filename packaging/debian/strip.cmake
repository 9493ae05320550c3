# Run by cpack on the staged files before it makes the .deb: the programs
# lose the compiler's .comment and .note sections as well, as dh_strip does
# for Debian's own packages (the build id stays: it lives in .note.gnu.build-id).
file(GLOB programs ${CPACK_TEMPORARY_DIRECTORY}/${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*)
foreach(p ${programs})
  execute_process(COMMAND ${CPACK_LUMI_STRIP} --remove-section=.comment --remove-section=.note ${p}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip failed on ${p}")
  endif()
endforeach()

# Copies every file below SOURCE to the same place below TARGET unless it is already there.
file(GLOB_RECURSE files RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(file IN LISTS files)
  if(NOT EXISTS ${TARGET}/${file})
    get_filename_component(dir ${TARGET}/${file} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(COPY ${SOURCE}/${file} DESTINATION ${dir})
  endif()
endforeach()

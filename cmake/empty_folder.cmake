# cmake -DFOLDER=<path> -P empty_folder.cmake: makes <path> an empty folder,
# removing whatever it held.
if(NOT FOLDER)
  message(FATAL_ERROR "empty_folder.cmake: FOLDER is not set")
endif()
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})

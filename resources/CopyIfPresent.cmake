# cmake -DSOURCE=file -DTARGET=folder -P CopyIfPresent.cmake
if(EXISTS "${SOURCE}")
  file(COPY "${SOURCE}" DESTINATION "${TARGET}")
else()
  message(WARNING "${SOURCE} is missing: the zone map will have no picture")
endif()

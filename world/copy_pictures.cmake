# Copies the situations' pictures the program rendered (tools/screenshot --situations) over the
# placeholders the generator writes, when they have been rendered.
file(GLOB pictures "${FROM}/*.jpg")
if(pictures)
  file(COPY ${pictures} DESTINATION "${TO}")
endif()

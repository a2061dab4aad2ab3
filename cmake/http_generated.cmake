# Build-time values of the web service client: the API base URL and a copy of
# the Mozilla root list (Debian's ca-certificates bundle) built into the program.
set(ORVALE_CA_BUNDLE_SOURCE /etc/ssl/certs/ca-certificates.crt CACHE FILEPATH
    "PEM bundle of trusted roots built into the program")

string(REPLACE "\\" "\\\\" orvale_url_escaped "${ORVALE_API_BASE_URL}")
string(REPLACE "\"" "\\\"" orvale_url_escaped "${orvale_url_escaped}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/orvale_api_base_url.h
     CONTENT "#pragma once\n#define ORVALE_API_BASE_URL \"${orvale_url_escaped}\"\n")

string(REPLACE "\\" "\\\\" orvale_releases_escaped "${ORVALE_SLSKD_RELEASES_URL}")
string(REPLACE "\"" "\\\"" orvale_releases_escaped "${orvale_releases_escaped}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/orvale_slskd_releases_url.h
     CONTENT "#pragma once\n#define ORVALE_SLSKD_RELEASES_URL \"${orvale_releases_escaped}\"\n")

set(orvale_ca_cpp ${PROJECT_BINARY_DIR}/generated/ca_bundle.cpp)
add_custom_command(
  OUTPUT ${orvale_ca_cpp}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${ORVALE_CA_BUNDLE_SOURCE} -DOUTPUT=${orvale_ca_cpp}
          -P ${PROJECT_SOURCE_DIR}/cmake/embed_ca_bundle.cmake
  DEPENDS ${ORVALE_CA_BUNDLE_SOURCE} ${PROJECT_SOURCE_DIR}/cmake/embed_ca_bundle.cmake
  COMMENT "Embedding the trusted root certificates"
  VERBATIM)
target_sources(orvale_http PRIVATE ${orvale_ca_cpp})

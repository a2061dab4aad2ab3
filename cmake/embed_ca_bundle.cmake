# cmake -DINPUT=<pem> -DOUTPUT=<cpp> -P embed_ca_bundle.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)"
       "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}
     "// Generated from ${INPUT}; do not edit.\n"
     "#include <cstddef>\n"
     "namespace orvale_app_lib::http {\n"
     "extern const unsigned char kCaBundle[] = {\n${bytes}0};\n"
     "extern const std::size_t kCaBundleSize = ${size};\n"
     "}  // namespace orvale_app_lib::http\n")

#pragma once

// Byte-level primitives of crate files: reader, writer and UTF-16BE conversions.
#include "serato/crate_reader.h"
#include "serato/crate_writer.h"
#include "serato/utf16be.h"

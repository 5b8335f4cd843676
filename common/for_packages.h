// What the packages take from the shared layer, listed once: each package's
// frame imports these names (using namespace rexxgz::for_packages) and no
// others.  The engines, the kept memory and the reader's and file layer's
// private parts stay out of the packages' sight.
#pragma once

#include "entry.h"
#include "file.h"
#include "file_argument.h"
#include "first_block.h"
#include "gunzip_file.h"
#include "gzip_file.h"
#include "gzip_format.h"
#include "registration.h"
#include "holders.h"
#include "result.h"
#include "saa.h"
#include "status.h"

namespace rexxgz::for_packages {

// The call: return values, its opening, outcome, result storage,
// registration.
using rexxgz::kAccepted;
using rexxgz::kIncorrectCall;
using rexxgz::present;
using rexxgz::OnEntry;
using rexxgz::kAnyCount;
using rexxgz::CallForm;
using rexxgz::begin_call;
using rexxgz::Status;
using rexxgz::RexxBlock;
using rexxgz::rexx_block;
using rexxgz::bytes;
using rexxgz::hand_over;
using rexxgz::set_text_result;
using rexxgz::kMaxResult;
using rexxgz::load_functions;
using rexxgz::unload_functions;

// The file layer and the file functions' shared work.
using rexxgz::Descriptor;
using rexxgz::FileIdentity;
using rexxgz::FileName;
using rexxgz::read_file_name;
using rexxgz::open_source;
using rexxgz::open_target;
using rexxgz::finish_target;
using rexxgz::read_some;
using rexxgz::gunzip_file;
using rexxgz::GzipForm;
using rexxgz::gzip_file;

// zlib streams and the string readers' first step.
using rexxgz::ZStream;
using rexxgz::FirstBlock;
using rexxgz::first_block;

// The gzip format.
using rexxgz::kMagic1;
using rexxgz::kMagic2;
using rexxgz::kMethodDeflate;
using rexxgz::kHeaderSize;
using rexxgz::kFlagOffset;
using rexxgz::kFlagReserved;
using rexxgz::kOsUnix;
using rexxgz::kOsUnknown;
using rexxgz::kCrcSize;
using rexxgz::kTrailerSize;
using rexxgz::kMinMemberSize;
using rexxgz::kZlibHeaderSize;
using rexxgz::kZlibTrailerSize;
using rexxgz::kRawWindowBits;
using rexxgz::kZlibWindowBits;
using rexxgz::kGzipWindowBits;
using rexxgz::kMemLevel;
using rexxgz::kMaxDeflateRatio;
using rexxgz::get_le32;
using rexxgz::put_le32;
using rexxgz::skip_optional_fields;

}  // namespace rexxgz::for_packages

// The outcome of a worker function, one idea in both packages; each writes
// it as its own result text (kovalt a digit, tamwick "" or a digit).
#pragma once

namespace rexxgz {

enum class Status {
    ok,
    source,   // the source cannot be opened or read, or its data are bad
    target,   // the target cannot be made, written or closed; no memory
    finish,   // finishing the compressed target failed
    no_data,  // a string function produced no result: bad data, no memory
};

}  // namespace rexxgz

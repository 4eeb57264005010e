// The case-insensitive tokenizer that the splitting exports and TestFunc share.
#pragma once

namespace hubrix {

// strtok whose delimiters match ignoring ASCII case and which keeps empty fields: a first call
// passes the text (cut in place), later calls NULL to resume where the last one stopped.
char* ci_strtok(char* text, const char* set);

}  // namespace hubrix

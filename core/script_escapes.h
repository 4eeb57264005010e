// Backslash escapes of script texts: the encoder that makes a text read back as itself (exe_name,
// argv, the preprocessor's and the command line's texts) and the decoder the evaluator applies.
#pragma once

// New heap text: each backslash doubled, a backslash before $ [ ] { and }. NULL gives "".
char* moxelEscape(const char* text);
// Rewrites text in place: \r \n \t become CR, LF and tab, a backslash before any other character
// gives that character, a final lone backslash stays. Returns text (NULL stays NULL).
char* moxelUnescape(char* text);

// Whether freed blocks of the interpreter's busiest kinds (word texts, variable records, frame
// indexes, frames) wait for reuse instead of going back to malloc. Under AddressSanitizer they
// go back at once, so that every use after free is still caught.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define MOXEL_RECYCLE_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MOXEL_RECYCLE_BLOCKS 0
#endif
#endif
#ifndef MOXEL_RECYCLE_BLOCKS
#define MOXEL_RECYCLE_BLOCKS 1
#endif

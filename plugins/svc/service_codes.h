// The service command's status codes and their words.
#pragma once

#include <cstdint>

#include "platform/services.h"

enum : int32_t { SERVICE_EMPTY_NAME = 10 };

// The code of a state: 0 running, 1 stopped, 2 stopping, 3 not found, 7 manager not reached,
// 8 state not read, 9 anything else.
int32_t service_code(sys_service_state state);
// The word of a code; codes outside 0 to 9 have the word of 9.
const char* service_code_text(int32_t code);

#pragma once

#include "platform/Cp932.h"

#include <sys/types.h>

#pragma once

#include "platform/Files.h"
#include <render/Y.h> // not allowed

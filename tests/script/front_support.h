#pragma once
// Shared bits of the script front-end tests.
#include "support/qtprint.h"

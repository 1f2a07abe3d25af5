#include "diagnostics/ProfileDumps.hpp"

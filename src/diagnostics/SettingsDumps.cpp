#include "diagnostics/SettingsDumps.hpp"

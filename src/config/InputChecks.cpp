#include "config/InputChecks.hpp"

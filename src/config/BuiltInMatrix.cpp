#include "config/BuiltInMatrix.hpp"

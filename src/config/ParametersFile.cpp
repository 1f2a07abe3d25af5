#include "config/ParametersFile.hpp"

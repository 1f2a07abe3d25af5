#include "config/ParameterEstimation.hpp"
